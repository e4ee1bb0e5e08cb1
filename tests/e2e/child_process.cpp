// Starting the built programs as child processes with their output captured,
// and always stopping them.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "test_time.h"

namespace prncfg::e2e {
namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Pipes are close-on-exec so that one child never holds another's pipe open.
void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

// Appends what is available on fd; false at end of file or error.
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(const Spawn& spawn) {
  int out[2];
  int err[2] = {-1, -1};
  MakePipe(out);
  const bool pipe_err = spawn.stderr_file.empty() && spawn.stderr_fd < 0;
  if (pipe_err) MakePipe(err);
  int file_fd = -1;
  if (!spawn.stderr_file.empty()) {
    file_fd = open(spawn.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file_fd < 0) throw std::runtime_error("cannot open " + spawn.stderr_file);
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spawn.program.c_str()));
  for (const auto& arg : spawn.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    const int err_target = pipe_err ? err[1] : (file_fd >= 0 ? file_fd : spawn.stderr_fd);
    dup2(err_target, STDERR_FILENO);
    execv(spawn.program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  out_fd_ = out[0];
  if (pipe_err) {
    close(err[1]);
    err_fd_ = err[0];
  }
  if (file_fd >= 0) close(file_fd);
}

ChildProcess::~ChildProcess() {
  Stop();
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

bool ChildProcess::ReadLine(std::string& line, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(test::ScaledMs(timeout_ms));
  for (;;) {
    const auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return true;
    }
    if (out_fd_ < 0) return false;
    pollfd fd{out_fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if (!Drain(out_fd_, pending_)) {
      close(out_fd_);
      out_fd_ = -1;
    }
  }
}

int ChildProcess::Collect(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(test::ScaledMs(timeout_ms));
  out_ = pending_;
  pending_.clear();
  while (out_fd_ >= 0 || err_fd_ >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
    if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
    const int ready = poll(fds, count, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // Out of time: the child hangs. Kill it; its pipes then end.
      kill(pid_, SIGKILL);
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      int& fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
      if (!Drain(fd, &fd == &out_fd_ ? out_ : err_)) {
        close(fd);
        fd = -1;
      }
    }
  }
  return Reap(RemainingMs(deadline) + 1000);
}

int ChildProcess::Reap(int timeout_ms) {
  if (reaped_) return status_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int wait_status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &wait_status, WNOHANG, &usage);
    if (done == pid_) {
      reaped_ = true;
      status_ = StatusOf(wait_status);
      cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      return status_;
    }
    if (done < 0 && errno != EINTR) {
      reaped_ = true;
      return status_;
    }
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &wait_status, 0);
      reaped_ = true;
      status_ = StatusOf(wait_status);
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::Stop() {
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGTERM);
  Reap(3000);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     int timeout_ms) {
  ChildProcess child(Spawn{program, args, "", -1});
  const int status = child.Collect(timeout_ms);
  return {status, child.out(), child.err()};
}

}  // namespace prncfg::e2e
