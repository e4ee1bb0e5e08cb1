#include "messages.h"

#include <prncfg.h>

namespace prncfg::cli {
namespace {

struct ResultText {
  int32_t code;
  const char* text;
};

// Failures a user can act on come first; those that only a defect can cause
// say so, so that they get reported rather than retried.
constexpr ResultText kResultTexts[] = {
    {PRNCFG_ERR_NO_RESPONSE,
     "The printer did not answer; check the cable, the port and that the printer is on"},
    {PRNCFG_ERR_PRINTER,
     "The printer did not do what was asked: it stayed busy or did not acknowledge user setting "
     "mode; wait until it is idle (paper loaded, cover closed) and try again"},
    {PRNCFG_ERR_PORT,
     "The port failed while talking to the printer; check the connection and that no other "
     "program is using the port"},
    {PRNCFG_ERR_BAD_RESPONSE,
     "The printer's reply did not hold the switch state; check that the port speed matches the "
     "printer's and that the printer supports memory switches"},
    {PRNCFG_ERR_PORT_CLOSED,
     "The port is not open or reported an unknown status; reconnect the printer and try again"},
    {PRNCFG_ERR_MEMORY, "The library ran out of memory; close other programs and try again"},
    {PRNCFG_ERR_TOO_MANY_RECORDS,
     "Too many switches for one set command; write at most 7281 switches at a time"},
    {PRNCFG_ERR_NOT_BUILT,
     "A printer command could not be made; switch numbers must be between 1 and 255"},
    {PRNCFG_ERR_PARAMETER,
     "The library refused the request's parameters; check the switches and options given"},
    {PRNCFG_ERR_UNSUPPORTED, "The library has no command for this request; it is not supported"},
    {PRNCFG_ERR_ARGUMENT,
     "The library was called without an argument it needs; this is a defect of the utility, "
     "please report it"},
    {PRNCFG_ERR_BUFFER_TOO_SMALL,
     "A printer command did not fit its buffer; this is a defect of the library, please report it"},
    {PRNCFG_ERR_NO_SWITCH_LENGTH,
     "The library knows no length for a memory switch command; this is a defect of the library, "
     "please report it"},
    {PRNCFG_ERR_BUILD_RESERVED,
     "The library reported an encoder status that should not occur; this is a defect of the "
     "library, please report it"},
};

}  // namespace

const char* const kStillInUserModeHint =
    "The printer may still be in user setting mode; switch it off and on before using it.";

std::string ResultMessage(int32_t code) {
  const char* text = "The library returned an unknown result; please report it";
  for (const auto& entry : kResultTexts) {
    if (entry.code == code) {
      text = entry.text;
      break;
    }
  }
  return std::string(text) + " (" + std::to_string(code) + ").";
}

}  // namespace prncfg::cli
