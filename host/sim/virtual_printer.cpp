// The virtual printer's command parser, its replies with their pacing and
// faults, and its switches.
#include "sim/virtual_printer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace prncfg::host {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kGs = 0x1D;
constexpr uint8_t kFs = 0x1C;

// The preparation command is a run of four short commands; when they arrive
// together they are logged as one.
constexpr uint8_t kPrepare[] = {0x1B, 0x53, 0x1D, 0x54, 0x00, 0x1B, 0x61, 0x00, 0x1B, 0x21, 0x00};

// GS ( E functions.
constexpr uint8_t kFnEnter = 0x01;
constexpr uint8_t kFnExit = 0x02;
constexpr uint8_t kFnSet = 0x03;
constexpr uint8_t kFnTransmit = 0x04;
constexpr uint8_t kFnCustom = 0x06;

// Replies.
constexpr uint8_t kReplyLead = 0x37;
constexpr uint8_t kAckMark = 0x20;
constexpr uint8_t kRefuseMark = 0x22;
constexpr uint8_t kSwitchMark = 0x21;
constexpr uint8_t kGarbledMark = 0x3F;

constexpr int kMaxSwitches = 255;
constexpr size_t kSwitchGroup = 9;  // switch number and eight digits

std::string Hex(const uint8_t* data, size_t count) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", data[i]);
    text += digits;
  }
  return text;
}

// Bits 8..1 as eight characters, bit 8 first.
std::string BitText(uint8_t value) {
  std::string text(8, '0');
  for (int bit = 8; bit >= 1; --bit) {
    if (value & (1u << (bit - 1))) text[8 - bit] = '1';
  }
  return text;
}

}  // namespace

VirtualPrinter::VirtualPrinter(PrinterOptions options) : options_(options) {
  SetSwitchCount(options_.switches);
}

void VirtualPrinter::SetSwitchCount(int count) {
  if (count < 1 || count > kMaxSwitches) {
    throw SimError("The switch count must be between 1 and 255, not " + std::to_string(count) +
                   ".");
  }
  switches_.resize(static_cast<size_t>(count), 0);
  readOnly_.resize(static_cast<size_t>(count), 0);
}

uint8_t VirtualPrinter::ReadOnlyBits(int number) const {
  if (number < 1 || static_cast<size_t>(number) > readOnly_.size()) return 0;
  return readOnly_[static_cast<size_t>(number) - 1];
}

void VirtualPrinter::SetReadOnlyBits(int number, uint8_t mask) {
  if (number > SwitchCount()) SetSwitchCount(number);
  if (number >= 1) readOnly_[static_cast<size_t>(number) - 1] = mask;
}

uint8_t VirtualPrinter::Switch(int number) const {
  if (number < 1 || static_cast<size_t>(number) > switches_.size()) return 0;
  return switches_[static_cast<size_t>(number) - 1];
}

void VirtualPrinter::SetSwitch(int number, uint8_t value) {
  if (number < 1 || static_cast<size_t>(number) > switches_.size()) return;
  switches_[static_cast<size_t>(number) - 1] = value;
}

void VirtualPrinter::Receive(const uint8_t* data, size_t size) {
  if (size == 0 || data == nullptr) return;
  // Bytes of a skipped command with a long body are dropped as they come
  // instead of being collected.
  if (skipRemaining_ > 0) {
    const size_t dropped = std::min(skipRemaining_, size);
    skipRemaining_ -= dropped;
    data += dropped;
    size -= dropped;
  }
  input_.insert(input_.end(), data, data + size);
  while (inputStart_ < input_.size() && skipRemaining_ == 0 && ParseOne()) {
  }
  if (skipRemaining_ > 0) {
    // ParseOne consumed all that was there of the skipped command.
    inputStart_ = input_.size();
  }
  if (inputStart_ == input_.size()) {
    input_.clear();
    inputStart_ = 0;
  } else if (inputStart_ > 4096) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputStart_));
    inputStart_ = 0;
  }
}

bool VirtualPrinter::ParseOne() {
  const uint8_t* p = input_.data() + inputStart_;
  const size_t n = input_.size() - inputStart_;
  switch (p[0]) {
    case kEsc:
      return ParseEsc(p, n);
    case kFs:
      return ParseFs(p, n);
    case kGs:
      return ParseGs(p, n);
    default:
      inputStart_ += 1;  // data or an unknown byte: a printer would print or ignore it
      return true;
  }
}

void VirtualPrinter::Control(const uint8_t* p, size_t count) {
  log_.push_back("control " + Hex(p, count));
  inputStart_ += count;
}

bool VirtualPrinter::ParseEsc(const uint8_t* p, size_t n) {
  // The preparation command, whole or still arriving.
  const size_t common = std::min(n, sizeof kPrepare);
  if (std::memcmp(p, kPrepare, common) == 0) {
    if (n < sizeof kPrepare) return false;
    log_.push_back("prepare");
    inputStart_ += sizeof kPrepare;
    return true;
  }
  if (n < 2) return false;
  switch (p[1]) {
    case 'S':  // ESC S: standard mode
      Control(p, 2);
      return true;
    case 'M':  // ESC M n: font
    case '!':  // ESC ! n: print mode
    case '%':  // ESC % n: user-defined characters
    case 'a':  // ESC a n: justification
      if (n < 3) return false;
      Control(p, 3);
      return true;
    default:
      inputStart_ += 1;  // an ESC this printer does not know: skip it
      return true;
  }
}

bool VirtualPrinter::ParseFs(const uint8_t* p, size_t n) {
  if (n < 2) return false;
  if (p[1] == '.') {  // FS .: leave kanji mode
    Control(p, 2);
  } else {
    inputStart_ += 1;
  }
  return true;
}

bool VirtualPrinter::ParseGs(const uint8_t* p, size_t n) {
  if (n < 2) return false;
  if (p[1] == 'T') {  // GS T n: print position
    if (n < 3) return false;
    Control(p, 3);
    return true;
  }
  if (p[1] != '(') {
    inputStart_ += 1;
    return true;
  }
  // GS ( x pL pH body: the count gives the length of the body.
  if (n < 5) return false;
  const size_t body = static_cast<size_t>(p[3]) | static_cast<size_t>(p[4]) << 8;
  if (p[2] != 'E') {
    log_.push_back("function GS ( " + Hex(p + 2, 1) + " (skipped)");
    inputStart_ += 5;
    const size_t here = std::min(body, input_.size() - inputStart_);
    inputStart_ += here;
    skipRemaining_ = body - here;
    return true;
  }
  if (n < 5 + body) return false;
  if (body == 0) {
    inputStart_ += 5;
    return true;
  }
  // Handle after consuming: a reply may be queued, but input_ is not
  // touched, so p stays valid.
  inputStart_ += 5 + body;
  HandleGsE(p[5], p + 6, body - 1);
  return true;
}

void VirtualPrinter::HandleGsE(uint8_t function, const uint8_t* data, size_t count) {
  char name[40];
  std::snprintf(name, sizeof name, "function 0x%02x (skipped)", function);
  switch (function) {
    case kFnEnter:
      if (count == 2 && data[0] == 'I' && data[1] == 'N') {
        log_.push_back("enter");
        if (options_.faults.noAck) {
          Reply({kReplyLead, kRefuseMark, 0x00});
        } else {
          userMode_ = true;
          Reply({kReplyLead, kAckMark, 0x00});
        }
        return;
      }
      break;
    case kFnExit:
      if (count == 3 && data[0] == 'O' && data[1] == 'U' && data[2] == 'T') {
        log_.push_back("exit");
        userMode_ = false;
        return;
      }
      break;
    case kFnTransmit:
      if (count == 1) {
        const int number = data[0];
        log_.push_back("read " + std::to_string(number));
        // A switch the printer does not keep is not answered.
        if (number < 1 || static_cast<size_t>(number) > switches_.size()) return;
        const std::string bits = BitText(Switch(number));
        std::vector<uint8_t> reply;
        reply.reserve(2 + bits.size() + 1);
        reply.push_back(kReplyLead);
        reply.push_back(options_.faults.garble == GarbleMode::kHeader ? kGarbledMark : kSwitchMark);
        for (const char digit : bits) reply.push_back(static_cast<uint8_t>(digit));
        if (options_.faults.garble != GarbleMode::kNoNul) reply.push_back(0x00);
        Reply(reply);
        return;
      }
      break;
    case kFnSet: {
      const bool applied = userMode_ && !options_.faults.ignoreSet;
      std::string numbers;
      for (size_t at = 0; at + kSwitchGroup <= count; at += kSwitchGroup) {
        const int number = data[at];
        if (!numbers.empty()) numbers += ",";
        numbers += std::to_string(number);
        if (!applied || number < 1 || static_cast<size_t>(number) > switches_.size()) continue;
        const uint8_t held = Switch(number);
        uint8_t value = held;
        // Digits come bit 8 first; '2' (and anything else) leaves the bit.
        for (int i = 0; i < 8; ++i) {
          const uint8_t mask = static_cast<uint8_t>(1u << (7 - i));
          if (data[at + 1 + i] == '0') value &= static_cast<uint8_t>(~mask);
          if (data[at + 1 + i] == '1') value |= mask;
        }
        // A fixed bit stays as the printer holds it.
        const uint8_t fixed = readOnly_[static_cast<size_t>(number) - 1];
        SetSwitch(number, static_cast<uint8_t>((value & ~fixed) | (held & fixed)));
      }
      log_.push_back((applied ? "set " : "set-ignored ") + numbers);
      if (applied) OnSwitchesSet();
      return;
    }
    case kFnCustom:
      if (count == 1) {
        log_.push_back("custom " + std::to_string(data[0]));
        return;
      }
      break;
    default:
      break;
  }
  log_.push_back(name);
}

void VirtualPrinter::Reply(const std::vector<uint8_t>& bytes) {
  if (options_.faults.silent || bytes.empty()) return;
  const Clock::time_point now = Clock::now();
  const auto charTime = options_.faults.baud > 0
                            ? std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
                                  static_cast<int64_t>(10'000'000'000LL / options_.faults.baud)))
                            : Clock::duration::zero();
  const auto pieceGap = std::chrono::milliseconds(std::max(0, options_.faults.chunkGapMs));
  // A reply starts when the previous one has left the line.
  Clock::time_point due = output_.empty() ? now : std::max(now, output_.back().due);
  const size_t chunk = options_.faults.chunk;
  uint64_t piece = chunk > 0 ? nextPiece_++ : 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (chunk > 0 && i > 0 && i % chunk == 0) {
      piece = nextPiece_++;
      due += pieceGap;
    }
    due += charTime;  // a byte is on the line once its ten bits have gone
    output_.push_back({bytes[i], due, piece});
  }
}

VirtualPrinter::Clock::time_point VirtualPrinter::NextDue() const {
  return output_.empty() ? Clock::time_point::max() : output_.front().due;
}

std::vector<uint8_t> VirtualPrinter::TakeDue(Clock::time_point now, size_t max) {
  std::vector<uint8_t> out;
  if (output_.empty()) return out;
  const uint64_t piece = output_.front().piece;
  while (!output_.empty() && out.size() < max && output_.front().due <= now &&
         (options_.faults.chunk == 0 || output_.front().piece == piece)) {
    out.push_back(output_.front().value);
    output_.pop_front();
  }
  return out;
}

std::vector<uint8_t> VirtualPrinter::TakeAll() {
  std::vector<uint8_t> out;
  out.reserve(output_.size());
  for (const auto& byte : output_) out.push_back(byte.value);
  output_.clear();
  return out;
}

void VirtualPrinter::ResetLine() {
  // Swapped with empty ones rather than cleared, so that what a flood of
  // requests took is given back.
  std::vector<uint8_t>().swap(input_);
  inputStart_ = 0;
  skipRemaining_ = 0;
  std::deque<OutByte>().swap(output_);
}

}  // namespace prncfg::host
