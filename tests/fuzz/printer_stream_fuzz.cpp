// The virtual printer's byte stream: the same bytes fed whole and in pieces
// of random sizes (with the replies taken between pieces) must give the same
// replies, the same log of commands, the same switches and the same mode.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sim/virtual_printer.h"

namespace prncfg::fuzz {
namespace {

using host::VirtualPrinter;

// A small generator of piece sizes, seeded by the input, so that the pieces
// do not use up the bytes under test.
class PieceSizes {
 public:
  explicit PieceSizes(uint32_t seed) : state_(seed | 1) {}
  std::size_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Mostly short pieces, single bytes and empty ones included, now and
    // then a long one.
    return (state_ & 0x70) == 0x70 ? state_ % 300 : state_ % 12;
  }

 private:
  uint32_t state_;
};

void RequireSame(const VirtualPrinter& whole, const VirtualPrinter& pieces,
                 const std::vector<uint8_t>& wholeReplies,
                 const std::vector<uint8_t>& pieceReplies) {
  Require(wholeReplies == pieceReplies, "the replies differ when the bytes come in pieces");
  Require(whole.Log() == pieces.Log(), "the command log differs when the bytes come in pieces");
  bool sameSwitches = whole.SwitchCount() == pieces.SwitchCount();
  for (int n = 1; sameSwitches && n <= whole.SwitchCount(); ++n) {
    sameSwitches = whole.Switch(n) == pieces.Switch(n);
  }
  Require(sameSwitches, "the switches differ when the bytes come in pieces");
  Require(whole.InUserMode() == pieces.InUserMode(),
          "user setting mode differs when the bytes come in pieces");
}

}  // namespace
}  // namespace prncfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prncfg::fuzz;
  FuzzInput in(data, size);
  prncfg::host::PrinterOptions options;
  options.switches = 1 + in.Byte() % 255;
  PieceSizes sizes(in.Uint32());
  const std::string rest = in.Rest();
  const auto* stream = reinterpret_cast<const uint8_t*>(rest.data());

  VirtualPrinter whole(options);
  whole.Receive(stream, rest.size());
  const std::vector<uint8_t> wholeReplies = whole.TakeAll();

  VirtualPrinter pieces(options);
  std::vector<uint8_t> pieceReplies;
  for (std::size_t at = 0; at < rest.size();) {
    const std::size_t piece = std::min(sizes.Next(), rest.size() - at);
    pieces.Receive(stream + at, piece);
    at += piece;
    const std::vector<uint8_t> replies = pieces.TakeAll();
    pieceReplies.insert(pieceReplies.end(), replies.begin(), replies.end());
  }
  RequireSame(whole, pieces, wholeReplies, pieceReplies);
  return 0;
}
