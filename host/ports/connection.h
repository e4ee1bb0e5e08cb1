// A connection to a printer, and the PortInterface record that hands it to the
// library. One implementation per connection kind (virtual printer, serial,
// USB printer class, TCP); OpenConnection picks one by URI.
#pragma once

#include <prncfg.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace prncfg::host {

// Direction of a traced chunk of bytes.
enum class TraceDirection { kSent, kReceived };
using TraceSink = std::function<void(TraceDirection, const uint8_t* bytes, size_t count)>;

struct ConnectionOptions {
  // A silent printer is reported after about this long in all (the library
  // reads up to 16 times per reply, so each read waits a share of it).
  int timeoutMs = 2000;
  // Called with every byte sent and received, when set.
  TraceSink trace;
};

// Thrown by OpenConnection when the URI is malformed or the device cannot be
// opened; what() is one sentence a user can act on.
class ConnectionError : public std::runtime_error {
 public:
  enum class Kind { kBadUri, kOpenFailed };
  ConnectionError(Kind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // The port functions of PortInterface, with the same contracts.
  virtual PortStatus Read(uint8_t* buffer, uint32_t size, uint32_t* received) = 0;
  virtual PortStatus Write(const uint8_t* buffer, uint32_t size, uint32_t* written) = 0;
  virtual bool IsOpen() const = 0;
  // Throws away input bytes that arrived before a new exchange starts.
  virtual void DiscardInput() = 0;
};

// Opens the connection that uri names:
//   sim:[STATEFILE][?options]   the in-process virtual printer
//   serial:DEVICE[?baud=N]      a serial port, 8N1, raw
//   usblp:DEVICE                a USB printer-class device node
//   tcp:HOST[:PORT]             a raw TCP printer port, default 9100
// Throws ConnectionError.
std::unique_ptr<Connection> OpenConnection(const std::string& uri,
                                           const ConnectionOptions& options);

// Fills a PortInterface whose functions reach `connection` on this thread while
// the binding lives (the port functions take no context, so they go through a
// thread-local pointer). Bindings nest: the previous one is restored on
// destruction.
class PortBinding {
 public:
  explicit PortBinding(Connection& connection);
  ~PortBinding();
  PortBinding(const PortBinding&) = delete;
  PortBinding& operator=(const PortBinding&) = delete;

  PortInterface* port() { return &port_; }

 private:
  PortInterface port_{};
  Connection* previous_;
};

}  // namespace prncfg::host
