#include "printer_model.h"

#include <algorithm>

namespace prncfg::test {
PrinterModel::PrinterModel(ScriptedPort& port) : port_(port) {
  port_.onAccepted = [this](const Bytes& bytes) { Feed(bytes); };
}

void PrinterModel::Feed(const Bytes& bytes) {
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  while (!input_.empty() && ParseOne()) {
  }
}

void PrinterModel::Reply(Bytes bytes) {
  if (!silent) port_.QueueReply(bytes);
}

bool PrinterModel::ParseOne() {
  const size_t available = input_.size();
  auto consume = [this](size_t n) { input_.erase(input_.begin(), input_.begin() + n); };

  if (input_[0] == kPrepare[0] && available < kPrepare.size() &&
      std::equal(input_.begin(), input_.end(), kPrepare.begin())) {
    return false;
  }
  if (available >= kPrepare.size() &&
      std::equal(kPrepare.begin(), kPrepare.end(), input_.begin())) {
    log_.push_back("prepare");
    consume(kPrepare.size());
    return true;
  }
  // GS ( E pL pH fn data...
  if (input_[0] != 0x1D || (available > 1 && input_[1] != 0x28) ||
      (available > 2 && input_[2] != 0x45)) {
    log_.push_back("unknown");
    consume(1);
    return true;
  }
  if (available < 5) return false;
  const size_t count = input_[3] | (input_[4] << 8);
  if (available < 5 + count) return false;
  const uint8_t function = count > 0 ? input_[5] : 0;
  const uint8_t* data = input_.data() + 6;
  const size_t dataSize = count > 0 ? count - 1 : 0;
  switch (function) {
    case 0x01:
      log_.push_back("enter");
      if (noAck) {
        Reply({0x37, 0x22, 0x00});
      } else {
        userMode_ = true;
        Reply({0x37, 0x20, 0x00});
      }
      break;
    case 0x02:
      log_.push_back("exit");
      userMode_ = false;
      break;
    case 0x04: {
      const uint8_t number = dataSize > 0 ? data[0] : 0;
      log_.push_back("read " + std::to_string(number));
      Bytes reply = {0x37, 0x21};
      for (int bit = 8; bit >= 1; --bit)
        reply.push_back((switches_[number] >> (bit - 1)) & 1 ? 0x31 : 0x30);
      reply.push_back(0x00);
      Reply(reply);
      break;
    }
    case 0x03: {
      std::string entry = "set ";
      for (size_t g = 0; g + 9 <= dataSize; g += 9) {
        const uint8_t number = data[g];
        entry += (g == 0 ? "" : ",") + std::to_string(number);
        if (!userMode_) continue;
        for (int bit = 8; bit >= 1; --bit) {
          const uint8_t digit = data[g + 1 + (8 - bit)];
          const uint8_t mask = static_cast<uint8_t>(1u << (bit - 1));
          if (digit == 0x30) switches_[number] &= static_cast<uint8_t>(~mask);
          if (digit == 0x31) switches_[number] |= mask;
        }
      }
      log_.push_back(entry);
      break;
    }
    case 0x06:
      log_.push_back("custom " + std::to_string(dataSize > 0 ? data[0] : 0));
      break;
    default:
      log_.push_back("unknown");
  }
  consume(5 + count);
  return true;
}

}  // namespace prncfg::test
