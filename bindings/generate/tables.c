/*
 * Writes bindings/tables.json on stdout: what every binding needs of the
 * headers, as the compiler sees them in prncfg.h, prncfg_options.h,
 * prncfg_results.h and prncfg_port.h — the record layouts, the sixteen
 * options, every result code and port result with its texts, the port
 * statuses and the version. Each binding's own tables are written from that
 * file by emit.py, so a new option or result reaches every language by
 * running the build's prncfg_binding_tables target; the bindings.tables test
 * fails while the committed file differs from what the headers give.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "prncfg.h"
#include "prncfg_options.h"
#include "prncfg_port.h"
#include "prncfg_results.h"
#include "prncfg_version.h"

/* A JSON string: the header's texts are plain ASCII, so quotes, backslashes
 * and control characters are all that need escaping. */
static void PrintString(const char* text) {
  putchar('"');
  for (; *text != '\0'; ++text) {
    const unsigned char c = (unsigned char)*text;
    if (c == '"' || c == '\\') {
      putchar('\\');
      putchar(c);
    } else if (c < 0x20) {
      printf("\\u%04x", c);
    } else {
      putchar(c);
    }
  }
  putchar('"');
}

static const char* CauseName(int cause) {
  switch (cause) {
    case PRNCFG_CAUSE_NONE:
      return "none";
    case PRNCFG_CAUSE_PRINTER:
      return "printer";
    case PRNCFG_CAUSE_PORT:
      return "port";
    case PRNCFG_CAUSE_MEMORY:
      return "memory";
    case PRNCFG_CAUSE_REQUEST:
      return "request";
    case PRNCFG_CAUSE_HOST:
      return "host";
    case PRNCFG_CAUSE_LIBRARY:
      return "library";
    default:
      return "unknown";
  }
}

/* The options in the order the command reference's table gives them, which
 * is the order every binding lists and reads them in: by switch and bit, the
 * direct option of a bit before its inverted one, then by name. */
static int CompareOptions(const void* left, const void* right) {
  const PrncfgOption* a = *(const PrncfgOption* const*)left;
  const PrncfgOption* b = *(const PrncfgOption* const*)right;
  if (a->switchNumber != b->switchNumber) return a->switchNumber < b->switchNumber ? -1 : 1;
  if (a->bit != b->bit) return a->bit < b->bit ? -1 : 1;
  if (a->polarity != b->polarity) return a->polarity < b->polarity ? -1 : 1;
  return strcmp(a->name, b->name);
}

/* One member of a record: its name, the kind of its elements, where it
 * starts and how many elements it has. */
typedef struct Member {
  const char* name;
  const char* type; /* "uint8", "uint32", "word" (uintptr_t) or "function" (a pointer) */
  size_t offset;
  size_t size;
  size_t count;
} Member;

#define MEMBER(record, member, kind, element)                              \
  {                                                                        \
#member, kind, offsetof(record, member), sizeof(((record*)0)->member), \
        sizeof(((record*)0)->member) / sizeof(element)                     \
  }

static const Member kSwitchRecord[] = {
    MEMBER(MemorySwitchRecord, number, "uint8", uint8_t),
    MEMBER(MemorySwitchRecord, bits, "uint8", uint8_t),
};

static const Member kSetting[] = {
    MEMBER(PrinterSetting, switch5Bit3, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch5Bit4, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch6Bit1, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit3, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit8Inverted, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch6Bit1Alt, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch1Bit1, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch1Bit5, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit1Inverted, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit8, "uint32", uint32_t),
    MEMBER(PrinterSetting, selectMask, "uint32", uint32_t),
    MEMBER(PrinterSetting, skipEnter, "uint8", uint8_t),
    MEMBER(PrinterSetting, skipExit, "uint8", uint8_t),
    MEMBER(PrinterSetting, reserved, "uint8", uint8_t),
    MEMBER(PrinterSetting, switch5Bit1Inverted, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit1, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit2, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit4, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit5, "uint32", uint32_t),
    MEMBER(PrinterSetting, switch8Bit6Inverted, "uint32", uint32_t),
};

/* The port record is made of pointer-sized words, so its layout is given in
 * words: the same on 32-bit and 64-bit systems. */
static const Member kPortInterface[] = {
    MEMBER(PortInterface, handle, "word", uintptr_t),
    MEMBER(PortInterface, reserved1, "word", uintptr_t),
    MEMBER(PortInterface, read, "function", void*),
    MEMBER(PortInterface, write, "function", void*),
    MEMBER(PortInterface, reserved11, "word", uintptr_t),
    MEMBER(PortInterface, writeCheck, "function", void*),
    MEMBER(PortInterface, reserved14, "word", uintptr_t),
    MEMBER(PortInterface, prepareHook, "function", void*),
};

/* Writes a record's members; fails when they do not cover the record end to
 * end, as they would after a member was added to the header but not here. */
static int PrintMembers(const char* name, const Member* members, size_t count, size_t size,
                        size_t unit, int last) {
  size_t i;
  size_t next = 0;
  printf("    \"%s\": [\n", name);
  for (i = 0; i < count; ++i) {
    if (members[i].offset != next) {
      fprintf(stderr, "tables: %s.%s is at byte %u, not %u: a member is missing here\n", name,
              members[i].name, (unsigned)members[i].offset, (unsigned)next);
      return 0;
    }
    next = members[i].offset + members[i].size;
    printf("      {\"name\": ");
    PrintString(members[i].name);
    printf(", \"type\": \"%s\", \"%s\": %u, \"count\": %u}%s\n", members[i].type,
           unit == 1 ? "offset" : "word", (unsigned)(members[i].offset / unit),
           (unsigned)members[i].count, i + 1 < count ? "," : "");
  }
  if (next != size) {
    fprintf(stderr, "tables: %s has %u bytes, its members %u: a member is missing here\n", name,
            (unsigned)size, (unsigned)next);
    return 0;
  }
  printf("    ]%s\n", last ? "" : ",");
  return 1;
}

typedef struct Constant {
  const char* name;
  long long value;
} Constant;

static void PrintConstants(const char* key, const Constant* constants, size_t count) {
  size_t i;
  printf("  \"%s\": {\n", key);
  for (i = 0; i < count; ++i) {
    printf("    \"%s\": %lld%s\n", constants[i].name, constants[i].value, i + 1 < count ? "," : "");
  }
  puts("  },");
}

#define CONSTANT(name) \
  { #name, (long long)(name) }

int main(void) {
  size_t i;
  const size_t resultCount = sizeof kPrncfgResults / sizeof kPrncfgResults[0];
  const size_t portResultCount = sizeof kPrncfgPortResults / sizeof kPrncfgPortResults[0];
  const PrncfgOption* options[PRNCFG_OPTION_COUNT];
  const Constant constants[] = {
      CONSTANT(PRNCFG_BIT_KEEP),        CONSTANT(PRNCFG_SELECT_ALL),
      CONSTANT(PRNCFG_MAX_SET_RECORDS), CONSTANT(PRNCFG_MAX_IDLE_WRITES),
      CONSTANT(PRNCFG_PORT_MAX_OPEN),   CONSTANT(PRNCFG_TIMEOUT_INFINITE),
  };
  const Constant statuses[] = {
      CONSTANT(PRNCFG_PORT_OK),
      CONSTANT(PRNCFG_PORT_NOT_OPEN),
      CONSTANT(PRNCFG_PORT_IO_ERROR),
      CONSTANT(PRNCFG_PORT_DISCONNECTED),
      CONSTANT(PRNCFG_PORT_NO_DATA),
      CONSTANT(PRNCFG_PORT_NO_MEMORY),
      CONSTANT(PRNCFG_PORT_REFUSED_FIRST),
      CONSTANT(PRNCFG_PORT_BUSY),
      CONSTANT(PRNCFG_PORT_REFUSED_LAST),
  };
  /* The text the header gives a value that is no result code; 0 is none. */
  const PrncfgResultText unknown = PrncfgDescribeResult(0);

  for (i = 0; i < PRNCFG_OPTION_COUNT; ++i) options[i] = &kPrncfgOptions[i];
  qsort(options, PRNCFG_OPTION_COUNT, sizeof options[0], CompareOptions);

  puts("{");
  puts(
      "  \"generated\": \"Written by bindings/generate/tables.c from the headers; do not edit: "
      "cmake --build BUILD --target prncfg_binding_tables\",");
  printf("  \"version\": ");
  PrintString(PRNCFG_VERSION_STRING);
  puts(",");
  puts("  \"sizes\": {");
  printf("    \"switchRecord\": %u,\n", (unsigned)sizeof(MemorySwitchRecord));
  printf("    \"maxSetRecords\": %d,\n", PRNCFG_MAX_SET_RECORDS);
  printf("    \"setting\": %u,\n", (unsigned)sizeof(PrinterSetting));
  printf("    \"selectMaskOffset\": %u,\n", (unsigned)offsetof(PrinterSetting, selectMask));
  printf("    \"skipEnterOffset\": %u,\n", (unsigned)offsetof(PrinterSetting, skipEnter));
  printf("    \"skipExitOffset\": %u,\n", (unsigned)offsetof(PrinterSetting, skipExit));
  printf("    \"portInterfaceWords\": %u\n", (unsigned)(sizeof(PortInterface) / sizeof(void*)));
  puts("  },");
  PrintConstants("constants", constants, sizeof constants / sizeof constants[0]);
  PrintConstants("portStatuses", statuses, sizeof statuses / sizeof statuses[0]);

  puts("  \"options\": [");
  for (i = 0; i < PRNCFG_OPTION_COUNT; ++i) {
    printf("    {\"name\": ");
    PrintString(options[i]->name);
    printf(
        ", \"selectBit\": %lu, \"switch\": %u, \"bit\": %u, \"inverted\": %s, \"offset\": %u}%s\n",
        (unsigned long)options[i]->selectBit, (unsigned)options[i]->switchNumber,
        (unsigned)options[i]->bit,
        options[i]->polarity == PRNCFG_POLARITY_INVERTED ? "true" : "false",
        (unsigned)options[i]->offset, i + 1 < PRNCFG_OPTION_COUNT ? "," : "");
  }
  puts("  ],");

  puts("  \"results\": [");
  for (i = 0; i < resultCount; ++i) {
    printf("    {\"code\": %d, \"name\": ", (int)kPrncfgResults[i].code);
    PrintString(kPrncfgResults[i].name);
    printf(", \"meaning\": ");
    PrintString(kPrncfgResults[i].meaning);
    printf(", \"cause\": \"%s\"}%s\n", CauseName(kPrncfgResults[i].cause),
           i + 1 < resultCount ? "," : "");
  }
  puts("  ],");
  printf("  \"unknownResult\": {\"name\": ");
  PrintString(unknown.name);
  printf(", \"meaning\": ");
  PrintString(unknown.meaning);
  printf(", \"cause\": \"%s\"},\n", CauseName(unknown.cause));

  puts("  \"portResults\": [");
  for (i = 0; i < portResultCount; ++i) {
    printf("    {\"code\": %d, \"name\": ", (int)kPrncfgPortResults[i].code);
    PrintString(kPrncfgPortResults[i].name);
    printf(", \"meaning\": ");
    PrintString(kPrncfgPortResults[i].meaning);
    printf("}%s\n", i + 1 < portResultCount ? "," : "");
  }
  puts("  ],");

  puts("  \"records\": {");
  if (!PrintMembers("MemorySwitchRecord", kSwitchRecord,
                    sizeof kSwitchRecord / sizeof kSwitchRecord[0], sizeof(MemorySwitchRecord), 1,
                    0) ||
      !PrintMembers("PrinterSetting", kSetting, sizeof kSetting / sizeof kSetting[0],
                    sizeof(PrinterSetting), 1, 0) ||
      !PrintMembers("PortInterface", kPortInterface,
                    sizeof kPortInterface / sizeof kPortInterface[0], sizeof(PortInterface),
                    sizeof(void*), 1)) {
    return 1;
  }
  puts("  }");
  puts("}");
  return ferror(stdout) ? 1 : 0;
}
