// The part shared by the connections over a file descriptor (serial port, USB
// printer-class node, TCP socket): reads with the waiting of ReplyWait,
// non-blocking writes that report a full buffer as busy, tracing.
#pragma once

#include <sys/types.h>

#include <string>

#include "connection.h"
#include "line_timing.h"

namespace prncfg::host {

class FdConnection : public Connection {
 public:
  // Takes ownership of fd, which must be in non-blocking mode. `name` names
  // the device in messages.
  FdConnection(int fd, std::string name, const ConnectionOptions& options,
               ReplyWait::Clock::duration quietGap);
  ~FdConnection() override;
  FdConnection(const FdConnection&) = delete;
  FdConnection& operator=(const FdConnection&) = delete;

  PortStatus Read(uint8_t* buffer, uint32_t size, uint32_t* received) override;
  PortStatus Write(const uint8_t* buffer, uint32_t size, uint32_t* written) override;
  bool IsOpen() const override { return fd_ >= 0; }
  void DiscardInput() override;

  const std::string& name() const { return name_; }

 protected:
  int fd() const { return fd_; }
  // One write of the descriptor's kind; sockets override it to avoid SIGPIPE.
  virtual ssize_t WriteSome(const uint8_t* data, size_t size);
  // Called by DiscardInput before the bytes already readable are drained.
  virtual void FlushKernelInput() {}

 private:
  void Close();
  void Trace(TraceDirection direction, const uint8_t* bytes, size_t count) const;

  int fd_;
  std::string name_;
  ConnectionOptions options_;
  ReplyWait wait_;
};

}  // namespace prncfg::host
