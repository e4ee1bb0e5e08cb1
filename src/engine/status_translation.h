// Translation of the lower layers' statuses into result codes. Both are
// fixed tables; a status without a row gives PRNCFG_ERR_PORT_CLOSED (-9999).
#pragma once

#include <prncfg.h>

#include <cstdint>

#include "commands/build_status.h"

namespace prncfg {

// The result code of a port function's status.
ResultCode MapPortStatus(PortStatus status);

// The result code of an encoder's or parser's status.
ResultCode MapBuildStatus(BuildStatus status);

}  // namespace prncfg
