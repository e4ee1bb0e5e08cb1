/* A host built the way MSVC builds one: compiled for the MSVC ABI and linked
 * by lld-link, MSVC's rules and defaults, against prncfg.lib, with no C runtime. */
#include <prncfg.h>

/* The one system function needed, declared here: no Windows SDK is at hand. */
__declspec(dllimport) void __stdcall ExitProcess(unsigned int exitCode);

/* The 32-bit build is compiled with stdcall as its default convention (as
 * MSVC's /Gz does): the header's PRNCFG_CALL must still make every export and
 * every function handed to the library cdecl, or this program does not link
 * or corrupts its stack. The port answers every switch request at once. */
static int prepareHooks = 0;

/* Every switch reads as bits 8 and 1 on: 37 21, the digits of bits 8 to 1, NUL. */
static const uint8_t kSwitchState[] = {0x37, 0x21, 0x31, 0x30, 0x30, 0x30,
                                       0x30, 0x30, 0x30, 0x31, 0x00};

static PortStatus PRNCFG_CALL PortRead(uint8_t* buffer, uint32_t size, uint32_t* received,
                                       uint32_t timeout) {
  uint32_t i;
  (void)timeout;
  if (size < sizeof kSwitchState) return PRNCFG_PORT_IO_ERROR;
  for (i = 0; i < sizeof kSwitchState; ++i) buffer[i] = kSwitchState[i];
  *received = sizeof kSwitchState;
  return PRNCFG_PORT_OK;
}

static PortStatus PRNCFG_CALL PortWrite(const uint8_t* buffer, uint32_t size, uint32_t* written,
                                        uint32_t timeout) {
  (void)buffer, (void)timeout;
  *written = size;
  return PRNCFG_PORT_OK;
}

static PortStatus PRNCFG_CALL PortWriteCheck(void) { return PRNCFG_PORT_OK; }

static PortStatus PRNCFG_CALL PortPrepareHook(void) {
  prepareHooks++;
  return PRNCFG_PORT_OK;
}

static int32_t PRNCFG_CALL OnProgress(int32_t percent, void* context) {
  int32_t* last = (int32_t*)context;
  last[0]++;
  last[1] = percent;
  return 0;
}

static int BitsAreEightAndOne(const MemorySwitchRecord* record) {
  int bit;
  for (bit = 1; bit <= 8; ++bit) {
    if (record->bits[bit - 1] != (bit == 1 || bit == 8 ? 1 : 0)) return 0;
  }
  return 1;
}

/* Static, so that no memset is needed to clear them. */
static PortInterface port;
static MemorySwitchRecord records[2];

/* Each failed check sets its own bit of the exit code. */
void __cdecl Start(void) {
  unsigned int failed = 0;
  int32_t progress[2] = {0, -1}; /* reports, last percentage */
  EngineHandle engine;

  port.handle = 1;
  port.read = PortRead;
  port.write = PortWrite;
  port.writeCheck = PortWriteCheck;
  port.prepareHook = PortPrepareHook;
  records[0].number = 1;
  records[1].number = 8;

  if (Initialize(NULL) != NULL) failed |= 1u << 0;
  engine = Initialize(&port);
  if (engine == NULL) ExitProcess(1u << 1);
  if (RegisterCallback(engine, OnProgress, progress) != PRNCFG_OK) failed |= 1u << 2;
  if (GetMemorySwitchSettings(engine, 2, records) != PRNCFG_OK) failed |= 1u << 3;
  if (!BitsAreEightAndOne(&records[0]) || !BitsAreEightAndOne(&records[1])) failed |= 1u << 4;
  if (records[0].number != 1 || records[1].number != 8) failed |= 1u << 5;
  if (progress[0] != 4 || progress[1] != 100 || prepareHooks != 1) failed |= 1u << 6;
  if (GetMemorySwitchSettings(engine, 0, records) != PRNCFG_ERR_PARAMETER) failed |= 1u << 7;
  if (UnregisterCallback(engine) != PRNCFG_OK) failed |= 1u << 8;
  if (GetPrinterSetting(NULL, NULL) != PRNCFG_ERR_ARGUMENT) failed |= 1u << 9;
  Finalize(&engine);
  if (engine != NULL) failed |= 1u << 10;
  ExitProcess(failed);
}
