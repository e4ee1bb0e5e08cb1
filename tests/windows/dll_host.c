/* A plain C Windows host of prncfg.dll over a small printer in the same
 * process: reads, writes and reads back switches through the DLL. */
#include <prncfg.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

/* Built three ways: linked against libprncfg.dll.a, linked against the MSVC
 * import library prncfg.lib, and (PRNCFG_HOST_LOADS_DLL) with no import
 * library at all, finding each function with GetProcAddress by name. */

static int failures = 0;

#define CHECK(condition) Check((condition) != 0, #condition, __LINE__)

static void Check(int holds, const char* what, int line) {
  if (holds) return;
  fprintf(stderr, "dll_host.c:%d: failed: %s\n", line, what);
  failures++;
}

/* ------------------------------------------------------------------------ */
/* The library's eight functions                                             */
/* ------------------------------------------------------------------------ */

typedef EngineHandle(PRNCFG_CALL* InitializeFunction)(PortInterface* port);
typedef void(PRNCFG_CALL* FinalizeFunction)(EngineHandle* engine);
typedef int32_t(PRNCFG_CALL* RegisterFunction)(EngineHandle engine, ProgressCallback callback,
                                               void* context);
typedef int32_t(PRNCFG_CALL* UnregisterFunction)(EngineHandle engine);
typedef int32_t(PRNCFG_CALL* SwitchesFunction)(EngineHandle engine, int32_t count,
                                               MemorySwitchRecord* records);
typedef int32_t(PRNCFG_CALL* SettingFunction)(EngineHandle engine, PrinterSetting* setting);

typedef struct Library {
  InitializeFunction initialize;
  FinalizeFunction finalize;
  RegisterFunction registerCallback;
  UnregisterFunction unregisterCallback;
  SwitchesFunction getMemorySwitchSettings;
  SwitchesFunction setMemorySwitchSettings;
  SettingFunction getPrinterSetting;
  SettingFunction setPrinterSetting;
} Library;

#if defined(PRNCFG_HOST_LOADS_DLL)

/* FARPROC goes through void (*)(void), the one function type that any
 * function pointer may be cast to without a warning. */
typedef void (*AnyFunction)(void);

static AnyFunction Find(HMODULE dll, const char* name) {
  AnyFunction function = (AnyFunction)GetProcAddress(dll, name);
  if (function == NULL) fprintf(stderr, "prncfg.dll exports no %s\n", name);
  return function;
}

static int OpenLibrary(Library* library) {
  HMODULE dll = LoadLibraryA("prncfg.dll");
  if (dll == NULL) {
    fprintf(stderr, "LoadLibrary(prncfg.dll) failed: error %lu\n", GetLastError());
    return 0;
  }
  library->initialize = (InitializeFunction)Find(dll, "Initialize");
  library->finalize = (FinalizeFunction)Find(dll, "Finalize");
  library->registerCallback = (RegisterFunction)Find(dll, "RegisterCallback");
  library->unregisterCallback = (UnregisterFunction)Find(dll, "UnregisterCallback");
  library->getMemorySwitchSettings = (SwitchesFunction)Find(dll, "GetMemorySwitchSettings");
  library->setMemorySwitchSettings = (SwitchesFunction)Find(dll, "SetMemorySwitchSettings");
  library->getPrinterSetting = (SettingFunction)Find(dll, "GetPrinterSetting");
  library->setPrinterSetting = (SettingFunction)Find(dll, "SetPrinterSetting");
  return library->initialize != NULL && library->finalize != NULL &&
         library->registerCallback != NULL && library->unregisterCallback != NULL &&
         library->getMemorySwitchSettings != NULL && library->setMemorySwitchSettings != NULL &&
         library->getPrinterSetting != NULL && library->setPrinterSetting != NULL;
}

#else

/* The compiler checks here that the declarations match the pointer types. */
static int OpenLibrary(Library* library) {
  library->initialize = Initialize;
  library->finalize = Finalize;
  library->registerCallback = RegisterCallback;
  library->unregisterCallback = UnregisterCallback;
  library->getMemorySwitchSettings = GetMemorySwitchSettings;
  library->setMemorySwitchSettings = SetMemorySwitchSettings;
  library->getPrinterSetting = GetPrinterSetting;
  library->setPrinterSetting = SetPrinterSetting;
  return 1;
}

#endif

/* ------------------------------------------------------------------------ */
/* The printer                                                               */
/* ------------------------------------------------------------------------ */

/* The port functions take no context, so the printer is this program's one
 * piece of state. It reads the commands it is sent, answers the enter command
 * with 37 20 00 and a switch request with 37 21 d8..d1 00, and applies set
 * commands while in user setting mode. */
static struct Printer {
  uint8_t switches[256]; /* bits 8..1 of each switch, bit 1 the lowest */
  int userMode;
  uint8_t input[1024]; /* bytes received and not yet understood */
  size_t inputLength;
  uint8_t reply[256]; /* bytes waiting to be read */
  size_t replyLength;
  char log[64]; /* one letter per command: P prepare, E enter, R read, S set, X exit, ? other */
  uint8_t lastSet[128];
  size_t lastSetLength;
  int busyWrites; /* writes still to be answered busy, each taking a few bytes */
  int prepareHooks;
} printer;

static const uint8_t kPrepare[] = {0x1B, 0x53, 0x1D, 0x54, 0x00, 0x1B,
                                   0x61, 0x00, 0x1B, 0x21, 0x00};

static void Log(char letter) {
  size_t length = strlen(printer.log);
  if (length + 1 < sizeof printer.log) printer.log[length] = letter;
}

static void Reply(const uint8_t* bytes, size_t count) {
  if (printer.replyLength + count > sizeof printer.reply) return;
  memcpy(printer.reply + printer.replyLength, bytes, count);
  printer.replyLength += count;
}

static void Consume(size_t count) {
  memmove(printer.input, printer.input + count, printer.inputLength - count);
  printer.inputLength -= count;
}

/* Carries out one whole command from the front of the input; 0 while the
 * input holds only the start of one. */
static int ParseOne(void) {
  const uint8_t* in = printer.input;
  const size_t available = printer.inputLength;
  size_t count, group;
  if (in[0] == kPrepare[0]) {
    if (available < sizeof kPrepare) return 0;
    if (memcmp(in, kPrepare, sizeof kPrepare) == 0) {
      Log('P');
      Consume(sizeof kPrepare);
      return 1;
    }
  }
  if (in[0] != 0x1D || (available > 1 && in[1] != 0x28) || (available > 2 && in[2] != 0x45)) {
    Log('?');
    Consume(1);
    return 1;
  }
  if (available < 5) return 0;
  count = (size_t)in[3] | ((size_t)in[4] << 8);
  if (available < 5 + count) return 0;
  switch (count > 0 ? in[5] : 0) {
    case 0x01: {
      static const uint8_t kAck[] = {0x37, 0x20, 0x00};
      Log('E');
      printer.userMode = 1;
      Reply(kAck, sizeof kAck);
      break;
    }
    case 0x02:
      Log('X');
      printer.userMode = 0;
      break;
    case 0x04: {
      uint8_t state[11] = {0x37, 0x21};
      int bit;
      Log('R');
      for (bit = 8; bit >= 1; --bit) {
        state[2 + (8 - bit)] = (printer.switches[in[6]] >> (bit - 1)) & 1 ? 0x31 : 0x30;
      }
      state[10] = 0x00;
      Reply(state, sizeof state);
      break;
    }
    case 0x03:
      Log('S');
      if (5 + count <= sizeof printer.lastSet) {
        memcpy(printer.lastSet, in, 5 + count);
        printer.lastSetLength = 5 + count;
      }
      for (group = 6; printer.userMode && group + 9 <= 5 + count; group += 9) {
        uint8_t* value = &printer.switches[in[group]];
        int bit;
        for (bit = 8; bit >= 1; --bit) {
          const uint8_t digit = in[group + 1 + (8 - bit)];
          const uint8_t mask = (uint8_t)(1u << (bit - 1));
          if (digit == 0x30) *value = (uint8_t)(*value & ~mask);
          if (digit == 0x31) *value = (uint8_t)(*value | mask);
        }
      }
      break;
    default:
      Log('?');
  }
  Consume(5 + count);
  return 1;
}

static PortStatus PRNCFG_CALL PortWrite(const uint8_t* buffer, uint32_t size, uint32_t* written,
                                        uint32_t timeout) {
  uint32_t taken = size;
  PortStatus status = PRNCFG_PORT_OK;
  (void)timeout;
  if (printer.busyWrites > 0) {
    printer.busyWrites--;
    taken = size < 3 ? size : 3;
    status = PRNCFG_PORT_BUSY;
  }
  if (printer.inputLength + taken > sizeof printer.input) return PRNCFG_PORT_IO_ERROR;
  memcpy(printer.input + printer.inputLength, buffer, taken);
  printer.inputLength += taken;
  while (printer.inputLength > 0 && ParseOne()) {
  }
  *written = taken;
  return status;
}

static PortStatus PRNCFG_CALL PortRead(uint8_t* buffer, uint32_t size, uint32_t* received,
                                       uint32_t timeout) {
  uint32_t count = printer.replyLength < size ? (uint32_t)printer.replyLength : size;
  (void)timeout;
  if (count == 0) return PRNCFG_PORT_NO_DATA;
  memcpy(buffer, printer.reply, count);
  memmove(printer.reply, printer.reply + count, printer.replyLength - count);
  printer.replyLength -= count;
  *received = count;
  return PRNCFG_PORT_OK;
}

static PortStatus PRNCFG_CALL PortWriteCheck(void) { return PRNCFG_PORT_OK; }

static PortStatus PRNCFG_CALL PortPrepareHook(void) {
  printer.prepareHooks++;
  return PRNCFG_PORT_OK;
}

static void ClearLog(void) {
  memset(printer.log, 0, sizeof printer.log);
  printer.prepareHooks = 0;
}

/* ------------------------------------------------------------------------ */
/* The port record, laid out by byte offset                                  */
/* ------------------------------------------------------------------------ */

/* Byte offsets of the words the library reads, in the 32-bit layout; a
 * 64-bit host's words are twice as wide. Filling the record by these numbers
 * rather than by member shows that the DLL reads the same bytes. */
enum { kHandleAt = 0, kReadAt = 36, kWriteAt = 40, kWriteCheckAt = 52, kPrepareHookAt = 132 };
enum { kPortSize32 = 136 };

static void Put(PortInterface* port, size_t offset32, const void* value, size_t size) {
  memcpy((unsigned char*)port + offset32 * (sizeof(void*) / 4), value, size);
}

static void SetHandleWord(PortInterface* port, uintptr_t handle) {
  Put(port, kHandleAt, &handle, sizeof handle);
}

static void BuildPort(PortInterface* port) {
  const PortReadFunction read = PortRead;
  const PortWriteFunction write = PortWrite;
  const PortWriteCheckFunction writeCheck = PortWriteCheck;
  const PortPrepareHookFunction prepareHook = PortPrepareHook;
  memset(port, 0, sizeof *port);
  SetHandleWord(port, 1);
  Put(port, kReadAt, &read, sizeof read);
  Put(port, kWriteAt, &write, sizeof write);
  Put(port, kWriteCheckAt, &writeCheck, sizeof writeCheck);
  Put(port, kPrepareHookAt, &prepareHook, sizeof prepareHook);
}

static void CheckLayout(void) {
  const size_t scale = sizeof(void*) / 4;
  CHECK(sizeof(PortInterface) == kPortSize32 * scale);
  CHECK(offsetof(PortInterface, handle) == kHandleAt * scale);
  CHECK(offsetof(PortInterface, read) == kReadAt * scale);
  CHECK(offsetof(PortInterface, write) == kWriteAt * scale);
  CHECK(offsetof(PortInterface, writeCheck) == kWriteCheckAt * scale);
  CHECK(offsetof(PortInterface, prepareHook) == kPrepareHookAt * scale);
  CHECK(sizeof(MemorySwitchRecord) == 9);
  CHECK(sizeof(PrinterSetting) == 72);
  CHECK(offsetof(PrinterSetting, selectMask) == 40);
  CHECK(offsetof(PrinterSetting, switch8Bit6Inverted) == 68);
}

/* ------------------------------------------------------------------------ */
/* Progress                                                                  */
/* ------------------------------------------------------------------------ */

typedef struct Progress {
  int32_t reports[32];
  int count;
} Progress;

static int32_t PRNCFG_CALL OnProgress(int32_t percent, void* context) {
  Progress* progress = (Progress*)context;
  if (progress->count < 32) progress->reports[progress->count] = percent;
  progress->count++;
  return 0;
}

static int ProgressIs(const Progress* progress, const int32_t* expected, int count) {
  return progress->count == count &&
         memcmp(progress->reports, expected, (size_t)count * sizeof *expected) == 0;
}

/* ------------------------------------------------------------------------ */
/* The DLL's version resource                                                */
/* ------------------------------------------------------------------------ */

static void CheckVersion(void) {
  char path[MAX_PATH];
  DWORD ignored = 0, size;
  static unsigned char data[8192];
  VS_FIXEDFILEINFO* fixed = NULL;
  char* text = NULL;
  UINT length = 0;
  HMODULE dll = GetModuleHandleA("prncfg.dll");
  CHECK(dll != NULL);
  if (dll == NULL || GetModuleFileNameA(dll, path, sizeof path) == 0) return;
  size = GetFileVersionInfoSizeA(path, &ignored);
  CHECK(size > 0 && size <= sizeof data);
  if (size == 0 || size > sizeof data || !GetFileVersionInfoA(path, 0, size, data)) return;
  CHECK(VerQueryValueA(data, "\\", (void**)&fixed, &length) && length >= sizeof *fixed);
  if (fixed != NULL) {
    CHECK(HIWORD(fixed->dwFileVersionMS) == PRNCFG_EXPECTED_MAJOR);
    CHECK(LOWORD(fixed->dwFileVersionMS) == PRNCFG_EXPECTED_MINOR);
    CHECK(HIWORD(fixed->dwFileVersionLS) == PRNCFG_EXPECTED_PATCH);
    CHECK((fixed->dwFileType) == VFT_DLL);
  }
  CHECK(VerQueryValueA(data, "\\StringFileInfo\\040904B0\\ProductVersion", (void**)&text, &length));
  CHECK(text != NULL && strcmp(text, PRNCFG_EXPECTED_VERSION) == 0);
}

/* ------------------------------------------------------------------------ */
/* Reading and writing through the DLL                                       */
/* ------------------------------------------------------------------------ */

static int BitsAre(const MemorySwitchRecord* record, uint8_t value) {
  int bit;
  for (bit = 1; bit <= 8; ++bit) {
    if (record->bits[bit - 1] != ((value >> (bit - 1)) & 1)) return 0;
  }
  return 1;
}

static double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

static void ReadWriteReadBack(const Library* dll, EngineHandle engine, Progress* progress) {
  MemorySwitchRecord read[3] = {{1, {0}}, {5, {0}}, {8, {0}}};
  /* Switch 5: bits 1 and 2 set to 0 and 1, bit 5 given 9 (sent as 0), bit 8
   * set to 1, the others kept (2). Switch 8: every bit set to 1. */
  MemorySwitchRecord write[2] = {{5, {0, 1, 2, 2, 9, 2, 2, 1}}, {8, {1, 1, 1, 1, 1, 1, 1, 1}}};
  MemorySwitchRecord writeCopy[2];
  MemorySwitchRecord readBack[2] = {{5, {0}}, {8, {0}}};
  static const uint8_t kSetCommand[] = {
      0x1D, 0x28, 0x45, 0x13, 0x00, 0x03,                   /* GS ( E, 19 bytes, set */
      0x05, 0x31, 0x32, 0x32, 0x30, 0x32, 0x32, 0x31, 0x30, /* switch 5, bit 8 first */
      0x08, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31};
  static const int32_t kReadProgress[] = {0, 0, 33, 66, 100};
  static const int32_t kWriteProgress[] = {0, 20, 40, 60, 80, 100};
  static const int32_t kReadBackProgress[] = {0, 0, 50, 100};
  LARGE_INTEGER start, end;

  printer.switches[1] = 0x81;
  printer.switches[5] = 0xA5; /* 1010 0101 */
  printer.switches[8] = 0x3C;

  ClearLog();
  progress->count = 0;
  CHECK(dll->getMemorySwitchSettings(engine, 3, read) == PRNCFG_OK);
  CHECK(strcmp(printer.log, "PRRR") == 0);
  CHECK(printer.prepareHooks == 1);
  CHECK(read[0].number == 1 && BitsAre(&read[0], 0x81));
  CHECK(read[1].number == 5 && BitsAre(&read[1], 0xA5));
  CHECK(read[2].number == 8 && BitsAre(&read[2], 0x3C));
  CHECK(ProgressIs(progress, kReadProgress, 5));

  /* The first write is answered busy after three bytes: the DLL pauses and
   * offers the rest again. */
  ClearLog();
  progress->count = 0;
  printer.busyWrites = 1;
  memcpy(writeCopy, write, sizeof write);
  QueryPerformanceCounter(&start);
  CHECK(dll->setMemorySwitchSettings(engine, 2, write) == PRNCFG_OK);
  QueryPerformanceCounter(&end);
  CHECK(strcmp(printer.log, "PESX") == 0);
  CHECK(printer.busyWrites == 0);
  CHECK(Milliseconds(start, end) >= 450.0);
  CHECK(!printer.userMode);
  CHECK(printer.lastSetLength == sizeof kSetCommand &&
        memcmp(printer.lastSet, kSetCommand, sizeof kSetCommand) == 0);
  CHECK(memcmp(write, writeCopy, sizeof write) == 0);
  CHECK(ProgressIs(progress, kWriteProgress, 6));
  CHECK(printer.switches[5] == 0xA6); /* 1010 0110 */
  CHECK(printer.switches[8] == 0xFF);
  CHECK(printer.switches[1] == 0x81);

  ClearLog();
  progress->count = 0;
  CHECK(dll->getMemorySwitchSettings(engine, 2, readBack) == PRNCFG_OK);
  CHECK(strcmp(printer.log, "PRR") == 0);
  CHECK(BitsAre(&readBack[0], 0xA6));
  CHECK(BitsAre(&readBack[1], 0xFF));
  CHECK(ProgressIs(progress, kReadBackProgress, 4));
}

static void PrinterSettings(const Library* dll, EngineHandle engine) {
  PrinterSetting setting;
  memset(&setting, 0, sizeof setting);
  printer.switches[1] = 0x81;
  printer.switches[5] = 0xA6; /* bit 3 on */
  printer.switches[8] = 0xFF; /* bit 8 on, so switch8Bit8Inverted is off */
  setting.switch8Bit8Inverted = 7;
  setting.selectMask = PRNCFG_SELECT_SWITCH5_BIT3 | PRNCFG_SELECT_SWITCH8_BIT8_INVERTED;
  CHECK(dll->getPrinterSetting(engine, &setting) == PRNCFG_OK);
  CHECK(setting.switch5Bit3 == 1);
  CHECK(setting.switch8Bit8Inverted == 0);

  memset(&setting, 0, sizeof setting);
  setting.switch1Bit5 = 1;
  setting.selectMask = PRNCFG_SELECT_SWITCH1_BIT5;
  CHECK(dll->setPrinterSetting(engine, &setting) == PRNCFG_OK);
  CHECK(printer.switches[1] == 0x91);
  CHECK(printer.switches[5] == 0xA6 && printer.switches[8] == 0xFF);
}

static void Refusals(const Library* dll, PortInterface* port, EngineHandle engine) {
  MemorySwitchRecord record = {1, {0}};
  EngineHandle none = NULL;
  CHECK(dll->initialize(NULL) == NULL);
  CHECK(dll->getMemorySwitchSettings(NULL, 1, &record) == PRNCFG_ERR_ARGUMENT);
  CHECK(dll->getMemorySwitchSettings(engine, 0, &record) == PRNCFG_ERR_PARAMETER);
  CHECK(dll->registerCallback(engine, OnProgress, NULL) == PRNCFG_ERR_ARGUMENT);
  dll->finalize(&none);
  dll->finalize(NULL);

  /* The handle word is read before every port call: 0 closes the port. */
  ClearLog();
  SetHandleWord(port, 0);
  CHECK(dll->getMemorySwitchSettings(engine, 1, &record) == PRNCFG_ERR_PORT_CLOSED);
  CHECK(printer.log[0] == '\0');
  SetHandleWord(port, 1);
}

int main(void) {
  Library dll;
  PortInterface port;
  Progress progress = {{0}, 0};
  EngineHandle engine;

  CheckLayout();
  if (!OpenLibrary(&dll)) return 1;
  CheckVersion();

  BuildPort(&port);
  engine = dll.initialize(&port);
  CHECK(engine != NULL);
  if (engine == NULL) return 1;
  CHECK(dll.registerCallback(engine, OnProgress, &progress) == PRNCFG_OK);

  ReadWriteReadBack(&dll, engine, &progress);
  PrinterSettings(&dll, engine);
  Refusals(&dll, &port, engine);

  CHECK(dll.unregisterCallback(engine) == PRNCFG_OK);
  progress.count = 0;
  {
    MemorySwitchRecord record = {8, {0}};
    CHECK(dll.getMemorySwitchSettings(engine, 1, &record) == PRNCFG_OK);
    CHECK(progress.count == 0);
  }
  dll.finalize(&engine);
  CHECK(engine == NULL);

  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("prncfg.dll %s: every check passed\n", PRNCFG_EXPECTED_VERSION);
  return 0;
}
