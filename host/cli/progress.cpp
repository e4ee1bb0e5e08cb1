// The progress bar on stderr and the record of how far an operation got, fed
// by the library's progress callback.
#include "progress.h"

#include <unistd.h>

#include <algorithm>

namespace prncfg::cli {
namespace {
constexpr int kBarWidth = 30;
}

void Progress::Begin(const std::string& label) {
  Finish();
  label_ = label;
  last_ = -1;
}

void Progress::Finish() {
  if (drawn_) {
    // Carriage return and erase-line leave the terminal as it was.
    std::fputs("\r\x1b[2K", out_);
    std::fflush(out_);
    drawn_ = false;
  }
}

void Progress::Report(int32_t percent) {
  percent = std::clamp<int32_t>(percent, 0, 100);
  last_ = std::max(last_, percent);
  if (!draw_) return;
  const int filled = percent * kBarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');
  std::fprintf(out_, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), static_cast<int>(percent));
  std::fflush(out_);
  drawn_ = true;
}

int32_t Progress::Callback(int32_t percent, void* context) {
  static_cast<Progress*>(context)->Report(percent);
  return 0;
}

bool ShouldDrawProgress(bool quiet, bool json, bool trace) {
  return !quiet && !json && !trace && isatty(STDERR_FILENO) == 1;
}

}  // namespace prncfg::cli
