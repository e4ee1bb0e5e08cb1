// A small printer behind a ScriptedPort: it reads the commands the port
// accepts and queues the replies a printer would send (37 20 00 after the
// enter command, 37 21 d1..d8 00 after a switch request) and applies set
// commands received in user setting mode to its switches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scripted_port.h"

namespace prncfg::test {

class PrinterModel {
 public:
  explicit PrinterModel(ScriptedPort& port);

  // Bits 8..1 of switch `number` as an integer, bit 1 the lowest.
  uint8_t switchValue(int number) const { return switches_[number]; }
  void setSwitch(int number, uint8_t value) { switches_[number] = value; }
  void setAllSwitches(uint8_t value) { switches_.fill(value); }

  bool silent = false;  // answers nothing
  bool noAck = false;   // answers the enter command with 37 22 00
  bool inUserMode() const { return userMode_; }

  // The commands understood, oldest first: "prepare", "enter", "exit",
  // "read N", "set N,M,..." (switch numbers), "custom N", "unknown".
  const std::vector<std::string>& log() const { return log_; }

 private:
  void Feed(const Bytes& bytes);
  bool ParseOne();  // false when the buffer holds only part of a command
  void Reply(Bytes bytes);

  ScriptedPort& port_;
  std::array<uint8_t, 256> switches_{};
  Bytes input_;
  bool userMode_ = false;
  std::vector<std::string> log_;
};

}  // namespace prncfg::test
