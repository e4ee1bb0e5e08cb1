// The model file reader: whatever a file holds, it is read or refused with a
// reason that starts with the file's name, and a model it read keeps its
// promises: no bit in two fields, every value spelt by digits that read back
// as that value, a default among the values.
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "files/model_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prncfg::fuzz;
  using prncfg::host::files::Model;
  const std::string content(reinterpret_cast<const char*>(data), size);
  Model model;
  const std::string reason = prncfg::host::files::ParseModel(content, "fuzz.json", model);
  if (!reason.empty()) {
    Require(reason.rfind("fuzz.json: ", 0) == 0, "a refusal does not name the file: " + reason);
    return 0;
  }
  Require(!model.fields.empty(), "a model of no field was read");
  std::set<std::pair<int, int>> bits;
  for (const auto& field : model.fields) {
    Require(field.switchNumber >= 1 && field.switchNumber <= 255, "a switch out of range");
    for (const int bit : field.bits) {
      Require(bit >= 1 && bit <= 8, "a bit out of range");
      Require(bits.insert({field.switchNumber, bit}).second, "a bit in two fields");
    }
    for (const auto& value : field.Values()) {
      const auto digits = field.DigitsOf(value);
      Require(digits && digits->size() == field.bits.size() && field.ValueOf(*digits) == value,
              "the value " + value + " of " + field.name + " does not read back");
    }
    if (!field.defaultValue.empty()) {
      Require(field.DigitsOf(field.defaultValue).has_value(), "a default that is no value");
    }
  }
  return 0;
}
