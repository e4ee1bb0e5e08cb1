/* A small C host built against an installed libprncfg, the way a user builds
 * one: it reads switch 5 from a printer that lives in this file. */
#include <prncfg.h>
#include <stdio.h>
#include <string.h>

/* The printer's answer to a switch request: 37 21, the digits of bits 8 to 1
 * (only bit 3 set), NUL. Every read delivers it whole. */
static const uint8_t kReply[] = {0x37, 0x21, '0', '0', '0', '0', '0', '1', '0', '0', 0x00};

static PortStatus PortRead(uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t timeout) {
  (void)timeout;
  if (size < sizeof kReply) return PRNCFG_PORT_IO_ERROR;
  memcpy(buffer, kReply, sizeof kReply);
  *received = sizeof kReply;
  return PRNCFG_PORT_OK;
}

static PortStatus PortWrite(const uint8_t* buffer, uint32_t size, uint32_t* written,
                            uint32_t timeout) {
  (void)buffer;
  (void)timeout;
  *written = size;
  return PRNCFG_PORT_OK;
}

static PortStatus PortCheck(void) { return PRNCFG_PORT_OK; }

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s EXPECTED_VERSION\n", argv[0]);
    return 2;
  }
  if (strcmp(PRNCFG_VERSION_STRING, argv[1]) != 0) {
    fprintf(stderr, "header version %s, expected %s\n", PRNCFG_VERSION_STRING, argv[1]);
    return 1;
  }

  PortInterface port;
  memset(&port, 0, sizeof port);
  port.handle = 1;
  port.read = PortRead;
  port.write = PortWrite;
  port.writeCheck = PortCheck;
  EngineHandle engine = Initialize(&port);
  if (engine == NULL) {
    fprintf(stderr, "Initialize gave no engine\n");
    return 1;
  }
  MemorySwitchRecord record;
  memset(&record, 0, sizeof record);
  record.number = 5;
  const int32_t result = GetMemorySwitchSettings(engine, 1, &record);
  Finalize(&engine);
  if (result != PRNCFG_OK) {
    fprintf(stderr, "GetMemorySwitchSettings gave %d\n", (int)result);
    return 1;
  }
  char bits[9];
  for (int bit = 8; bit >= 1; --bit) bits[8 - bit] = (char)('0' + record.bits[bit - 1]);
  bits[8] = '\0';
  printf("switch 5: %s\n", bits);
  return strcmp(bits, "00000100") == 0 && engine == NULL ? 0 : 1;
}
