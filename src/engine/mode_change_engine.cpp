#include "engine/mode_change_engine.h"

#include "api/result_codes.h"
#include "commands/orv_custum_value.h"
#include "platform/heap_block.h"

namespace prncfg {

ResultCode CModeChangeEngine::SendCustomValueCommand(const COrvCustumValue* builder,
                                                     uint32_t key) noexcept {
  if (builder == nullptr) return PRNCFG_ERR_ARGUMENT;
  const uint32_t commandLength = builder->LookupLength(key, COrvCustumValue::kLengthTable);
  if (commandLength == 0) return PRNCFG_ERR_NOT_BUILT;
  platform::HeapBlock command(commandLength);
  if (!command) return PRNCFG_ERR_MEMORY;
  uint32_t built = commandLength;
  const BuildStatus status = builder->BuildCommand(key, command.data(), &built);
  if (status != BUILD_OK) return MapBuildStatus(status);
  uint32_t sent = 0;
  return SendAll(built, command.data(), &sent);
}

ResultCode CModeChangeEngine::EnterUserSettingMode(const COrvCustumValue* builder) noexcept {
  if (builder == nullptr) return PRNCFG_ERR_ARGUMENT;
  ResultCode result = SendCustomValueCommand(builder, CUSTOM_ENTER_USER_SETTING);
  if (result != PRNCFG_OK) return result;
  result = ReceiveResponse();
  if (result != PRNCFG_OK) return result;
  if (response() == nullptr) return PRNCFG_ERR_PRINTER;
  const bool acknowledged =
      IsModeEnteredResponse(response(), static_cast<int32_t>(responseLength()));
  return acknowledged ? PRNCFG_OK : PRNCFG_ERR_PRINTER;
}

ResultCode CModeChangeEngine::ExitUserSettingMode(const COrvCustumValue* builder) noexcept {
  if (builder == nullptr) return PRNCFG_ERR_ARGUMENT;
  return SendCustomValueCommand(builder, CUSTOM_EXIT_USER_SETTING);
}

}  // namespace prncfg
