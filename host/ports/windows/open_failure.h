// Why an open or connect failed, for ConnectionError's cause.
#pragma once

#include "ports/connection.h"

namespace prncfg::host {

// The cause of a failed open or connect, from its system or Winsock error code.
ConnectionError::Cause OpenFailureCause(unsigned long code);

}  // namespace prncfg::host
