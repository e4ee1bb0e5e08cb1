/* The public headers compiled as strict C99: the types, constants, tables
 * and exports are usable from C, and the shared library answers through them. */
#include <prncfg.h>
#include <prncfg_options.h>
#include <prncfg_results.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* The earlier status names stay usable and mean the same. */
PRNCFG_STATIC_ASSERT(PRNCFG_PORT_FAILURE == PRNCFG_PORT_IO_ERROR, alias_failure);
PRNCFG_STATIC_ASSERT(PRNCFG_PORT_FAILURE_2 == PRNCFG_PORT_DISCONNECTED, alias_failure_2);
PRNCFG_STATIC_ASSERT(PRNCFG_PORT_REFUSED == PRNCFG_PORT_REFUSED_FIRST, alias_refused);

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
  return PRNCFG_PORT_IO_ERROR;
}

static PortStatus port_write(const uint8_t* buffer, uint32_t size, uint32_t* written,
                             uint32_t timeout) {
  (void)buffer;
  (void)size;
  (void)written;
  (void)timeout;
  return PRNCFG_PORT_IO_ERROR;
}

static PortStatus port_check(void) { return PRNCFG_PORT_OK; }

int main(void) {
  PortInterface port = {0};
  MemorySwitchRecord record = {1, {0}};
  PrinterSetting setting = {0};
  EngineHandle engine;
  int failures = 0;

  size_t i;

  if (Initialize(NULL) != NULL) failures++;

  /* The option table reaches the record's members from C. */
  for (i = 0; i < PRNCFG_OPTION_COUNT; ++i) PrncfgSetOptionValue(&setting, &kPrncfgOptions[i], 1);
  if (setting.switch5Bit3 != 1 || setting.switch8Bit6Inverted != 1 || setting.selectMask != 0) {
    failures++;
  }
  if (PrncfgOptionValue(&setting, &kPrncfgOptions[0]) != setting.switch1Bit1) failures++;
  memset(&setting, 0, sizeof setting);

  /* The result texts, and an earlier status name that still means the same. */
  if (strcmp(PrncfgDescribeResult(PRNCFG_ERR_NO_RESPONSE).name, "PRNCFG_ERR_NO_RESPONSE") != 0) {
    failures++;
  }
  if (PrncfgDescribeResult(12345).cause != PRNCFG_CAUSE_UNKNOWN) failures++;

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
