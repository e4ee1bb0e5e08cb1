// The engine's base layer: the host's port record, the progress callback
// and the most recent printer reply, and the operations that carry every byte
// between the library and the printer.
#pragma once

#include <prncfg.h>

#include <cstdint>

#include "platform/platform.h"

namespace prncfg {

class CLumoCmdBase;
class COrvPRNCtrl;
struct KeyLengthEntry;

class CBaseEngine {
 public:
  explicit CBaseEngine(const PortInterface* port) noexcept : port(port) {}
  virtual ~CBaseEngine();

  CBaseEngine(const CBaseEngine&) = delete;
  CBaseEngine& operator=(const CBaseEngine&) = delete;

  // Stores callback and context together; a later call replaces both.
  void SetProgressCallback(ProgressCallback callback, void* context) noexcept;
  // Clears the callback; the context keeps its value but is not used.
  void ClearProgressCallback() noexcept;

  // Transmits `length` bytes whole. While the port answers busy the rest is
  // offered again after a pause, at most six busy answers in a row; a run of
  // PRNCFG_MAX_IDLE_WRITES writes that accept nothing also ends it (-50).
  // On success `*sentCount` holds the bytes the port accepted.
  ResultCode SendAll(uint32_t length, const uint8_t* data, uint32_t* sentCount) noexcept;

  // Collects one reply into the response buffer, replacing the previous one:
  // at most 16 reads of 128 bytes, ending at a read whose last byte is NUL.
  ResultCode ReceiveResponse() noexcept;

  // Calls the port's prepareHook, then sends PRNCTRL_PREPARE built by
  // `builder`.
  ResultCode SendPrepareCommand(const COrvPRNCtrl* builder) noexcept;

  // The most recent reply, NUL included; null and 0 when none is held.
  const uint8_t* Response() const noexcept { return rxBuffer; }
  uint32_t ResponseLength() const noexcept { return rxLength; }

 protected:
  // Builds `key`'s command with `builder` in a buffer of the length `table`
  // gives for it and sends it whole: -9997 when the table has no length for
  // the key, -45 without the buffer, the builder's translated status when it
  // fails, else the result of SendAll. No reply is read.
  ResultCode SendBuiltCommand(const CLumoCmdBase& builder, uint32_t key,
                              const KeyLengthEntry* table) noexcept;

  // Calls the registered callback, if any, with `percent`. Callback and
  // context are read together under the lock, and the call is made after the
  // lock is released, so a registration from another thread is never seen
  // half done and the callback may itself register or unregister.
  void ReportProgress(int32_t percent) noexcept;

 private:
  void ReleaseResponse() noexcept;
  bool AppendResponse(const uint8_t* bytes, uint32_t count) noexcept;

  const PortInterface* const port;
  platform::Lock lock;
  ProgressCallback progressCallback = nullptr;
  void* callbackContext = nullptr;
  uint8_t* rxBuffer = nullptr;
  uint32_t rxLength = 0;
};

}  // namespace prncfg
