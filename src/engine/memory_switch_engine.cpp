// Reading memory switches one request at a time and writing them in one set
// command inside user setting mode.
#include "engine/memory_switch_engine.h"

#include <cstddef>

#include "commands/memory_switch_builder.h"
#include "commands/memory_switch_codec.h"
#include "commands/printer_control_commands.h"
#include "commands/user_setting_commands.h"
#include "engine/status_translation.h"
#include "platform/heap_block.h"

namespace prncfg {
namespace {

// (100 * done) / count, truncated; 64-bit so that no count can wrap it.
int32_t Percent(int32_t done, int32_t count) {
  return static_cast<int32_t>(int64_t{100} * done / count);
}

}  // namespace

ResultCode CMemorySwitchEngine::ReadMemorySwitches(int32_t count,
                                                   MemorySwitchRecord* records) noexcept {
  if (count <= 0 || records == nullptr) return PRNCFG_ERR_PARAMETER;
  const uint32_t requestLength = SwitchCommandLength(MSW_TRANSMIT);
  // The fixed table always gives a length; without one the buffer could not
  // be sized, so the operation would stop here rather than build into nothing.
  if (requestLength == 0) return PRNCFG_ERR_NO_SWITCH_LENGTH;
  platform::HeapBlock request(requestLength);
  if (!request) return PRNCFG_ERR_MEMORY;

  const COrvPRNCtrl printerControl;
  ResultCode result = SendPrepareCommand(&printerControl);
  if (result != PRNCFG_OK) return result;
  ReportProgress(0);

  for (int32_t i = 0; i < count; ++i) {
    MemorySwitchRecord& record = records[i];
    uint32_t built = requestLength;
    BuildStatus status = BuildReadSwitchCommand(record.number, request.Data(), &built);
    if (status != BUILD_OK) return MapBuildStatus(status);
    uint32_t sent = 0;
    result = SendAll(built, request.Data(), &sent);
    if (result != PRNCFG_OK) return result;
    result = ReceiveResponse();
    if (result != PRNCFG_OK) return result;
    // A successful reception always holds bytes; a reply that is missing all
    // the same is a command not made rather than a parse of nothing.
    if (Response() == nullptr) return MapBuildStatus(BUILD_BAD_ARGUMENT);

    MemorySwitchRecord scratch{};
    status = ParseSwitchResponse(Response(), static_cast<int32_t>(ResponseLength()), &scratch);
    if (status != BUILD_OK) return MapBuildStatus(status);
    DecodeSwitchBits(scratch, record);
    // The record just stored is not yet counted, so the first report is 0.
    ReportProgress(Percent(i, count));
  }
  request.Reset();
  ReportProgress(100);
  return PRNCFG_OK;
}

ResultCode CMemorySwitchEngine::WriteMemorySwitches(int32_t count,
                                                    const MemorySwitchRecord* records,
                                                    uint8_t skipEnter, uint8_t skipExit) noexcept {
  if (count <= 0 || records == nullptr) return PRNCFG_ERR_PARAMETER;
  const uint32_t headerLength = SwitchCommandLength(MSW_SET_HEADER);
  if (headerLength == 0) return PRNCFG_ERR_NO_SWITCH_LENGTH;
  // The caller's array may be shorter than a count no set command can carry,
  // so such a count is refused before anything is obtained or any record is
  // read. The reports are those of a set command that could not be built.
  if (count > PRNCFG_MAX_SET_RECORDS) {
    ReportProgress(0);
    ReportProgress(20);
    return PRNCFG_ERR_TOO_MANY_RECORDS;
  }
  // At most 6 + 9 * 7281 = 65535 bytes from here on.
  const uint32_t commandSize =
      headerLength + uint32_t{sizeof(MemorySwitchRecord)} * static_cast<uint32_t>(count);
  platform::HeapBlock command(commandSize);
  if (!command) return PRNCFG_ERR_MEMORY;
  ReportProgress(0);

  // The encoded list takes its storage once, for every record.
  platform::HeapBlock listStorage(commandSize - headerLength);
  if (!listStorage) return PRNCFG_ERR_MEMORY;
  auto* list = reinterpret_cast<MemorySwitchRecord*>(listStorage.Data());
  for (int32_t i = 0; i < count; ++i) {
    list[i].number = records[i].number;
    EncodeSwitchBits(records[i], list[i]);
  }
  ReportProgress(20);

  uint32_t built = commandSize;
  const SwitchList encoded{list, static_cast<std::size_t>(count)};
  const BuildStatus status = BuildWriteSwitchesCommand(encoded, command.Data(), &built);
  if (status != BUILD_OK) return MapBuildStatus(status);

  const COrvPRNCtrl printerControl;
  ResultCode result = SendPrepareCommand(&printerControl);
  if (result != PRNCFG_OK) return result;
  ReportProgress(40);

  const COrvCustumValue modeCommands;
  if (skipEnter == 0) {
    result = EnterUserSettingMode(&modeCommands);
    if (result != PRNCFG_OK) return result;
  }
  ReportProgress(60);

  uint32_t sent = 0;
  result = SendAll(built, command.Data(), &sent);
  command.Reset();
  if (result != PRNCFG_OK) return result;
  ReportProgress(80);

  if (skipExit == 0) {
    result = ExitUserSettingMode(&modeCommands);
    if (result != PRNCFG_OK) return result;
  }
  ReportProgress(100);
  return PRNCFG_OK;
}

}  // namespace prncfg
