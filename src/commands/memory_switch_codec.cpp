// The memory-switch encoders and parser: bit digits, the switch-transmit
// request, the set command for a list of records and the switch-state reply.
#include "commands/memory_switch_codec.h"

#include "commands/memory_switch_builder.h"

namespace prncfg {
namespace {

// GS ( E and the function bytes of the two switch commands.
constexpr uint8_t kGsParenE[] = {0x1D, 0x28, 0x45};
constexpr uint8_t kFunctionTransmit = 0x04;
constexpr uint8_t kFunctionSet = 0x03;
constexpr uint32_t kGroupSize = 1 + 8;  // switch number, then eight digits

uint8_t* WriteFrameStart(uint8_t* out, uint32_t count, uint8_t function) {
  for (uint8_t byte : kGsParenE) *out++ = byte;
  *out++ = static_cast<uint8_t>(count & 0xFF);
  *out++ = static_cast<uint8_t>(count >> 8);
  *out++ = function;
  return out;
}

}  // namespace

void EncodeSwitchBits(const MemorySwitchRecord& source, MemorySwitchRecord& destination) {
  for (int k = 0; k < 8; ++k) {
    const uint8_t value = source.bits[k];
    destination.bits[k] = value <= 2 ? static_cast<uint8_t>(kDigitZero + value) : kDigitZero;
  }
}

void DecodeSwitchBits(const MemorySwitchRecord& source, MemorySwitchRecord& destination) {
  for (int k = 0; k < 8; ++k) destination.bits[k] = source.bits[k] == kDigitOne ? 1 : 0;
}

BuildStatus BuildReadSwitchCommand(uint8_t switchNumber, uint8_t* buffer, uint32_t* length) {
  if (switchNumber == 0 || buffer == nullptr || length == nullptr) return BUILD_BAD_ARGUMENT;
  const uint32_t commandLength = SwitchCommandLength(MSW_TRANSMIT);
  // The fixed table always lists the key; the check keeps a table without it
  // from building into no room at all.
  if (commandLength == 0) return BUILD_UNSUPPORTED;
  if (commandLength > *length) return BUILD_BUFFER_TOO_SMALL;
  uint8_t* out = WriteFrameStart(buffer, 2, kFunctionTransmit);
  *out = switchNumber;
  *length = commandLength;
  return BUILD_OK;
}

BuildStatus BuildWriteSwitchesCommand(SwitchList list, uint8_t* buffer, uint32_t* length) {
  if (buffer == nullptr || length == nullptr) return BUILD_BAD_ARGUMENT;
  if (list.count == 0 || list.records == nullptr) return BUILD_BAD_ARGUMENT;
  if (list.count > PRNCFG_MAX_SET_RECORDS) return BUILD_TOO_MANY_RECORDS;
  const uint32_t headerLength = SwitchCommandLength(MSW_SET_HEADER);
  if (headerLength == 0) return BUILD_UNSUPPORTED;  // as above: the table always lists it
  // At most 7281 records, so neither sum can wrap.
  const uint32_t groups = static_cast<uint32_t>(list.count);
  const uint32_t commandLength = headerLength + kGroupSize * groups;
  if (commandLength > *length) return BUILD_BUFFER_TOO_SMALL;

  uint8_t* out = WriteFrameStart(buffer, kGroupSize * groups + 1, kFunctionSet);
  for (std::size_t r = 0; r < list.count; ++r) {
    const MemorySwitchRecord& record = list.records[r];
    *out++ = record.number;
    for (int k = 7; k >= 0; --k) *out++ = record.bits[k];  // bit 8 first
  }
  *length = commandLength;
  return BUILD_OK;
}

BuildStatus ParseSwitchResponse(const uint8_t* bytes, int32_t count, MemorySwitchRecord* record) {
  if (record == nullptr || count <= 0) return BUILD_BAD_ARGUMENT;
  // The reply is 11 bytes: 37 21, eight digits, NUL. i is the index of the 21.
  for (int32_t i = 1; i < count - 9; ++i) {
    if (bytes[i - 1] != 0x37 || bytes[i] != 0x21) continue;
    for (int k = 0; k < 8; ++k) record->bits[7 - k] = bytes[i + 1 + k];
    return bytes[i + 9] == 0x00 ? BUILD_OK : BUILD_REPLY_INVALID;
  }
  return BUILD_REPLY_INVALID;
}

}  // namespace prncfg
