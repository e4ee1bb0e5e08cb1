/* A complete host of libprncfg and libprncfg-port: it opens each port URI it
 * is given, reads switch 3, writes a pattern that depends on the URI, reads
 * it back and checks the bits, then shows that a malformed URI fails with its
 * code and a message, and that the port list can be sized. libprncfg-dev
 * ships it among its examples, and the packaging check builds and runs that
 * copy against the installed files only (pkg-config on Linux, the import
 * library under MinGW).
 *   cc -o port_host port_host.c $(pkg-config --cflags --libs prncfg-port)
 *   ./port_host sim: tcp:192.168.1.50   one line per port; exit status 0 when all held */
#include <prncfg.h>
#include <prncfg_port.h>
#include <stdio.h>
#include <string.h>

static int ReadSwitch(EngineHandle engine, uint8_t number, char bits[9]) {
  MemorySwitchRecord record;
  int bit;
  int32_t result;
  memset(&record, 0, sizeof record);
  record.number = number;
  result = GetMemorySwitchSettings(engine, 1, &record);
  if (result != PRNCFG_OK) {
    fprintf(stderr, "GetMemorySwitchSettings gave %d\n", (int)result);
    return 0;
  }
  for (bit = 8; bit >= 1; --bit) bits[8 - bit] = (char)('0' + record.bits[bit - 1]);
  bits[8] = '\0';
  return 1;
}

/* Writes switch 3 to `pattern` (bit 8 first) and reads it back. */
static int Exercise(const char* uri, const char* pattern) {
  PrncfgPort* port = NULL;
  char message[256];
  char before[9];
  char after[9];
  MemorySwitchRecord record;
  EngineHandle engine;
  int bit;
  int ok = 0;
  int32_t result = PrncfgPortOpen(uri, 2000, &port, message, sizeof message);
  if (result != PRNCFG_OK || port == NULL || message[0] != '\0') {
    fprintf(stderr, "%s: PrncfgPortOpen gave %d: %s\n", uri, (int)result, message);
    return 0;
  }
  engine = Initialize(PrncfgPortRecord(port));
  if (engine == NULL) {
    fprintf(stderr, "%s: Initialize gave no engine\n", uri);
    PrncfgPortClose(&port);
    return 0;
  }
  memset(&record, 0, sizeof record);
  record.number = 3;
  for (bit = 8; bit >= 1; --bit) record.bits[bit - 1] = (uint8_t)(pattern[8 - bit] - '0');
  if (ReadSwitch(engine, 3, before)) {
    result = SetMemorySwitchSettings(engine, 1, &record);
    if (result != PRNCFG_OK) {
      fprintf(stderr, "%s: SetMemorySwitchSettings gave %d\n", uri, (int)result);
    } else if (ReadSwitch(engine, 3, after)) {
      ok = strcmp(after, pattern) == 0;
      printf("%s: switch 3 %s -> %s%s\n", uri, before, after, ok ? "" : " (wrong)");
    }
  }
  Finalize(&engine);
  PrncfgPortClose(&port);
  if (port != NULL) {
    fprintf(stderr, "%s: PrncfgPortClose left the pointer set\n", uri);
    ok = 0;
  }
  return ok;
}

int main(int argc, char** argv) {
  static const char* const kPatterns[] = {"10110010", "01001101", "11100001"};
  PrncfgPort* port = NULL;
  char message[16];
  uint32_t needed = 0;
  int32_t result;
  int failures = 0;
  int i;
  if (argc < 2) {
    fprintf(stderr, "usage: %s URI...\n", argv[0]);
    return 2;
  }
  for (i = 1; i < argc; ++i) failures += !Exercise(argv[i], kPatterns[(i - 1) % 3]);

  /* A short buffer gets the start of the sentence, NUL-terminated. */
  result = PrncfgPortOpen("bogus:", 0, &port, message, sizeof message);
  if (result != PRNCFG_PORT_ERR_URI || port != NULL || strlen(message) != sizeof message - 1) {
    fprintf(stderr, "bogus: gave %d, message '%s'\n", (int)result, message);
    ++failures;
  } else {
    printf("bogus: refused (%d)\n", (int)result);
  }
#ifdef _WIN32
  /* Windows has no USB printer-class nodes: refused as a URI, pointing to the
   * COM or network port instead. */
  {
    char sentence[512];
    result = PrncfgPortOpen("usblp:/dev/usb/lp0", 0, &port, sentence, sizeof sentence);
    if (result != PRNCFG_PORT_ERR_URI || port != NULL || strstr(sentence, "COM") == NULL) {
      fprintf(stderr, "usblp: gave %d, message '%s'\n", (int)result, sentence);
      ++failures;
    }
  }
#endif
  result = PrncfgPortList(NULL, 0, &needed);
  if (result < 0 || needed < 1) {
    fprintf(stderr, "PrncfgPortList gave %d, needed %u\n", (int)result, (unsigned)needed);
    ++failures;
  } else {
    printf("ports listed: %d\n", (int)result);
  }
  return failures == 0 ? 0 : 1;
}
