// The progress bar on stderr and the record of how far an operation got, fed
// by the library's progress callback.
#include "cli/output/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/output/console.h"

namespace prncfg::cli {
namespace {
constexpr int kBarWidth = 30;
// Without a width from the terminal, one that every terminal has.
constexpr size_t kAssumedColumns = 80;
}  // namespace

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
  // The line stays one column short of the terminal's width: a line that
  // fills it wraps on some terminals, and \r then redraws only its second
  // half, leaving the first as a stale line above.
  size_t columns = TerminalColumns(out_);
  if (columns == 0) columns = kAssumedColumns;
  const size_t room = columns - 1;
  char count[8];
  std::snprintf(count, sizeof count, " %3d%%", static_cast<int>(percent));
  // "LABEL [" + bar + "]" + " NNN%": the bar takes what is left, up to its width.
  const size_t fixed = label_.size() + 3 + std::strlen(count);
  std::string line;
  if (room >= fixed + 5) {
    const int barWidth = static_cast<int>(std::min<size_t>(kBarWidth, room - fixed));
    const int filled = percent * barWidth / 100;
    line = label_ + " [" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(barWidth - filled), '-') + "]" + count;
  } else {
    line = (label_ + count).substr(0, room);
  }
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawn_ = true;
  drawnWidth_ = line.size();
}

int32_t Progress::Callback(int32_t percent, void* context) {
  static_cast<Progress*>(context)->Report(percent);
  return 0;
}

bool ShouldDrawProgress(bool quiet, bool json, bool trace) {
  return !quiet && !json && !trace && IsTerminal(stderr);
}

}  // namespace prncfg::cli
