// A virtual printer served on a pseudo-terminal or a loopback socket by a
// line server on its own thread, for the host tests.
#include "served_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "loopback_listener.h"

namespace prncfg::host::testing {

ServedLine::ServedLine(SimOptions options) : printer_(std::move(options)), server_(printer_) {
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

ServedLine::~ServedLine() {
  Stop();
  for (int fd : {stopPipe_[0], stopPipe_[1], lineFd_, keepOpen_}) {
    if (fd >= 0) ::close(fd);
  }
}

void ServedLine::Start(std::function<void()> body) { thread_ = std::thread(std::move(body)); }

void ServedLine::Stop() {
  if (!thread_.joinable()) return;
  const char byte = 1;
  (void)!::write(stopPipe_[1], &byte, 1);
  thread_.join();
}

std::unique_ptr<ServedLine> ServedLine::Pty(SimOptions options) {
  std::unique_ptr<ServedLine> line(new ServedLine(std::move(options)));
  int master = -1;
  int slave = -1;
  char name[128] = "";
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  line->lineFd_ = master;
  line->keepOpen_ = slave;
  line->device_ = name;
  line->uri_ = "serial:" + line->device_;
  ServedLine* self = line.get();
  line->Start([self] {
    while (self->server_.Serve(self->lineFd_, self->stopPipe_[0]) == LineServer::End::kPeerClosed) {
    }
  });
  return line;
}

std::unique_ptr<ServedLine> ServedLine::Tcp(SimOptions options) {
  std::unique_ptr<ServedLine> line(new ServedLine(std::move(options)));
  test::LoopbackListener listener;
  line->uri_ = listener.uri();
  line->lineFd_ = listener.Release();
  ServedLine* self = line.get();
  line->Start([self] {
    for (;;) {
      pollfd fds[2] = {{self->lineFd_, POLLIN, 0}, {self->stopPipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      const int client = ::accept4(self->lineFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int one = 1;
      ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      self->printer_.ResetLine();
      const LineServer::End end = self->server_.Serve(client, self->stopPipe_[0]);
      ::close(client);
      if (end == LineServer::End::kStopped) return;
    }
  });
  return line;
}

}  // namespace prncfg::host::testing
