// The Windows backend's words for a system error code (GetLastError,
// WSAGetLastError), for the sentences of ConnectionError and the streams.
#pragma once

#include <string>

namespace prncfg::host {

// The system's message for `code` without its closing period and line break,
// or "error N" when the system has none.
std::string SystemErrorText(unsigned long code);

}  // namespace prncfg::host
