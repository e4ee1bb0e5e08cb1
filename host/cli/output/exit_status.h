// Exit statuses of the utility, as main() returns them and the manual page
// lists them.
#pragma once

namespace prncfg::cli {

// 0: done. 1: the printer or the port failed, or the output could not be
// written. 2: the command line or a file is unusable (nothing was sent). 3:
// `diff` found differences. 130: interrupted (SIGINT or SIGTERM).
enum ExitStatus : int {
  kExitOk = 0,
  kExitPrinter = 1,
  kExitUsage = 2,
  kExitDifferent = 3,
  kExitInterrupted = 130,
};

}  // namespace prncfg::cli
