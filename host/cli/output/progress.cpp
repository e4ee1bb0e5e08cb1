// The progress bar on stderr and the record of how far an operation got, fed
// by the library's progress callback.
#include "cli/output/progress.h"

#include <algorithm>

#include "cli/output/console.h"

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
    EraseLine(out_, drawnWidth_);
    std::fflush(out_);
    drawn_ = false;
  }
}

void Progress::Report(int32_t percent) {
  percent = std::clamp<int32_t>(percent, 0, 100);
  last_ = std::max(last_, percent);
  if (listener_) listener_(label_, percent);
  if (!draw_) return;
  const int filled = percent * kBarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');
  const int width =
      std::fprintf(out_, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), static_cast<int>(percent));
  std::fflush(out_);
  drawn_ = true;
  drawnWidth_ = width > 1 ? static_cast<size_t>(width - 1) : 0;
}

int32_t Progress::Callback(int32_t percent, void* context) {
  static_cast<Progress*>(context)->Report(percent);
  return 0;
}

bool ShouldDrawProgress(bool quiet, bool json, bool trace) {
  return !quiet && !json && !trace && IsTerminal(stderr);
}

}  // namespace prncfg::cli
