// The causes of a failed open or connect, from the system's error codes.
#include "ports/windows/open_failure.h"

#include <windows.h>
#include <winsock2.h>

namespace prncfg::host {

ConnectionError::Cause OpenFailureCause(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_DEV_NOT_EXIST:
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
      return ConnectionError::Cause::kNotFound;
    // A COM port that another program holds answers "access denied": the
    // ports open exclusively.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
    case WSAECONNREFUSED:
      return ConnectionError::Cause::kRefused;
    case WSAEACCES:
      return ConnectionError::Cause::kPermission;
    default:
      return ConnectionError::Cause::kOther;
  }
}

}  // namespace prncfg::host
