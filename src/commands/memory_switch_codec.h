// Memory switch records and the bytes that carry them: the digit encodings,
// the switch-transmit request, the printer's switch-state reply and the set
// command that writes any number of switches at once.
#pragma once

#include <prncfg.h>

#include <cstddef>
#include <cstdint>

#include "commands/build_status.h"

namespace prncfg {

// The ASCII digits that stand for bit values on the wire.
constexpr uint8_t kDigitZero = 0x30;
constexpr uint8_t kDigitOne = 0x31;

// Bytes 1 to 8 of `destination` become the digits of the bit values of
// `source`: 0, 1 and 2 give their digits, any other value the digit 0. The
// switch number is not written.
void EncodeSwitchBits(const MemorySwitchRecord& source, MemorySwitchRecord& destination);

// Bytes 1 to 8 of `destination` become the bit values of the digits of
// `source`: the digit 1 gives 1, every other byte 0. The switch number is not
// written.
void DecodeSwitchBits(const MemorySwitchRecord& source, MemorySwitchRecord& destination);

// The 7-byte request for the state of switch `switchNumber` (1 to 255).
BuildStatus BuildReadSwitchCommand(uint8_t switchNumber, uint8_t* buffer, uint32_t* length);

// An ordered list of records whose bits hold digits made by EncodeSwitchBits.
struct SwitchList {
  const MemorySwitchRecord* records;
  std::size_t count;
};

// The set command for every record of `list`, in list order: 6 + 9 * count
// bytes, at most PRNCFG_MAX_SET_RECORDS records. The list is only read.
BuildStatus BuildWriteSwitchesCommand(SwitchList list, uint8_t* buffer, uint32_t* length);

// Finds the switch-state reply 37 21 d1..d8 00 in the first `count` bytes and
// copies its digits into bytes 8 down to 1 of `record` (d1 is bit 8). Only the
// first 37 21 counts; without its closing NUL the reply is invalid, though the
// digits have been copied by then.
BuildStatus ParseSwitchResponse(const uint8_t* bytes, int32_t count, MemorySwitchRecord* record);

}  // namespace prncfg
