// The engine's base layer: whole transmissions with the busy retries, reply
// collection, the preparation command and the progress reports.
#include "engine/base_engine.h"

#include <cstring>
#include <mutex>

#include "commands/printer_control_commands.h"
#include "engine/status_translation.h"
#include "platform/heap_block.h"

namespace prncfg {
namespace {

constexpr uint32_t kReadBlockSize = 128;
// A reply is made of at most this many reads.
constexpr int kMaxReads = 16;
// Busy answers in a row that a transmission accepts; the pauses come before
// the second to the sixth write of the run.
constexpr int kMaxBusyInARow = 6;

}  // namespace

CBaseEngine::~CBaseEngine() { ReleaseResponse(); }

void CBaseEngine::SetProgressCallback(ProgressCallback callback, void* context) noexcept {
  std::lock_guard<platform::Lock> guard(lock);
  progressCallback = callback;
  callbackContext = context;
}

void CBaseEngine::ClearProgressCallback() noexcept {
  std::lock_guard<platform::Lock> guard(lock);
  progressCallback = nullptr;
}

void CBaseEngine::ReportProgress(int32_t percent) noexcept {
  ProgressCallback callback;
  void* context;
  {
    std::lock_guard<platform::Lock> guard(lock);
    callback = progressCallback;
    context = callbackContext;
  }
  if (callback != nullptr) callback(percent, context);
}

ResultCode CBaseEngine::SendAll(uint32_t length, const uint8_t* data,
                                uint32_t* sentCount) noexcept {
  if (data == nullptr || length == 0 || sentCount == nullptr || port == nullptr ||
      port->write == nullptr || port->writeCheck == nullptr) {
    return PRNCFG_ERR_ARGUMENT;
  }
  if (port->handle == 0) return MapPortStatus(PRNCFG_PORT_NOT_OPEN);
  const PortStatus check = port->writeCheck();
  if (check != PRNCFG_PORT_OK) return MapPortStatus(check);

  uint32_t sent = 0;  // bytes accepted before the latest write
  uint32_t last = 0;  // bytes the latest write accepted
  int busy = 0;       // busy answers in a row
  int idle = 0;       // writes in a row that accepted nothing
  PortStatus status = PRNCFG_PORT_OK;
  while (length - sent > last) {
    if (status == PRNCFG_PORT_BUSY) platform::PauseAfterBusy();
    sent += last;
    last = 0;
    if (port->handle == 0) return MapPortStatus(PRNCFG_PORT_NOT_OPEN);

    // Every write offers all bytes not yet accepted.
    const uint32_t remaining = length - sent;
    status = port->write(data + sent, remaining, &last, PRNCFG_TIMEOUT_INFINITE);
    // A port that claims more than it was offered has taken what it was offered.
    if (last > remaining) last = remaining;

    if (status == PRNCFG_PORT_OK) {
      if (last == remaining) break;
      busy = 0;
    } else if (status == PRNCFG_PORT_BUSY) {
      if (++busy >= kMaxBusyInARow) {
        if (last == remaining) break;
        return MapPortStatus(PRNCFG_PORT_BUSY);
      }
    } else {
      return MapPortStatus(status);
    }
    // Only accepted bytes are progress: a port that keeps accepting nothing,
    // whatever it answers, must not hold the caller forever.
    idle = last == 0 ? idle + 1 : 0;
    if (idle >= PRNCFG_MAX_IDLE_WRITES) return PRNCFG_ERR_PRINTER;
  }
  *sentCount = sent + last;
  return PRNCFG_OK;
}

void CBaseEngine::ReleaseResponse() noexcept {
  platform::Release(rxBuffer);
  rxBuffer = nullptr;
  rxLength = 0;
}

bool CBaseEngine::AppendResponse(const uint8_t* bytes, uint32_t count) noexcept {
  auto* grown = static_cast<uint8_t*>(platform::Allocate(rxLength + count));
  if (grown == nullptr) {
    ReleaseResponse();
    return false;
  }
  if (rxLength > 0) std::memcpy(grown, rxBuffer, rxLength);
  std::memcpy(grown + rxLength, bytes, count);
  platform::Release(rxBuffer);
  rxBuffer = grown;
  rxLength += count;
  return true;
}

ResultCode CBaseEngine::ReceiveResponse() noexcept {
  ReleaseResponse();
  if (port == nullptr || port->read == nullptr) return PRNCFG_ERR_ARGUMENT;
  platform::HeapBlock block(kReadBlockSize);
  if (!block) return PRNCFG_ERR_MEMORY;

  for (int reads = 1;; ++reads) {
    uint32_t received = 0;
    if (port->handle == 0) return MapPortStatus(PRNCFG_PORT_NOT_OPEN);
    // A port may report more bytes than it stored; what it did not store must
    // not be stale heap or an earlier read, or the reply would differ from run
    // to run. Cleared, such bytes are NUL.
    std::memset(block.Data(), 0, kReadBlockSize);
    const PortStatus status =
        port->read(block.Data(), kReadBlockSize, &received, PRNCFG_TIMEOUT_INFINITE);
    if (status != PRNCFG_PORT_OK && status != PRNCFG_PORT_NO_DATA) return MapPortStatus(status);
    // Never copy beyond the block, whatever count the port reports.
    if (received > kReadBlockSize) received = kReadBlockSize;

    if (received > 0) {
      if (!AppendResponse(block.Data(), received)) return PRNCFG_ERR_MEMORY;
      // Only the last byte of a read can end the reply.
      if (status == PRNCFG_PORT_OK && block.Data()[received - 1] == 0x00) break;
    } else if (status == PRNCFG_PORT_OK) {
      break;  // the port has nothing more to give
    }
    if (reads >= kMaxReads) break;
    // "Nothing yet" keeps us waiting only while nothing has arrived.
    if (status == PRNCFG_PORT_NO_DATA && rxLength > 0) break;
  }
  return rxLength > 0 ? PRNCFG_OK : PRNCFG_ERR_NO_RESPONSE;
}

ResultCode CBaseEngine::SendPrepareCommand(const COrvPRNCtrl* builder) noexcept {
  if (builder == nullptr) return PRNCFG_ERR_ARGUMENT;
  // The hook runs before anything else can fail.
  if (port != nullptr && port->handle != 0 && port->prepareHook != nullptr) port->prepareHook();

  return SendBuiltCommand(*builder, PRNCTRL_PREPARE, COrvPRNCtrl::kLengthTable);
}

ResultCode CBaseEngine::SendBuiltCommand(const CLumoCmdBase& builder, uint32_t key,
                                         const KeyLengthEntry* table) noexcept {
  const uint32_t commandLength = builder.LookupLength(key, table);
  if (commandLength == 0) return PRNCFG_ERR_NOT_BUILT;
  platform::HeapBlock command(commandLength);
  if (!command) return PRNCFG_ERR_MEMORY;
  uint32_t built = commandLength;
  const BuildStatus status = builder.BuildCommand(key, command.Data(), &built);
  if (status != BUILD_OK) return MapBuildStatus(status);
  uint32_t sent = 0;
  return SendAll(built, command.Data(), &sent);
}

}  // namespace prncfg
