// A PersistentPrinter served on a background thread over a real pseudo-terminal
// or a real TCP socket on 127.0.0.1, for tests that drive the port
// connections against it. The server thread is stopped and joined by the
// destructor, also when a test fails.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "sim/line_server.h"
#include "sim/persistent_printer.h"

namespace prncfg::host::testing {

class ServedLine {
 public:
  ~ServedLine();
  ServedLine(const ServedLine&) = delete;
  ServedLine& operator=(const ServedLine&) = delete;

  // The terminal side of a new pty is the device to open; it is left in the
  // terminal's default (cooked) mode, so that a port that does not set raw
  // mode itself is caught.
  static std::unique_ptr<ServedLine> Pty(SimOptions options = {});
  // A listening socket on 127.0.0.1 with a free port, one client at a time.
  static std::unique_ptr<ServedLine> Tcp(SimOptions options = {});

  // "serial:/dev/pts/N" or "tcp:127.0.0.1:PORT".
  const std::string& uri() const { return uri_; }
  // The device path (pty only).
  const std::string& device() const { return device_; }

  // Stops the server thread; after it the printer may be inspected.
  void Stop();
  PersistentPrinter& printer() { return printer_; }

 private:
  explicit ServedLine(SimOptions options);
  void Start(std::function<void()> body);

  PersistentPrinter printer_;
  LineServer server_;
  std::string uri_;
  std::string device_;
  int stopPipe_[2] = {-1, -1};
  int lineFd_ = -1;    // pty master or listening socket
  int keepOpen_ = -1;  // pty slave held open between clients
  std::thread thread_;
};

}  // namespace prncfg::host::testing
