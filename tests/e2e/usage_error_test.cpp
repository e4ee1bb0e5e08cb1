// Mistakes on the command line and unusable backup files: a clear message,
// exit status 2, and not one byte sent to the printer. Traffic is watched
// three ways: the printer's state file, prncfg's own --trace, and a
// prncfg-sim --verbose that reports every command it receives.
#include <sys/stat.h>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;

struct UsageCase {
  std::vector<std::string> args;  // "@" stands for the test's directory
  const char* text;               // in the message
};

const UsageCase kUsageCases[] = {
    {{}, "No command given"},
    {{"frobnicate"}, "'frobnicate' is not a command"},
    {{"read", "--frobnicate"}, "Unknown option --frobnicate"},
    {{"--frobnicate"}, "Unknown option --frobnicate"},
    {{"--timeout", "0", "read"}, "--timeout wants MS, a number from 1 to 600000, not '0'"},
    {{"--timeout", "soon", "read"}, "--timeout wants MS, a number from 1 to 600000, not 'soon'"},
    {{"read", "--timeout"}, "--timeout needs a value: MS"},
    {{"--port", "sim:", "--port", "sim:", "read"}, "--port is given more than once"},
    {{"restore", "a.json", "b.json"}, "'b.json' is one argument too many for restore"},
    {{"diff"}, "diff needs FILE"},
    {{"read", "abc"}, "between 1 and 255"},
    {{"read", "0"}, "between 1 and 255"},
    {{"write"}, "write needs SWITCH=BITS"},
    {{"write", "5=0000000"}, "BITS must be 8 characters"},
    {{"write", "5=000000000"}, "BITS must be 8 characters"},
    {{"write", "5=00000003"}, "each 0, 1 or 2"},
    {{"write", "5=0000 000"}, "BITS must be 8 characters"},
    {{"write", "256=00000000"}, "between 1 and 255"},
    {{"write", "5:00000000"}, "expected SWITCH=BITS"},
    {{"write", "5=00000000", "5=11111111"}, "given twice"},
    {{"write", "1=00000001", "2=0000001x"}, "BITS must be 8 characters"},
    {{"set"}, "set needs SWITCH.BIT=0|1"},
    {{"set", "5.9=1"}, "bit must be between 1 and 8"},
    {{"set", "5.0=1"}, "bit must be between 1 and 8"},
    {{"set", "5.3=2"}, "value must be 0 or 1"},
    {{"set", "5.3"}, "expected SWITCH.BIT=0|1"},
    {{"set", "5=1"}, "expected SWITCH.BIT=0|1"},
    {{"set", "5.3=1", "5.3=0"}, "given twice"},
    {{"settings"}, "get or set"},
    {{"settings", "get", "switch5Bit9"}, "is not a setting"},
    {{"settings", "set", "switch5Bit3=yes"}, "must be on or off"},
    {{"settings", "set", "switch5Bit3"}, "expected NAME=on or NAME=off"},
    {{"settings", "set", "nosuch=on"}, "is not a setting"},
    {{"settings", "set", "switch5Bit3=on", "switch5Bit3=off"}, "given twice"},
    {{"settings", "set", "switch6Bit1=on", "switch6Bit1Alt=off"}, "same bit of switch 6"},
    {{"settings", "set", "switch8Bit1=on", "switch8Bit1Inverted=on"}, "same bit of switch 8"},
    {{"backup"}, "file"},
    {{"backup", "@/no-such-dir/saved.json"}, "missing"},
    {{"backup", "@"}, "is a directory"},
    {{"write", "1=00000001", "--backup", "@/no-such-dir/saved.json"}, "missing"},
    {{"set", "1.1=1", "--backup", "@"}, "is a directory"},
    {{"restore", "@/no-such-file.json"}, "cannot be opened"},
    {{"restore", "@"}, "cannot be read: it is a directory"},
    {{"diff", "@"}, "cannot be read: it is a directory"},
    {{"diff", "/dev/null"}, "cannot be read: it is not a regular file"},
    {{"write", "1=00000001", "--backup", "-"}, "--backup needs a file name"},
    {{"diff", "@/no-such-file.json"}, "cannot be opened"},
    {{"apply"}, "apply needs PROFILE"},
    {{"apply", "@/no-such-file.json"}, "no-such-file.json cannot be opened"},
};

// Backup files that restore and diff must refuse, with the words that say why.
struct BadFile {
  const char* name;
  const char* content;
  const char* text;
};

const BadFile kBadFiles[] = {
    {"Empty", "", "is not valid JSON"},
    {"WhereItBreaks", "{\n  \"format\" 1}",
     "bad.json is not valid JSON at line 2, column 12: unexpected '1'"},
    {"EndsEarly", "{\"format\": ", "line 1, column 12: the file ends before the JSON does"},
    {"Binary",
     "\x7f"
     "ELF\x02\x01\x01",
     "is not a JSON file"},
    {"HugeNumber",
     R"({"format": "prncfg-switches", "version": 1, "x": 1e400, "switches": [{"number": 1, "bits": "00000000"}]})",
     "a number too large"},
    {"FormatNotText", R"({"format": 1, "version": 1, "switches": []})",
     "is not a prncfg switch backup"},
    {"FractionalVersion",
     R"({"format": "prncfg-switches", "version": 1.5, "switches": [{"number": 1, "bits": "00000000"}]})",
     "version must be 1, not 1.5"},
    {"NotJson", "switch 1 = 00000000\n", "is not valid JSON"},
    {"Truncated", R"({"format": "prncfg-switches", "version": 1, "switches": [)",
     "is not valid JSON"},
    {"NotAnObject", "[]", "is not a prncfg switch backup"},
    {"OtherFormat", R"({"format": "other", "version": 1, "switches": []})",
     "is not a prncfg switch backup"},
    {"NoVersion", R"({"format": "prncfg-switches", "switches": []})", "version must be 1."},
    {"LaterVersion",
     R"({"format": "prncfg-switches", "version": 2, "switches": [{"number": 1, "bits": "00000000"}]})",
     "version must be 1, not 2."},
    {"NoSwitches", R"({"format": "prncfg-switches", "version": 1})", "at least one switch"},
    {"EmptySwitches", R"({"format": "prncfg-switches", "version": 1, "switches": []})",
     "at least one switch"},
    {"EntryNotObject", R"({"format": "prncfg-switches", "version": 1, "switches": [5]})",
     "is not usable: switches[1] must be an object"},
    {"NumberZero",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 0, "bits": "00000000"}]})",
     "switches[1].number must be a switch number from 1 to 255."},
    {"NumberAsText",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": "5", "bits": "00000000"}]})",
     "switches[1].number must be a switch number from 1 to 255."},
    {"NumberTooLarge",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 256, "bits": "00000000"}]})",
     "switches[1].number must be a switch number from 1 to 255."},
    {"ShortBits",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 1, "bits": "0000000"}]})",
     "switches[1].bits must be 8 characters 0 or 1, bit 8 first"},
    {"KeepBitInBackup",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 1, "bits": "00000002"}]})",
     "switches[1].bits must be 8 characters 0 or 1, bit 8 first"},
    {"BitsAsNumber",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 1, "bits": 0}]})",
     "switches[1].bits must be 8 characters 0 or 1, bit 8 first"},
    {"SecondEntryBad",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 1, "bits": "00000000"}, {"number": 2}]})",
     "is not usable: switches[2].bits must be"},
    {"Duplicate",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 3, "bits": "00000000"}, {"number": 3, "bits": "00000001"}]})",
     "is not usable: switches[2].number names switch 3 a second time."},
};

// Profiles that apply must refuse: the text after "The profile FILE ", which
// names the key and what is wrong with it.
const BadFile kBadProfiles[] = {
    {"NotJson", "{\"format\": ", "is not valid JSON"},
    {"NotAnObject", "[]", "is not usable: the profile must be a JSON object."},
    {"UnknownKey", R"({"format": "prncfg-profile", "version": 1, "switches": [], "colour": "red"})",
     "is not usable: colour is not a profile key (known: format, version, description, "
     "switches, settings, model, fields)."},
    {"NoFormat", R"({"version": 1, "settings": {"switch5Bit3": "on"}})",
     "is not usable: format must be \"prncfg-profile\" (or \"prncfg-switches\" for a backup "
     "file)."},
    {"LaterVersion", R"({"format": "prncfg-profile", "version": 2})",
     "is not usable: version must be 1, not 2."},
    {"WantsNothing", R"({"format": "prncfg-profile", "version": 1, "switches": []})",
     "is not usable: it wants nothing"},
    {"SwitchesNotAList", R"({"format": "prncfg-profile", "version": 1, "switches": {"5": "1"}})",
     "is not usable: switches must be a list of switches."},
    {"SwitchZero",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 0, "bits": "22222222"}]})",
     "is not usable: switches[1].number must be a switch number from 1 to 255."},
    {"SwitchTooLarge",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 1, "bits": "22222222"},
        {"number": 256, "bits": "22222222"}]})",
     "is not usable: switches[2].number must be a switch number from 1 to 255."},
    {"SwitchAsText",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": "5", "bits": "22222222"}]})",
     "is not usable: switches[1].number must be"},
    {"SwitchTwice",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bits": "22222222"},
        {"number": 5, "bits": "22222221"}]})",
     "is not usable: switches[2].number names switch 5 a second time."},
    {"ShortBits",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bits": "2222222"}]})",
     "is not usable: switches[1].bits must be 8 characters 0, 1 or 2, bit 8 first"},
    {"BitThree",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bits": "22222223"}]})",
     "is not usable: switches[1].bits must be 8 characters 0, 1 or 2"},
    {"BitsAsNumber",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bits": 10000100}]})",
     "is not usable: switches[1].bits must be 8 characters 0, 1 or 2"},
    {"UnknownSwitchKey",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bit": "22222222"}]})",
     "is not usable: switches[1].bit is not a switch key (known: number, bits, description, "
     "bitDescriptions)."},
    {"BitDescriptionOfBitNine",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bits": "22222222",
        "bitDescriptions": {"9": "no such bit"}}]})",
     "is not usable: switches[1].bitDescriptions.9 is not a bit number from 1 to 8."},
    {"DescriptionNotText",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bits": "22222222",
        "description": 5}]})",
     "is not usable: switches[1].description must be a string."},
    {"UnknownOption",
     R"({"format": "prncfg-profile", "version": 1, "settings": {"switch5Bit9": "on"}})",
     "is not usable: settings.switch5Bit9 is not an option name"},
    {"OptionAsBoolean",
     R"({"format": "prncfg-profile", "version": 1, "settings": {"switch5Bit3": true}})",
     "is not usable: settings.switch5Bit3 must be \"on\" or \"off\"."},
    {"OptionContradictsBits",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 8, "bits": "22222220"}],
        "settings": {"switch8Bit1": "on"}})",
     "is not usable: settings.switch8Bit1 asks for bit 1 of switch 8 to be 1, but "
     "switches[1].bits asks for 0."},
    {"InvertedOptionContradictsBits",
     R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bits": "22222221"}],
        "settings": {"switch5Bit1Inverted": "on"}})",
     "is not usable: settings.switch5Bit1Inverted asks for bit 1 of switch 5 to be 0, but "
     "switches[1].bits asks for 1."},
    {"OptionsContradictEachOther",
     R"({"format": "prncfg-profile", "version": 1,
        "settings": {"switch6Bit1": "on", "switch6Bit1Alt": "off"}})",
     "is not usable: settings.switch6Bit1Alt asks for bit 1 of switch 6 to be 0, but "
     "settings.switch6Bit1 asks for 1."},
    {"KeyTwice",
     R"({"format": "prncfg-profile", "version": 1,
        "settings": {"switch5Bit3": "on", "switch5Bit3": "off"}})",
     "gives the key \"switch5Bit3\" twice in one object."},
};

std::string Expand(const std::string& arg, const TempDir& dir) {
  return arg.size() >= 1 && arg[0] == '@' ? dir.path() + arg.substr(1) : arg;
}

// True when a --trace dump shows a byte sent.
bool SentAnything(const std::string& stderr_text) {
  return stderr_text.rfind("->", 0) == 0 || stderr_text.find("\n->") != std::string::npos;
}

struct FileStamp {
  std::string content;
  long long mtime_ns;
};

FileStamp Stamp(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return {ReadFile(path), info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

class UsageErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    // A printer with a known state, saved by the printer itself.
    ASSERT_EQ(RunProgram(kCli, {"--port", "sim:" + state_, "write", "1=00000001"}).status, 0);
    before_ = Stamp(state_);
    ASSERT_NE(before_.content, "");
  }

  void TearDown() override {
    const FileStamp after = Stamp(state_);
    EXPECT_EQ(after.content, before_.content);
    EXPECT_EQ(after.mtime_ns, before_.mtime_ns);
  }

  // Runs prncfg with `args` against the in-process printer and against
  // prncfg-sim over TCP, and expects exit 2, `text` in the message and no
  // traffic.
  void ExpectRefused(const std::vector<std::string>& raw_args, const std::string& text) {
    std::vector<std::string> args;
    for (const auto& arg : raw_args) args.push_back(Expand(arg, dir_));
    for (const std::string& port : {"sim:" + state_, server_.uri()}) {
      std::vector<std::string> full = {"--port", port, "--trace"};
      full.insert(full.end(), args.begin(), args.end());
      const RunResult result = RunProgram(kCli, full);
      EXPECT_EQ(result.status, 2) << result.err;
      EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
      EXPECT_EQ(result.err.rfind("prncfg: ", 0), 0u) << result.err;
      // The parser's and the JSON library's own texts never reach the user.
      for (const char* raw : {"json.exception", "At Most", "not expected", "is required",
                              "required URI", "basic_filebuf", "Unexpected failure"}) {
        EXPECT_EQ(result.err.find(raw), std::string::npos) << result.err;
      }
      EXPECT_FALSE(SentAnything(result.err)) << result.err;
      EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(ReadFile(dir_.File("sim-stderr.txt")), "") << "prncfg-sim saw traffic";
  }

  TempDir dir_;
  std::string state_ = dir_.File("state.json");
  FileStamp before_;
  SimServer server_{{"--tcp", "127.0.0.1:0", "--verbose"}, dir_.File("sim-stderr.txt")};
};

TEST_F(UsageErrors, BadArgumentsSendNothing) {
  for (const auto& c : kUsageCases) {
    std::string shown;
    for (const auto& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    ExpectRefused(c.args, c.text);
  }
}

TEST_F(UsageErrors, BadBackupFilesSendNothing) {
  const std::string file = dir_.File("bad.json");
  for (const auto& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    WriteFile(file, bad.content);
    ExpectRefused({"restore", file}, bad.text);
    ExpectRefused({"diff", file}, bad.text);
    ExpectRefused({"restore", file, "--backup", dir_.File("unused.json")}, bad.text);
    EXPECT_FALSE(FileExists(dir_.File("unused.json")));
  }
}

TEST_F(UsageErrors, MalformedPortUriSendsNothing) {
  // A URI is text: control characters (from another program's output, say)
  // make it malformed, and the message shows them escaped.
  const std::string withState = "sim:" + dir_.File("state\x01.json");
  for (const std::string& port :
       {std::string("bogus:x"), std::string("tcp:"), std::string("serial:"),
        std::string("tcp:127.0.0.1:notaport"), std::string("tcp:127.0.0.1:70000"),
        std::string("serial:/dev/null?baud=12345"), withState, std::string("serial:/dev/null\n"),
        std::string("tcp:127.0.0.1\t:9100"), std::string("sim:?silent\x7f")}) {
    SCOPED_TRACE(port);
    const RunResult result = RunProgram(kCli, {"--port", port, "--trace", "read"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.err.rfind("prncfg: ", 0), 0u) << result.err;
    EXPECT_FALSE(SentAnything(result.err)) << result.err;
    for (const char c : result.err.substr(0, result.err.size() - 1)) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << result.err;
    }
  }
  EXPECT_FALSE(FileExists(dir_.File("state\x01.json")));
}

TEST_F(UsageErrors, JsonReportsUsageErrorsOnStdout) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--json", "write", "5=3"},
                                               std::vector<std::string>{"write", "5=3", "--json"},
                                               std::vector<std::string>{"--json", "frobnicate"}}) {
    std::vector<std::string> full = {"--port", "sim:" + state_};
    full.insert(full.end(), args.begin(), args.end());
    const RunResult result = RunProgram(kCli, full);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "");
    const json doc = ParseJson(result.out);
    EXPECT_EQ(doc["ok"], false);
    EXPECT_EQ(doc["error"]["kind"], "usage");
    EXPECT_EQ(doc["error"]["code"], nullptr);
    EXPECT_EQ(doc["exitStatus"], 2);
    EXPECT_TRUE(doc["error"]["message"].is_string());
  }
  for (const std::string& file : {dir_.File("none.json"), dir_.path()}) {
    const RunResult result = RunProgram(kCli, {"--port", "sim:" + state_, "--json", "diff", file});
    EXPECT_EQ(result.status, 2);
    const json bad_file = ParseJson(result.out);
    EXPECT_EQ(bad_file["command"], "diff");
    EXPECT_EQ(bad_file["error"]["kind"], "file");
    EXPECT_EQ(bad_file["exitStatus"], 2);
  }
}

TEST_F(UsageErrors, BadProfilesSendNothing) {
  const std::string file = dir_.File("bad.json");
  for (const auto& bad : kBadProfiles) {
    SCOPED_TRACE(bad.name);
    WriteFile(file, bad.content);
    ExpectRefused({"apply", file}, "prncfg: The profile " + file + " " + bad.text);
    ExpectRefused({"apply", file, "--check"}, bad.text);
  }
  // A profile that agrees with itself is fine; the backup target is checked
  // before the port opens, too.
  WriteFile(file, R"({"format": "prncfg-profile", "version": 1,
      "switches": [{"number": 8, "bits": "22222221"}],
      "settings": {"switch8Bit1": "on", "switch8Bit1Inverted": "off"}})");
  ExpectRefused({"apply", file, "--backup", "@/no-such-dir/saved.json"}, "missing");
  EXPECT_EQ(RunProgram(kCli, {"--port", "sim:", "apply", file}).status, 0);
}

}  // namespace
}  // namespace prncfg::e2e

namespace prncfg::e2e {
namespace {

// Every numeric option of both programs is decimal, and the value checked is
// the value used: "0x2710" is refused rather than read as 0, and "010" is ten.
TEST(NumericOptions, AreDecimalInBothPrograms) {
  for (const std::string value :
       {"0x2710", "1e3", "+5", "-1", " 5", "5 ", "", "99999999999999999999"}) {
    SCOPED_TRACE("'" + value + "'");
    RunResult result = RunProgram(kCli, {"--port", "sim:", "--timeout", value, "read", "1"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("--timeout wants MS, a number from 1 to 600000"), std::string::npos)
        << result.err;
    result = RunProgram(kSim, {"--tcp", "127.0.0.1:0", "--switches", value}, 20000);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("--switches"), std::string::npos) << result.err;
  }
  // Leading zeros are decimal too, in either program.
  RunResult result = RunProgram(kCli, {"--port", "sim:", "--timeout", "0800", "read", "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  TempDir dir;
  SimServer server({"--tcp", "127.0.0.1:0", "--switches", "010"}, dir.File("sim-stderr.txt"));
  result = RunProgram(kCli, {"--port", server.uri(), "--timeout", "300", "read", "10"});
  EXPECT_EQ(result.status, 0) << result.err;
  result = RunProgram(kCli, {"--port", server.uri(), "--timeout", "300", "read", "11"});
  EXPECT_EQ(result.status, 1) << result.err;
}

// The help texts say what a value is in the program's own words, without
// the parser library's filler ("INT in [1 - 600000]").
TEST(HelpTexts, CarryNoParserFiller) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"read", "--help"},
        std::vector<std::string>{"write", "--help"}, std::vector<std::string>{"apply", "--help"}}) {
    const RunResult result = RunProgram(kCli, args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find(" in ["), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(":INT"), std::string::npos) << result.out;
  }
  const RunResult result = RunProgram(kSim, {"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find(" in ["), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(":INT"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace prncfg::e2e

namespace prncfg::e2e {
namespace {

// The words of the usage messages: each thing said once, a near miss named
// with "did you mean", and the JSON document's "command" always one that
// docs/cli.md lists.
TEST(UsageWords, SayWhatIsWantedOnceAndSuggestTheNearWord) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const Case cases[] = {
      {{"set"},
       "prncfg: set needs SWITCH.BIT=0|1; every other bit is left as it is; see prncfg "
       "set --help.\n"},
      {{"settings", "sett"},
       "prncfg: 'sett' is not a command of settings; did you mean set? It "
       "takes get or set. See prncfg settings --help.\n"},
      {{"reed"},
       "prncfg: 'reed' is not a command; did you mean read? The commands are ports, read, "},
      {{"--json", "backup", "-"}, "backup - writes the backup on standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = {"--port", "sim:"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = RunProgram(kCli, args);
    EXPECT_EQ(result.status, 2);
    const std::string said = c.args.front() == "--json"
                                 ? ParseJson(result.out)["error"]["message"].get<std::string>()
                                 : result.err;
    EXPECT_NE(said.find(c.text), std::string::npos) << said;
  }
  // "command" is a whole command or null, never a group's word alone.
  const std::string cli = ReadFile(PRNCFG_SOURCE_DIR "/docs/cli.md");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "settings", "sett"},
        std::vector<std::string>{"--json", "settings"}, std::vector<std::string>{"--json", "reed"},
        std::vector<std::string>{"--json", "read", "1"}}) {
    SCOPED_TRACE(args[1]);
    std::vector<std::string> full = {"--port", "sim:"};
    full.insert(full.end(), args.begin(), args.end());
    const nlohmann::json doc = ParseJson(RunProgram(kCli, full).out);
    ASSERT_TRUE(doc.contains("command"));
    if (!doc["command"].is_null()) {
      EXPECT_NE(cli.find("`\"" + doc["command"].get<std::string>() + "\"`"), std::string::npos)
          << doc["command"];
    }
  }
  EXPECT_EQ(ParseJson(RunProgram(kCli, {"--json", "settings"}).out)["command"], nullptr);
}

TEST(UsageWords, JsonVersionIsADocument) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--json", "--version"},
                                               std::vector<std::string>{"--version", "--json"}}) {
    const RunResult result = RunProgram(kCli, args);
    EXPECT_EQ(result.status, 0);
    const nlohmann::json doc = ParseJson(result.out);
    EXPECT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["version"], PRNCFG_PROJECT_VERSION);
    EXPECT_TRUE(doc["libprncfgHeader"].is_string());
  }
}

}  // namespace
}  // namespace prncfg::e2e

namespace prncfg::e2e {
namespace {

// A model whose second choice is one digit short, a profile of each kind of
// field mistake, and the command lines that name fields wrongly: each is
// refused with exit 2, the file, the field and the reason, before anything
// is sent.
constexpr const char* kShortChoiceModel = R"({"format": "prncfg-model", "version": 1,
  "model": "counter-80", "name": "Counter printer",
  "fields": [{"name": "paperWidth", "label": "Paper width", "switch": 2, "bits": [2, 1],
              "choices": {"58 mm": "00", "80 mm": "1"}}]})";

struct ModelFileCase {
  const char* name;
  const char* profile;  // written to @/profile.json; null for none
  std::vector<std::string> args;
  std::string text;
};

const ModelFileCase kModelCases[] = {
    {"NoModel", nullptr, {"fields", "get"}, "fields get needs a model: give --model ID"},
    {"NeitherIdNorFile",
     nullptr,
     {"--model", "Counter 80", "fields", "get"},
     "\"Counter 80\" is neither a model id"},
    {"UnknownModel",
     nullptr,
     {"--model", "nope", "fields", "get"},
     "no model \"nope\" is in the model folders ("},
    {"BrokenModelForFields",
     nullptr,
     {"--model", "@/counter-80.json", "fields", "get"},
     "counter-80.json: field paperWidth: choice \"80 mm\" has 1 digit for 2 bits."},
    {"BrokenModelForRead",
     nullptr,
     {"--model", "@/counter-80.json", "read"},
     "counter-80.json: field paperWidth: choice \"80 mm\" has 1 digit for 2 bits."},
    {"BrokenModelForReset",
     nullptr,
     {"--model", "@/counter-80.json", "reset", "--check"},
     "counter-80.json: field paperWidth: choice \"80 mm\" has 1 digit for 2 bits."},
    {"NearMissName",
     nullptr,
     {"--model", "virtual", "fields", "set", "paperWidht=80 mm"},
     "'paperWidht' is not a field of the model virtual; did you mean paperWidth? Its fields are "},
    {"FarMissName",
     nullptr,
     {"--model", "virtual", "fields", "get", "papr"},
     "'papr' is not a field of the model virtual. Its fields are printDensity, paperWidth, "},
    {"WrongValue",
     nullptr,
     {"--model", "virtual", "fields", "set", "paperWidth=60 mm"},
     "paperWidth (Paper width) takes \"58 mm\" or \"80 mm\", not '60 mm'."},
    {"ReadOnly",
     nullptr,
     {"--model", "virtual", "fields", "set", "serviceMode=on"},
     "serviceMode (Service mode) is read-only in the model virtual"},
    {"TwoValues",
     nullptr,
     {"--model", "virtual", "fields", "set", "buzzer=on", "Buzzer=off"},
     "buzzer is given both on and off; give it once."},
    {"NotAnAssignment",
     nullptr,
     {"--model", "virtual", "fields", "set", "buzzer"},
     "'buzzer' is not NAME=VALUE"},
    {"ProfileFieldsWithoutModel",
     R"({"format": "prncfg-profile", "version": 1, "fields": {"buzzer": "on"}})",
     {"apply", "@/profile.json"},
     "is not usable: fields need a model: give \"model\" in the profile or --model."},
    {"ProfileAndOptionDisagree",
     R"({"format": "prncfg-profile", "version": 1, "model": "virtual", "fields": {"buzzer": "on"}})",
     {"--model", "@/other.json", "apply", "@/profile.json"},
     "is for the model virtual, but --model names other; give one of them."},
    {"FieldAgainstSwitches",
     R"({"format": "prncfg-profile", "version": 1, "model": "virtual",
         "switches": [{"number": 2, "bits": "22222220"}], "fields": {"paperWidth": "80 mm"}})",
     {"apply", "@/profile.json"},
     "fields.paperWidth asks for bit 1 of switch 2 to be 1, but switches[1].bits asks for 0."},
    {"ProfileReadOnlyField",
     R"({"format": "prncfg-profile", "version": 1, "model": "virtual", "fields": {"serviceMode": "on"}})",
     {"apply", "@/profile.json"},
     "fields.serviceMode is read-only in the model virtual"},
    {"ProfileWrongValue",
     R"({"format": "prncfg-profile", "version": 1, "model": "virtual", "fields": {"paperWidth": "80 MM"}})",
     {"apply", "@/profile.json"},
     "fields.paperWidth must be \"58 mm\" or \"80 mm\"."},
    {"ProfileBrokenModel",
     R"({"format": "prncfg-profile", "version": 1, "model": "counter-80.json", "fields": {"paperWidth": "80 mm"}})",
     {"apply", "@/profile.json"},
     "counter-80.json: field paperWidth: choice \"80 mm\" has 1 digit"},
};

TEST_F(UsageErrors, BadModelsAndFieldsSendNothing) {
  WriteFile(dir_.File("counter-80.json"), kShortChoiceModel);
  WriteFile(dir_.File("other.json"), R"({"format": "prncfg-model", "version": 1, "model": "other",
    "name": "Another", "fields": [{"name": "buzzer", "label": "Buzzer", "switch": 8, "bits": [8]}]})");
  for (const auto& c : kModelCases) {
    SCOPED_TRACE(c.name);
    if (c.profile != nullptr) WriteFile(dir_.File("profile.json"), c.profile);
    ExpectRefused(c.args, c.text);
  }
}

}  // namespace
}  // namespace prncfg::e2e
