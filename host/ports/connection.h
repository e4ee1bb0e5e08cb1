// A connection to a printer. Every kind (virtual printer, serial, USB printer class, TCP) is a
// byte stream under the one timing of line_timing.h; OpenConnection picks the
// kind by URI and the system's backend opens its stream.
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
// opened; what() is one sentence a user can act on. An open failure carries
// its cause as well, for programs that act on it rather than print it (the
// port library's result codes).
class ConnectionError : public std::runtime_error {
 public:
  enum class Kind { kBadUri, kOpenFailed };
  enum class Cause {
    kOther,
    kNotFound,    // no such device, node or host
    kRefused,     // the device or state file is in use, or the host refused
    kPermission,  // the system denied access
  };
  ConnectionError(Kind kind, const std::string& message, Cause cause = Cause::kOther)
      : std::runtime_error(message), kind_(kind), cause_(cause) {}
  Kind kind() const { return kind_; }
  Cause cause() const { return cause_; }

 private:
  Kind kind_;
  Cause cause_;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // The port functions of PortInterface, with the same contracts. A read
  // returns as soon as the bytes it has collected end in NUL, the last byte
  // of every reply; otherwise once the line has been quiet for a moment.
  virtual PortStatus Read(uint8_t* buffer, uint32_t size, uint32_t* received) = 0;
  virtual PortStatus Write(const uint8_t* buffer, uint32_t size, uint32_t* written) = 0;
  virtual bool IsOpen() const = 0;
  // Throws away input bytes that arrived before a new exchange starts; gives
  // up on (and closes) a device that is still sending after one timeout.
  virtual void DiscardInput() = 0;
  // Why the connection last failed or closed itself, as a sentence for the
  // user ("The connection closed while reading from COM3."); empty while
  // nothing has gone wrong.
  virtual std::string FailureReason() const = 0;
};

// How this system names its ports, for help texts and messages: the URI
// forms it opens ("sim:[STATEFILE][?OPTIONS], serial:DEVICE[?baud=N], ...")
// and a serial device ("/dev/ttyUSB0", "COM3").
std::string PortForms();
extern const char* const kSerialDeviceExample;

// Opens the connection that uri names:
//   sim:[STATEFILE][?options]   the in-process virtual printer
//   serial:DEVICE[?baud=N]      a serial port, 8N1, raw, no flow control;
//                               9600 baud unless N is given (1200 to 921600)
//   usblp:DEVICE                a USB printer-class device node
//   tcp:HOST[:PORT]             a raw TCP printer port, default 9100; an IPv6
//                               address goes in brackets: tcp:[::1]:9100; the
//                               connection must be made within timeoutMs
//
// The options of sim: are the rows of sim/sim_option_table.h (the faults and
// the switch count), joined by '&', for example sim:state.json?busy=3&baud=9600.
// Without STATEFILE nothing is kept after the connection closes.
//
// Reads wait as line_timing.h describes: a silent printer is reported after
// about options.timeoutMs in all, a device that never stops sending after
// about the same, and one that keeps sending without ending a reply after
// twice that. Writes never block: a full buffer is PRNCFG_PORT_BUSY with
// the bytes it did take; a closed peer or a device that went away is
// PRNCFG_PORT_IO_ERROR (a terminal that is hung up, too, at once), after which the connection is
// closed and writeCheck answers PRNCFG_PORT_NOT_OPEN.
//
// On Windows serial DEVICE is COMn (or \\.\COMn) and usblp: is refused with
// a pointer to the printer's COM or network port.
//
// Throws ConnectionError: kBadUri for a malformed URI, kOpenFailed when the
// device, host or state file cannot be opened.
std::unique_ptr<Connection> OpenConnection(const std::string& uri,
                                           const ConnectionOptions& options);

}  // namespace prncfg::host
