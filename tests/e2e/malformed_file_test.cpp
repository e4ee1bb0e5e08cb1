// Backup files whose content the JSON library itself refuses or cannot hand
// over as the type we ask for: each is a file error (exit 2, kind "file") in
// our own words, never an unexpected failure, and nothing reaches the printer.
#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

struct MalformedFile {
  const char* name;
  const char* content;
};

const MalformedFile kMalformedFiles[] = {
    {"HugeNumberInAnIgnoredMember", R"({"format": "prncfg-switches", "version": 1, "note": 1e400,)"
                                    R"( "switches": [{"number": 1, "bits": "00000000"}]})"},
    {"HugeSwitchNumber",
     R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 1e400, "bits": "00000000"}]})"},
    {"HugeNegativeVersion", R"({"format": "prncfg-switches", "version": -1e400, "switches": []})"},
    {"FormatIsANumber",
     R"({"format": 1, "version": 1, "switches": [{"number": 1, "bits": "00000000"}]})"},
    {"FormatIsNull", R"({"format": null, "version": 1, "switches": []})"},
    {"FormatIsAList", R"({"format": ["prncfg-switches"], "version": 1, "switches": []})"},
    {"NotUtf8", "{\"format\": \"prncfg-switches\xff\", \"version\": 1}"},
};

TEST(MalformedBackupFiles, AreFileErrorsInOurWords) {
  TempDir dir;
  const std::string state = dir.File("state.json");
  const std::string file = dir.File("bad.json");
  for (const MalformedFile& bad : kMalformedFiles) {
    SCOPED_TRACE(bad.name);
    WriteFile(file, bad.content);
    for (const char* command : {"restore", "diff"}) {
      SCOPED_TRACE(command);
      const RunResult result =
          RunProgram(kCli, {"--port", "sim:" + state, "--json", command, file});
      EXPECT_EQ(result.status, 2) << result.out << result.err;
      const nlohmann::json doc = ParseJson(result.out);
      EXPECT_EQ(doc["error"]["kind"], "file");
      const std::string message = doc["error"]["message"].is_string()
                                      ? doc["error"]["message"].get<std::string>()
                                      : std::string();
      EXPECT_EQ(message.rfind("The backup file " + file, 0), 0u) << message;
      EXPECT_EQ(message.find("Unexpected failure"), std::string::npos) << message;
      EXPECT_EQ(message.find("out_of_range"), std::string::npos) << message;
      EXPECT_EQ(message.find("type_error"), std::string::npos) << message;
    }
    EXPECT_FALSE(FileExists(state)) << "a write reached the printer";
  }
}

}  // namespace
}  // namespace prncfg::e2e

namespace prncfg::e2e {
namespace {

std::string ManyKeys(int count, const std::string& value) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += (i == 0 ? "\"k" : ", \"k") + std::to_string(i) + "\": " + value;
  }
  return text;
}

// Files of tens of thousands of keys, under the size bound: a backup ignores
// them at its top, a profile refuses an object wider than any of its own
// before it reads the file in order. (bench/hostile_files.sh times them.)
TEST(HugeObjects, AreJudgedByTheFormatsRules) {
  TempDir dir;
  const std::string state = dir.File("state.json");
  const std::string file = dir.File("wide.json");
  WriteFile(file, R"({"format": "prncfg-switches", "version": 1, )" + ManyKeys(60000, "0") +
                      R"(, "switches": [{"number": 1, "bits": "00000000"}]})");
  RunResult result = RunProgram(kCli, {"--port", "sim:" + state, "diff", file});
  EXPECT_EQ(result.status, 0) << result.err;
  WriteFile(file, R"({"format": "prncfg-profile", "version": 1, "settings": {)" +
                      ManyKeys(60000, "\"on\"") + "}}");
  result = RunProgram(kCli, {"--port", "sim:" + state, "apply", file, "--check"});
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_NE(result.err.find("it holds an object of 60000 keys, more than any object of a "
                            "profile has (16)"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace prncfg::e2e
