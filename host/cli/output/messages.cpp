// The utility's sentence for a library result: the library's own meaning of
// the code, then what the user can do about that kind of cause.
#include "cli/output/messages.h"

#include <prncfg.h>

namespace prncfg::cli {
namespace {

// Causes a user can act on say what to try; defects say so, so that they get
// reported rather than retried.
const char* AdviceFor(int cause) {
  switch (cause) {
    case PRNCFG_CAUSE_PRINTER:
      return "check the cable and the port, that the printer is on and idle (paper loaded, "
             "cover closed), that the port speed matches the printer's and that the printer "
             "supports memory switches";
    case PRNCFG_CAUSE_PORT:
      return "check the connection and that no other program is using the port, then try again";
    case PRNCFG_CAUSE_MEMORY:
      return "close other programs and try again";
    case PRNCFG_CAUSE_REQUEST:
      return "check the switches and options given";
    case PRNCFG_CAUSE_HOST:
      return "this is a defect of the utility, please report it";
    case PRNCFG_CAUSE_LIBRARY:
      return "this is a defect of the library, please report it";
    default:
      return "please report it";
  }
}

}  // namespace

const char* const kStillInUserModeHint =
    "The printer may still be in user setting mode; switch it off and on before using it.";

std::string ResultMessage(int32_t code, Operation operation) {
  const PrncfgResultText text = PrncfgDescribeResult(code);
  // The table's meaning of -50 covers both ways a write is refused; a read
  // has only the one.
  const std::string meaning = operation == Operation::kRead && code == PRNCFG_ERR_PRINTER
                                  ? "The printer did not take the read request: it stayed busy"
                                  : text.meaning;
  return meaning + "; " + AdviceFor(text.cause) + " (" + std::to_string(code) + ").";
}

}  // namespace prncfg::cli
