// The commands that enter and end user setting mode, the customized-value
// requests, and the check of the mode's acknowledgement.
#include "commands/user_setting_commands.h"

#include <array>

#include "commands/fixed_command.h"

namespace prncfg {
namespace {

// GS ( E, count 3, function 01, "IN".
constexpr uint8_t kEnter[] = {0x1D, 0x28, 0x45, 0x03, 0x00, 0x01, 0x49, 0x4E};
// GS ( E, count 4, function 02, "OUT".
constexpr uint8_t kExit[] = {0x1D, 0x28, 0x45, 0x04, 0x00, 0x02, 0x4F, 0x55, 0x54};

// Key 42 is listed with a length but null bytes, so with 6 or more bytes of room it ends as
// BUILD_UNSUPPORTED, and with less as BUILD_BUFFER_TOO_SMALL.
constexpr FixedCommand kModeCommands[] = {
    {CUSTOM_ENTER_USER_SETTING, sizeof kEnter, kEnter},
    {CUSTOM_EXIT_USER_SETTING, sizeof kExit, kExit},
    {CUSTOM_KEY42, 6, nullptr},
};

// A customized-value request: GS ( E, count 2, function 06, then the number
// of the value. Several keys ask for the same value.
struct ValueRequest {
  uint32_t key;
  uint8_t value;
};
// The count 02 00 is low byte first and covers the function byte and the value number that follows
// the prefix.
constexpr uint8_t kRequestPrefix[] = {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06};
constexpr uint32_t kRequestLength = sizeof kRequestPrefix + 1;

// Keys must be nonzero and unique across both lists: a 0 would end the length lookup early, and
// the first matching row wins.
constexpr ValueRequest kRequests[] = {
    {45, 0x6F},  {46, 0x70},  {47, 0x08},  {48, 0x09},  {60, 0x03},  {61, 0x05},  {62, 0x06},
    {63, 0x61},  {64, 0x62},  {65, 0x75},  {66, 0x0B},  {67, 0x0C},  {68, 0x7F},  {70, 0x65},
    {71, 0x66},  {72, 0x67},  {73, 0x68},  {74, 0x69},  {80, 0x64},  {85, 0x0A},  {190, 0x77},
    {191, 0x78}, {192, 0x79}, {193, 0x7A}, {194, 0x7B}, {195, 0x7C}, {196, 0x7D}, {197, 0x7E},
    {198, 0xBE}, {199, 0xBF}, {200, 0xC0}, {201, 0xC1}, {202, 0xC2}, {280, 0x76}, {281, 0x78},
    {282, 0x79}, {283, 0x7A}, {284, 0x7B}, {285, 0x7C}, {286, 0x7D}, {287, 0x7E}, {288, 0x7F},
    {290, 0x74}, {291, 0x78}, {292, 0x7A},
};

constexpr std::size_t kModeCount = sizeof kModeCommands / sizeof kModeCommands[0];
constexpr std::size_t kRequestCount = sizeof kRequests / sizeof kRequests[0];

// Merges both lists into one table at compile time. The extra element stays zero from the
// initializer and is the {0, 0} entry that stops LookupLength.
constexpr std::array<KeyLengthEntry, kModeCount + kRequestCount + 1> MakeTable() {
  std::array<KeyLengthEntry, kModeCount + kRequestCount + 1> table{};
  std::size_t next = 0;
  for (const FixedCommand& row : kModeCommands) table[next++] = {row.key, row.length};
  for (const ValueRequest& row : kRequests) table[next++] = {row.key, kRequestLength};
  return table;
}

constexpr auto kTable = MakeTable();
// 3 mode rows + 45 requests + 1 = 49; adding or removing a row means changing this number.
static_assert(kTable.size() == 49, "48 keys and the closing entry");

// Runs after BuildFromTable has checked the room, so it does no bounds check. Key 45 gives 1D 28
// 45 02 00 06 6F; keys not among the requests fall through to the mode commands.
bool WriteCommand(uint32_t key, uint8_t* out) {
  for (const ValueRequest& row : kRequests) {
    if (row.key != key) continue;
    std::memcpy(out, kRequestPrefix, sizeof kRequestPrefix);
    out[sizeof kRequestPrefix] = row.value;
    return true;
  }
  return WriteFixedCommand(kModeCommands, key, out);
}

}  // namespace

const KeyLengthEntry* const COrvCustumValue::kLengthTable = kTable.data();

BuildStatus COrvCustumValue::BuildCommand(uint32_t key, uint8_t* buffer, uint32_t* length) const {
  return BuildFromTable(key, buffer, length, kLengthTable, WriteCommand);
}

bool IsModeEnteredResponse(const uint8_t* bytes, int32_t count) {
  // Starting at 2 keeps i - 2 in range, and a count below 3 gives false without reading a byte.
  for (int32_t i = 2; i < count; ++i) {
    if (bytes[i] == 0x00 && bytes[i - 2] == 0x37 && bytes[i - 1] == 0x20) return true;
  }
  return false;
}

}  // namespace prncfg
