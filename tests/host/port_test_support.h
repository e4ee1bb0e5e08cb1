// What the port tests share: the bytes of a switch read, waits that scale
// with the machine, and reads made the way the library makes them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <chrono>

#include "ports/connection.h"
#include "printer_bytes.h"
#include "served_line.h"

// The port tests are in this namespace, with the printer's bytes (kEnter,
// ReadRequest, SwitchReply, ...) and the served lines at hand.
namespace prncfg::host::port_test {

using namespace prncfg::test;
using Clock = std::chrono::steady_clock;
using testing::ServedLine;

// The read request of switch 1.
extern const Bytes kReadSwitch1;

// Waits, up to a generous deadline, until `ready` holds; false when it never
// did. Used instead of sleeping for a guessed time.
bool WaitFor(const std::function<bool()>& ready);

// Bytes waiting to be read on `fd` (FIONREAD).
int Pending(int fd);

// True once the other end has taken in every byte sent on socket `fd`: the
// send queue holds nothing unacknowledged (SIOCOUTQ).
bool Delivered(int fd);

ConnectionOptions WithTimeout(int ms);

// Writes every byte, failing the test when the connection takes less.
void WriteAll(Connection& connection, const Bytes& bytes);

// Reads the way the library collects a reply: up to 16 reads, ending at a
// read whose last byte is NUL, or at an empty read once something came.
struct Reply {
  Bytes bytes;
  int reads = 0;
  PortStatus last = PRNCFG_PORT_OK;
};
Reply CollectReply(Connection& connection);

// What OpenConnection throws for `uri`; none, with a failure of the test,
// when the URI opens.
std::optional<ConnectionError> OpenError(const std::string& uri,
                                         const ConnectionOptions& options = {});

}  // namespace prncfg::host::port_test
