// `prncfg write` and `prncfg set`: whole switches, or single bits, sent in one
// set command.
#include "cli/commands/commands.h"
#include "cli/printer/switch_text.h"
#include "cli/commands/switch_writing.h"

namespace prncfg::cli {
namespace {

int RunWrite(const Invocation& in) {
  return WriteRecords(in, ParseWriteArguments(in.arguments.List("assignments")), "");
}

int RunSet(const Invocation& in) {
  return WriteRecords(in, ParseBitArguments(in.arguments.List("assignments")), "");
}

}  // namespace

const Command kWriteCommand{
    "write",
    "Write whole switches in one set command, for example 5=00000100",
    {Positional("assignments", "SWITCH=BITS",
                "SWITCH=BITS: 8 characters, bit 8 first, each 0, 1 or 2 (2 leaves the bit)",
                ValueKind::kSwitchBits, true, true),
     BackupBeforeWriting(), Force(), NoVerify()},
    {{"prncfg write 5=00000100", "switch 5: bit 3 on, every other bit off"},
     {"prncfg write 5=22222122 --backup before.json",
      "only bit 3 of switch 5, saving its bits first"}},
    RunWrite,
};

const Command kSetCommand{
    "set",
    "Set single bits, for example 5.3=1 8.1=0",
    {Positional("assignments", "SWITCH.BIT=0|1", "SWITCH.BIT=0|1; every other bit is left as it is",
                ValueKind::kSwitchBit, true, true),
     BackupBeforeWriting(), Force(), NoVerify()},
    {{"prncfg set 5.3=1 8.1=0", "bit 3 of switch 5 on, bit 1 of switch 8 off"},
     {"prncfg --port tcp:192.168.1.50 set 5.3=1", "the same bit over the network"}},
    RunSet,
};

}  // namespace prncfg::cli
