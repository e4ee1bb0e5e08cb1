// How long the tests wait for something to happen on this machine. A loaded
// two-core machine, the sanitizers and Wine make every program start and
// answer later; a wait that holds on a fast machine fails there for nothing.
// Every wait for an event (a child to end, a line to come, a printer to
// answer) and every margin above a measured timeout goes through ScaledMs.
// The timeouts a test measures the program against are not scaled.
#pragma once

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace prncfg::test {

// PRNCFG_TEST_TIME_SCALE when set (a number of at least 1; the Wine scripts
// set it), otherwise 2 with fewer than four cores to run on, otherwise 1.
inline double TimeScale() {
  static const double scale = [] {
    if (const char* text = std::getenv("PRNCFG_TEST_TIME_SCALE"); text != nullptr && *text) {
      char* end = nullptr;
      const double value = std::strtod(text, &end);
      if (*end == '\0' && value >= 1 && value <= 100) return value;
      std::fprintf(stderr, "PRNCFG_TEST_TIME_SCALE=%s is not a number from 1 to 100; using 1\n",
                   text);
      return 1.0;
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 4;
    return cores < 4 ? 2.0 : 1.0;
  }();
  return scale;
}

inline int ScaledMs(int ms) { return static_cast<int>(ms * TimeScale()); }

template <class Rep, class Period>
std::chrono::milliseconds Scaled(std::chrono::duration<Rep, Period> wait) {
  return std::chrono::milliseconds(ScaledMs(
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count())));
}

}  // namespace prncfg::test
