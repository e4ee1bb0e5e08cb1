/* The public header compiled as C99: the types, the constants and the
 * exports are usable from C, and the shared library answers through them. */
#include <prncfg.h>
#include <stddef.h>
#include <stdio.h>

static int32_t on_progress(int32_t percent, void* context) {
  (void)percent;
  (void)context;
  return 0;
}

static PortStatus port_read(uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t timeout) {
  (void)buffer;
  (void)size;
  (void)received;
  (void)timeout;
  return PRNCFG_PORT_FAILURE;
}

static PortStatus port_write(const uint8_t* buffer, uint32_t size, uint32_t* written,
                             uint32_t timeout) {
  (void)buffer;
  (void)size;
  (void)written;
  (void)timeout;
  return PRNCFG_PORT_FAILURE;
}

static PortStatus port_check(void) { return PRNCFG_PORT_OK; }

int main(void) {
  PortInterface port = {0};
  MemorySwitchRecord record = {1, {0}};
  PrinterSetting setting = {0};
  EngineHandle engine;
  int failures = 0;

  if (sizeof(PortInterface) != 34 * sizeof(void*)) failures++;
  if (offsetof(PortInterface, prepareHook) != 33 * sizeof(void*)) failures++;
  if (sizeof(PrinterSetting) != 72 || sizeof(MemorySwitchRecord) != 9) failures++;
  if (Initialize(NULL) != NULL) failures++;

  /* A record whose handle word is 0: the engine exists, the printer is closed. */
  port.read = port_read;
  port.write = port_write;
  port.writeCheck = port_check;
  engine = Initialize(&port);
  if (engine == NULL) return 1;
  if (RegisterCallback(engine, on_progress, &record) != PRNCFG_OK) failures++;
  if (GetMemorySwitchSettings(engine, 1, &record) != PRNCFG_ERR_PORT_CLOSED) failures++;
  setting.selectMask = PRNCFG_SELECT_ALL;
  if (SetPrinterSetting(engine, &setting) != PRNCFG_ERR_PORT_CLOSED) failures++;
  if (UnregisterCallback(engine) != PRNCFG_OK) failures++;
  if (GetPrinterSetting(NULL, &setting) != PRNCFG_ERR_ARGUMENT) failures++;
  Finalize(&engine);
  if (engine != NULL) failures++;

  if (failures != 0) fprintf(stderr, "%d header checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
