// What prncfg-sim's main leaves to the system: listening, accepting and
// stopping. linux/sim_serving.cpp serves TCP and pseudo-terminals and stops
// on SIGINT or SIGTERM; windows/sim_serving.cpp serves TCP over Winsock and
// stops on Ctrl-C, Ctrl-Break or the console closing.
#pragma once

#include <string>

#include "sim/line_server.h"
#include "sim/persistent_printer.h"

namespace prncfg::host::sim_program {

// Prints "prncfg-sim: MESSAGE" on stderr and exits with 1 (a failure) or 2
// (a usage error, with a pointer to --help).
[[noreturn]] void Die(const std::string& message);
[[noreturn]] void UsageDie(const std::string& message);

// "[ADDR:]PORT" with ADDR an IPv4 address, a host name or a bracketed IPv6
// address; ADDR defaults to the loopback address. A malformed one is a
// usage error.
void SplitEndpoint(const std::string& text, std::string* host, std::string* port);

// Prints "listening URI" on stdout, one line, flushed: what tests wait for.
void Announce(const std::string& uri);

// Serves one accepted TCP client on `line` within `limits`, from a fresh
// line state; a client that failed or went past a limit is reported on
// stderr and the next one is served. True when the serving was told to stop.
bool ServeClient(PersistentPrinter& printer, LineServer& server, ServedLine& line,
                 const ServeLimits& limits);

// Serves the printer, one connection at a time, each within `limits`, on the
// TCP endpoint or on a new pseudo-terminal, until told to stop; returns the
// exit status.
int Serve(PersistentPrinter& printer, LineServer& server, const std::string& tcp, bool pty,
          const ServeLimits& limits);

}  // namespace prncfg::host::sim_program
