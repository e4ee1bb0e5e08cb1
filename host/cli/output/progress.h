// Follows the library's progress reports: draws a bar on a terminal and
// remembers how far a write got, so that a failure can tell whether the
// printer was left in user setting mode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace prncfg::cli {

// Told the operation's label ("Reading", "Writing") and each percentage.
using ProgressListener = std::function<void(const std::string& label, int32_t percent)>;

class Progress {
 public:
  // The bar is drawn on `out` only when `draw` is set; `listener`, when set,
  // hears every report as well.
  Progress(std::FILE* out, bool draw, ProgressListener listener = nullptr)
      : out_(out), draw_(draw), listener_(std::move(listener)) {}
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Starts following one library operation.
  void Begin(const std::string& label);
  // Clears the bar (if drawn) once the operation has returned.
  void Finish();

  void Report(int32_t percent);
  // True when the bar is drawn at all.
  bool Drawing() const { return draw_; }
  // The highest percentage reported since Begin(), -1 for none.
  int32_t Last() const { return last_; }

  // The ProgressCallback to register; its context is the Progress object.
  static int32_t Callback(int32_t percent, void* context);

 private:
  std::FILE* out_;
  bool draw_;
  ProgressListener listener_;
  bool drawn_ = false;
  size_t drawnWidth_ = 0;  // characters of the bar on screen
  std::string label_;
  int32_t last_ = -1;
};

// True when progress should be drawn: stderr is a terminal and the output is
// neither quiet nor machine-readable.
bool ShouldDrawProgress(bool quiet, bool json, bool trace);

}  // namespace prncfg::cli
