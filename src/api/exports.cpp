// The eight exported functions. Each checks the engine handle and hands over
// to one engine operation; none lets an exception out (every operation is
// noexcept).
#include <prncfg.h>

#include <new>

#include "engine/printer_control_setting_engine.h"
#include "platform/platform.h"

namespace {

using prncfg::CBaseEngine;
using prncfg::CPrinterControlSettingEngine;

CPrinterControlSettingEngine* EngineOf(EngineHandle handle) {
  return reinterpret_cast<CPrinterControlSettingEngine*>(handle);
}

}  // namespace

extern "C" {

PRNCFG_API EngineHandle Initialize(PortInterface* port) {
  if (port == nullptr) return nullptr;
  void* memory = prncfg::platform::Allocate(sizeof(CPrinterControlSettingEngine));
  if (memory == nullptr) return nullptr;
  auto* engine = new (memory) CPrinterControlSettingEngine(port);
  return reinterpret_cast<EngineHandle>(engine);
}

PRNCFG_API void Finalize(EngineHandle* engine) {
  if (engine == nullptr || *engine == nullptr) return;
  CPrinterControlSettingEngine* derived = EngineOf(*engine);
  // Destroyed through the base layer's virtual destructor, as any layer would be.
  CBaseEngine* base = derived;
  base->~CBaseEngine();
  prncfg::platform::Release(derived);
  *engine = nullptr;
}

PRNCFG_API int32_t RegisterCallback(EngineHandle engine, ProgressCallback callback, void* context) {
  if (engine == nullptr || callback == nullptr || context == nullptr) return PRNCFG_ERR_ARGUMENT;
  EngineOf(engine)->SetProgressCallback(callback, context);
  return PRNCFG_OK;
}

PRNCFG_API int32_t UnregisterCallback(EngineHandle engine) {
  if (engine == nullptr) return PRNCFG_ERR_ARGUMENT;
  EngineOf(engine)->ClearProgressCallback();
  return PRNCFG_OK;
}

PRNCFG_API int32_t GetMemorySwitchSettings(EngineHandle engine, int32_t count,
                                           MemorySwitchRecord* records) {
  if (engine == nullptr) return PRNCFG_ERR_ARGUMENT;
  return EngineOf(engine)->ReadMemorySwitches(count, records);
}

PRNCFG_API int32_t SetMemorySwitchSettings(EngineHandle engine, int32_t count,
                                           MemorySwitchRecord* records) {
  if (engine == nullptr) return PRNCFG_ERR_ARGUMENT;
  // This export always brackets the set command with user setting mode.
  return EngineOf(engine)->WriteMemorySwitches(count, records, 0, 0);
}

PRNCFG_API int32_t GetPrinterSetting(EngineHandle engine, PrinterSetting* setting) {
  if (engine == nullptr) return PRNCFG_ERR_ARGUMENT;
  return EngineOf(engine)->ReadPrinterSetting(setting);
}

PRNCFG_API int32_t SetPrinterSetting(EngineHandle engine, PrinterSetting* setting) {
  if (engine == nullptr) return PRNCFG_ERR_ARGUMENT;
  return EngineOf(engine)->WritePrinterSetting(setting);
}

}  // extern "C"
