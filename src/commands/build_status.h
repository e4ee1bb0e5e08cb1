// Status of the command encoders and the reply parser. 0 is success; the
// operations translate every other value into a result code.
#pragma once

#include <cstdint>

namespace prncfg {

using BuildStatus = int32_t;

constexpr BuildStatus BUILD_OK = 0;
// A required argument is 0 or null, or the list of records is empty.
constexpr BuildStatus BUILD_BAD_ARGUMENT = 1;
// The command is longer than the room given.
constexpr BuildStatus BUILD_BUFFER_TOO_SMALL = 3;
// The builder has no command for the key.
constexpr BuildStatus BUILD_UNSUPPORTED = 4;
// The received bytes hold no switch-state reply, or it is not closed by NUL.
constexpr BuildStatus BUILD_REPLY_INVALID = 6;
// More records than one set command can carry.
constexpr BuildStatus BUILD_TOO_MANY_RECORDS = 8;

}  // namespace prncfg
