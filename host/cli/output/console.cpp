// What an interrupt does, whatever delivers it: ends the utility at once
// between library calls, is held during one, and a second one is not held.
#include "cli/output/console.h"

#include <mutex>
#include <utility>

#include "cli/output/failure.h"

namespace prncfg::cli {
namespace {

// Shared with the watcher's thread; every access holds the mutex, so the
// watcher never ends the process while a library call is being started.
struct InterruptState {
  std::mutex mutex;
  int holders = 0;
  bool held = false;
  const char* secondWarning = "";
  bool eraseLine = false;
  std::function<void()> stop;  // set while serving
  bool stopping = false;
};

InterruptState& State() {
  static InterruptState state;
  return state;
}

constexpr const char* kEraseLine = "\r\x1b[2K";

}  // namespace

void WatchInterrupts() { console::StartInterruptWatch(); }

HeldInterrupts::HeldInterrupts(const char* secondWarning, bool eraseLine) {
  std::lock_guard<std::mutex> lock(State().mutex);
  ++State().holders;
  State().secondWarning = secondWarning;
  State().eraseLine = eraseLine;
}

HeldInterrupts::~HeldInterrupts() {
  std::lock_guard<std::mutex> lock(State().mutex);
  --State().holders;
}

void StopOnInterrupt(std::function<void()> stop) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().stop = std::move(stop);
}

bool InterruptHeld() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().held;
}

namespace console {

void OnInterrupt() {
  InterruptState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.stop) {
    // Serving: the operation under way runs to its end, all of it, and the
    // server stops after answering it.
    if (!state.stopping) {
      state.stopping = true;
      WriteStderr(state.holders > 0
                      ? "prncfg: interrupted; stopping once the operation under way is done, so "
                        "that the printer is left in order (interrupt again to stop at once).\n"
                      : "prncfg: interrupted; stopping.\n");
      state.stop();
      return;
    }
    WriteStderr("prncfg: interrupted again; stopped at once. ");
    WriteStderr(state.holders > 0 ? state.secondWarning : "");
    WriteStderr("\n");
    ExitAtOnce(kExitInterrupted);
  }
  if (state.holders == 0) {
    // A held interrupt is reported by the main thread once the call is over;
    // one between calls finds nothing half done.
    WriteStderr(state.held ? "" : "prncfg: interrupted.\n");
    ExitAtOnce(kExitInterrupted);
  }
  if (state.eraseLine) WriteStderr(kEraseLine);
  if (!state.held) {
    state.held = true;
    WriteStderr(
        "prncfg: interrupted; finishing the step under way so that the printer is left in "
        "order (interrupt again to stop at once).\n");
    return;
  }
  WriteStderr("prncfg: interrupted again; stopped at once. ");
  WriteStderr(state.secondWarning);
  WriteStderr("\n");
  ExitAtOnce(kExitInterrupted);
}

}  // namespace console
}  // namespace prncfg::cli
