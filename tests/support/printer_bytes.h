// The printer's command and reply bytes, written out once from its command
// format for every test: the library's traffic is checked against these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace prncfg::test {

using Bytes = std::vector<uint8_t>;

inline const Bytes kPrepare = {0x1B, 0x53, 0x1D, 0x54, 0x00, 0x1B, 0x61, 0x00, 0x1B, 0x21, 0x00};
inline const Bytes kEnter = {0x1D, 0x28, 0x45, 0x03, 0x00, 0x01, 'I', 'N'};
inline const Bytes kExit = {0x1D, 0x28, 0x45, 0x04, 0x00, 0x02, 'O', 'U', 'T'};
// The acknowledgement of user setting mode, and the refusal of it.
inline const Bytes kAck = {0x37, 0x20, 0x00};
inline const Bytes kRefusal = {0x37, 0x22, 0x00};

inline Bytes ReadRequest(uint8_t number) { return {0x1D, 0x28, 0x45, 0x02, 0x00, 0x04, number}; }

// One set command; each group is a switch number and eight digits, bit 8 first.
inline Bytes SetCommand(const std::vector<std::pair<uint8_t, std::string>>& groups) {
  const size_t count = 9 * groups.size() + 1;
  Bytes bytes = {
      0x1D, 0x28, 0x45, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8), 0x03};
  for (const auto& [number, digits] : groups) {
    bytes.push_back(number);
    bytes.insert(bytes.end(), digits.begin(), digits.end());
  }
  return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts);

// One set command of groups given as bytes: a switch number and eight digits.
inline Bytes SetCommandOf(std::initializer_list<Bytes> groups) {
  const Bytes body = Join(groups);
  const size_t count = body.size() + 1;
  return Join({{0x1D, 0x28, 0x45, static_cast<uint8_t>(count & 0xFF),
                static_cast<uint8_t>(count >> 8), 0x03},
               body});
}

// 37 21, the digits of bits 8 to 1, NUL; `mark` and `nul` spoil it on request.
inline Bytes SwitchReply(const std::string& digits, uint8_t mark = 0x21, bool nul = true) {
  Bytes bytes = {0x37, mark};
  bytes.insert(bytes.end(), digits.begin(), digits.end());
  if (nul) bytes.push_back(0x00);
  return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace prncfg::test
