// A virtual thermal receipt printer: it understands the memory-switch commands
// the library sends and produces the replies a real printer would, with faults
// on request. It owns no file, descriptor or thread and uses nothing beyond
// the C++ standard library: the caller hands it the bytes the host wrote and
// takes the reply bytes when they are due. The sim: port, prncfg-sim (through
// PersistentPrinter, which adds the state file) and the library's tests all
// run this one model.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace prncfg::host {

class SimError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a garbled switch reply is spoiled.
enum class GarbleMode {
  kNone,
  kHeader,  // 37 3F d1..d8 00: ends like a reply but carries no switch state
  kNoNul,   // 37 21 d1..d8: the terminating NUL is missing
};

struct SimFaults {
  bool silent = false;  // understands everything, answers nothing
  bool noAck = false;   // answers the enter command with 37 22 00 and stays in normal mode
  // Acknowledges user setting mode as usual but changes no switch on a set.
  bool ignoreSet = false;
  GarbleMode garble = GarbleMode::kNone;
  size_t chunk = 0;    // > 0: replies are handed out in pieces of at most this many bytes
  int chunkGapMs = 0;  // pause between two pieces of one reply
  uint32_t baud = 0;   // > 0: reply bytes are due one character time (10 bits) apart
  // The printer is busy for the first busyWrites writes of a connection: the
  // sim: port answers them PRNCFG_PORT_BUSY and accepts nothing, and a served
  // line leaves the bytes unread for as many busy pauses.
  int busyWrites = 0;
  // The same for the first busyWritesAfterEnter writes after the printer's
  // first acknowledgement of user setting mode on a connection: the set
  // command's own write among them.
  int busyWritesAfterEnter = 0;
};

// What a VirtualPrinter is made with: the switches it keeps and its faults.
struct PrinterOptions {
  int switches = 8;  // keeps switches 1..switches
  SimFaults faults;
};

class VirtualPrinter {
 public:
  using Clock = std::chrono::steady_clock;

  // Throws SimError for a switch count outside 1..255.
  explicit VirtualPrinter(PrinterOptions options = {});
  virtual ~VirtualPrinter() = default;
  VirtualPrinter(const VirtualPrinter&) = default;
  VirtualPrinter& operator=(const VirtualPrinter&) = default;

  // Consumes bytes the host wrote. Commands may be split across any number of
  // calls; a partial command waits for the rest. Never throws for any input.
  void Receive(const uint8_t* data, size_t size);

  // True while reply bytes are waiting to be taken.
  bool HasOutput() const { return !output_.empty(); }
  // How many reply bytes are waiting to be taken.
  size_t PendingBytes() const { return output_.size(); }
  // When the next reply byte is due on the line (meaningless without output).
  Clock::time_point NextDue() const;
  // Takes the reply bytes due at `now`, at most `max`, and never more than one
  // piece when replies are chunked (a piece is meant to be delivered on its
  // own). Empty when nothing is due.
  std::vector<uint8_t> TakeDue(Clock::time_point now, size_t max = SIZE_MAX);
  // Takes every pending reply byte regardless of pacing.
  std::vector<uint8_t> TakeAll();

  // Drops a partial command and every pending reply byte (a new connection),
  // and gives back the memory they held. The switches and user setting mode
  // are kept.
  void ResetLine();

  // The commands understood so far, oldest first: "prepare", "control 1b4d30"
  // (a printer-control command, in hex), "enter", "exit", "read 5", "set 1,5"
  // (the switch numbers of the groups), "set-ignored 1" (outside user setting
  // mode), "custom 3", "function 0x30 (skipped)" (an unknown GS ( E function),
  // "function GS ( 4b (skipped)" (another GS ( command). Bytes skipped one by
  // one are not logged. With the ignoreSet fault every set is "set-ignored".
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  // Bits 8..1 of switch `number` as an integer (bit 1 is the lowest); 0 for a
  // switch the printer does not keep.
  uint8_t Switch(int number) const;
  // Seeds a switch the printer keeps; others are ignored. Not a set command:
  // nothing is logged and OnSwitchesSet is not called.
  void SetSwitch(int number, uint8_t value);
  int SwitchCount() const { return static_cast<int>(switches_.size()); }
  // Keeps switches 1..count from now on; new switches read 0. Throws SimError
  // for a count outside 1..255.
  void SetSwitchCount(int count);
  // Bits of switch `number` (a mask, bit 1 lowest) that a set command leaves
  // as they are, as a printer's fixed settings; the switch is kept.
  void SetReadOnlyBits(int number, uint8_t mask);
  uint8_t ReadOnlyBits(int number) const;
  bool InUserMode() const { return userMode_; }

  // The faults may be changed between two commands.
  const SimFaults& Faults() const { return options_.faults; }
  SimFaults& Faults() { return options_.faults; }

 protected:
  // Called after every set command that was applied (in user setting mode).
  virtual void OnSwitchesSet() {}

 private:
  struct OutByte {
    uint8_t value;
    Clock::time_point due;
    uint64_t piece;
  };

  // Tries to take one command off the front of the parse buffer; false when
  // the buffer holds only the start of a command.
  bool ParseOne();
  // The same for a command that starts with ESC, FS or GS: `p` is the front
  // of the buffer, `n` the bytes there.
  bool ParseEsc(const uint8_t* p, size_t n);
  bool ParseFs(const uint8_t* p, size_t n);
  bool ParseGs(const uint8_t* p, size_t n);
  // Takes `count` bytes of a command this printer only logs.
  void Control(const uint8_t* p, size_t count);
  void HandleGsE(uint8_t function, const uint8_t* data, size_t count);
  void Reply(const std::vector<uint8_t>& bytes);

  PrinterOptions options_;
  std::vector<uint8_t> switches_;  // index 0 is switch 1
  std::vector<uint8_t> readOnly_;  // the same, the bits a set command leaves
  std::vector<uint8_t> input_;
  size_t inputStart_ = 0;     // consumed prefix of input_
  size_t skipRemaining_ = 0;  // bytes of a skipped command still to come
  std::deque<OutByte> output_;
  uint64_t nextPiece_ = 0;
  bool userMode_ = false;
  std::vector<std::string> log_;
};

}  // namespace prncfg::host
