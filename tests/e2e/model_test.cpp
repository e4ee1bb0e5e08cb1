// Model files through the real binaries, on the built-in printer and on
// prncfg-sim over TCP: fields read and written by their names with the
// other bits kept, the fields after read's table, reset and its drift
// check, profiles with fields, and the search path with a user's own file.
#include <stdlib.h>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;

// Every test has a model folder of its own as the user's, so that no model
// of the machine it runs on takes part.
class ModelEnvironment {
 public:
  explicit ModelEnvironment(const TempDir& dir) : config_(dir.File("config")) {
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ::unsetenv("PRNCFG_MODEL_PATH");
  }
  ~ModelEnvironment() { ::unsetenv("XDG_CONFIG_HOME"); }
  std::string UserModel(const std::string& name, const std::string& text) const {
    RunProgram("/bin/mkdir", {"-p", config_ + "/prncfg/models"});
    const std::string path = config_ + "/prncfg/models/" + name;
    WriteFile(path, text);
    return path;
  }

 private:
  std::string config_;
};

// prncfg --json ARGS, with no printer.
json RunProgramJson(std::vector<std::string> args, int* status) {
  args.insert(args.begin(), "--json");
  const RunResult result = RunProgram(kCli, args);
  *status = result.status;
  return ParseJson(result.out);
}

json FieldValues(const json& doc) {
  json values = json::object();
  for (const auto& field : doc["fields"]) values[field["name"].get<std::string>()] = field["value"];
  return values;
}

class Fields : public ::testing::TestWithParam<Transport> {
 protected:
  TempDir dir_;
  ModelEnvironment models_{dir_};
  PrinterUnderTest printer_{GetParam(), dir_};
};

TEST_P(Fields, AreReadAndWrittenByNameWithTheOtherBitsKept) {
  // Bits no field describes, and one of the pattern of paperWidth (2.2, 2.1)
  // that no choice names.
  ASSERT_EQ(printer_.Cli({"write", "2=10000010", "8=00000001"}).status, 0);
  int status = -1;
  json doc = printer_.CliJson({"--model", "virtual", "fields", "get"}, &status);
  ASSERT_EQ(status, 0) << doc.dump();
  EXPECT_EQ(doc["command"], "fields get");
  EXPECT_EQ(doc["model"], "virtual");
  EXPECT_EQ(FieldValues(doc), (json{{"printDensity", "light"},
                                    {"paperWidth", "unknown (10)"},
                                    {"autoCut", "off"},
                                    {"buzzer", "on"},
                                    {"serviceMode", "off"}}));
  EXPECT_EQ(doc["fields"][1], (json{{"name", "paperWidth"},
                                    {"label", "Paper width"},
                                    {"value", "unknown (10)"},
                                    {"default", "80 mm"},
                                    {"readOnly", false},
                                    {"switch", 2},
                                    {"bits", {2, 1}},
                                    {"digits", "10"}}));

  // Case is forgiven on the command line; one set command for both switches.
  const RunResult set =
      printer_.Cli({"--model", "virtual", "fields", "set", "PAPERWIDTH=80 MM", "buzzer=off"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("Wrote 2 switches"), std::string::npos) << set.out;
  ASSERT_EQ(printer_.Cli({"read", "1"}).status, 0);  // prncfg-sim has saved it
  const auto state = StateSwitches(printer_.state_file());
  EXPECT_EQ(state.at(2), "10000001");
  EXPECT_EQ(state.at(8), "10000001");  // buzzer off is bit 8 = 1

  doc = printer_.CliJson({"--model", "virtual", "fields", "get", "paperwidth", "BUZZER"});
  EXPECT_EQ(FieldValues(doc), (json{{"paperWidth", "80 mm"}, {"buzzer", "off"}}));

  // read: the fields of the switches read, after the table.
  doc = printer_.CliJson({"--model", "virtual", "read", "2", "3"});
  EXPECT_EQ(doc["switches"].size(), 2u);
  EXPECT_EQ(FieldValues(doc), (json{{"paperWidth", "80 mm"}}));
  const RunResult text = printer_.Cli({"--model", "virtual", "read", "2"});
  EXPECT_NE(text.out.find("paperWidth  80 mm"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Paper width (default)"), std::string::npos) << text.out;
}

TEST_P(Fields, ResetFindsAPrinterOffItsDefaultsAndPutsItBack) {
  ASSERT_EQ(printer_.Cli({"write", "1=10000000"}).status, 0);
  RunResult check = printer_.Cli({"--model", "virtual", "reset", "--check", "--exit-code"});
  EXPECT_EQ(check.status, 3) << check.err;
  EXPECT_NE(check.out.find("Paper width: 58 mm -> 80 mm"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("(--check: nothing was sent)"), std::string::npos) << check.out;
  ASSERT_EQ(printer_.Cli({"read", "1"}).status, 0);
  EXPECT_EQ(StateSwitches(printer_.state_file()).at(2), "00000000");

  int status = -1;
  const json doc = printer_.CliJson({"--model", "virtual", "reset"}, &status);
  ASSERT_EQ(status, 0) << doc.dump();
  EXPECT_EQ(doc["command"], "reset");
  EXPECT_EQ(doc["changed"], true);
  ASSERT_EQ(printer_.Cli({"read", "1"}).status, 0);
  const auto state = StateSwitches(printer_.state_file());
  EXPECT_EQ(state.at(1), "10000010");  // density normal; bit 8 is no field's
  EXPECT_EQ(state.at(2), "00000001");
  EXPECT_EQ(state.at(5), "00000100");
  EXPECT_EQ(state.at(8), "10000000");
  EXPECT_EQ(state.at(4), "00000000");  // serviceMode is read-only: never written

  check = printer_.Cli({"--model", "virtual", "reset", "--check", "--exit-code"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_P(Fields, AProfileNamesFieldsOfItsModel) {
  const std::string profile = dir_.File("shop.json");
  WriteFile(profile, R"({"format": "prncfg-profile", "version": 1, "model": "virtual",
    "switches": [{"number": 2, "bits": "12222222"}],
    "fields": {"paperWidth": "80 mm", "buzzer": "off"}})");
  const RunResult text = printer_.Cli({"apply", profile});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Paper width: 58 mm -> 80 mm"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Buzzer: on -> off"), std::string::npos) << text.out;
  ASSERT_EQ(printer_.Cli({"read", "1"}).status, 0);
  EXPECT_EQ(StateSwitches(printer_.state_file()).at(2), "10000001");

  int status = -1;
  const json doc = printer_.CliJson({"--model", "virtual", "apply", profile}, &status);
  ASSERT_EQ(status, 0) << doc.dump();
  EXPECT_EQ(doc["model"], "virtual");
  EXPECT_EQ(doc["fields"][0], (json{{"name", "paperWidth"},
                                    {"label", "Paper width"},
                                    {"before", "80 mm"},
                                    {"after", "80 mm"},
                                    {"changed", false},
                                    {"switch", 2},
                                    {"bits", {2, 1}}}));
}

INSTANTIATE_TEST_SUITE_P(Transports, Fields,
                         ::testing::Values(Transport::kInProcess, Transport::kTcp),
                         [](const auto& info) { return TransportName(info.param); });

// The virtual printer of a model: sim:STATE?model=ID in the utility's own
// process, prncfg-sim --model ID over TCP.
class ModelPrinter : public ::testing::TestWithParam<Transport> {
 protected:
  ModelPrinter() {
    if (GetParam() == Transport::kTcp) {
      server_ = std::make_unique<SimServer>(
          std::vector<std::string>{"--state", state_, "--tcp", "127.0.0.1:0", "--model", "virtual"},
          dir_.File("sim-stderr.txt"));
      uri_ = server_->uri();
    } else {
      uri_ = "sim:" + state_ + "?model=virtual";
    }
  }
  RunResult Cli(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--port", uri_});
    return RunProgram(kCli, args);
  }

  TempDir dir_;
  ModelEnvironment models_{dir_};
  std::string state_ = dir_.File("state.json");
  std::unique_ptr<SimServer> server_;
  std::string uri_;
};

TEST_P(ModelPrinter, StartsAtTheDefaultsAndKeepsItsReadOnlyBits) {
  RunResult result = Cli({"--model", "virtual", "reset", "--check", "--exit-code"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  result = Cli({"read", "1", "2", "8"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("     1  00000010"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("     2  00000001"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("     8  10000000"), std::string::npos) << result.out;

  // serviceMode (4.8) is read-only: the printer takes the set command but
  // keeps the bit, and the read-back says so; 4.1 beside it is written.
  result = Cli({"set", "4.8=1", "4.1=1"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("Switch 4 holds 00000001 where 12222221 was sent"), std::string::npos)
      << result.err;
  ASSERT_EQ(Cli({"read", "1"}).status, 0);
  EXPECT_EQ(StateSwitches(state_).at(4), "00000001");

  // A state the printer already has is its own, not the model's defaults.
  ASSERT_EQ(Cli({"--model", "virtual", "fields", "set", "buzzer=on"}).status, 0);
  server_.reset();
  uri_ = "sim:" + state_ + "?model=virtual";
  result = Cli({"--model", "virtual", "fields", "get", "buzzer", "paperWidth"});
  EXPECT_NE(result.out.find("buzzer      on"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Transports, ModelPrinter,
                         ::testing::Values(Transport::kInProcess, Transport::kTcp),
                         [](const auto& info) { return TransportName(info.param); });

TEST(ModelPrinterOption, ABrokenModelIsRefusedByBothForms) {
  TempDir dir;
  ModelEnvironment models(dir);
  const std::string bad = dir.File("bad.json");
  WriteFile(bad, R"({"format": "prncfg-model", "version": 1, "model": "bad", "name": "B",
    "fields": [{"name": "a", "label": "A", "switch": 1, "bits": [1, 2]}]})");
  const RunResult through = RunProgram(kCli, {"--port", "sim:?model=" + bad, "read"});
  EXPECT_NE(through.status, 0);
  EXPECT_NE(through.err.find("bad.json: field a: a flag (a field without choices) has exactly one "
                             "bit, not 2"),
            std::string::npos)
      << through.err;
  const RunResult sim = RunProgram(kSim, {"--tcp", "0", "--model", bad}, test::ScaledMs(5000));
  EXPECT_NE(sim.status, 0);
  EXPECT_NE(sim.err.find("bad.json: field a: a flag"), std::string::npos) << sim.err;
}

// A user's own file of the same id comes before the installed one, for the
// utility's commands and for a profile alike; a broken file hides no other.
TEST(ModelSearchPath, AUsersFileOverridesTheShippedOneAndABrokenOneIsListed) {
  TempDir dir;
  ModelEnvironment models(dir);
  const std::string mine = models.UserModel(
      "virtual.json", R"({"format": "prncfg-model", "version": 1, "model": "virtual",
      "name": "My own", "fields": [{"name": "cutter", "label": "Cutter", "switch": 5, "bits": [3]}]})");
  const std::string broken = models.UserModel("broken.json", "{");
  int status = -1;
  const json listed = RunProgramJson({"models"}, &status);
  ASSERT_EQ(status, 0) << listed.dump();
  ASSERT_FALSE(listed["models"].empty());
  json ours;
  for (const auto& model : listed["models"]) {
    if (model["model"] == "virtual") ours = model;
  }
  EXPECT_EQ(ours, (json{{"model", "virtual"}, {"name", "My own"}, {"file", mine}, {"fields", 1}}));
  ASSERT_EQ(listed["refused"].size(), 1u);
  EXPECT_EQ(listed["refused"][0]["file"], broken);
  EXPECT_NE(listed["refused"][0]["reason"].get<std::string>().find("is not valid JSON"),
            std::string::npos);

  const std::string state = dir.File("state.json");
  const RunResult set = RunProgram(
      kCli, {"--port", "sim:" + state, "--model", "virtual", "fields", "set", "cutter=on"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(StateSwitches(state).at(5), "00000100");
  const std::string profile = dir.File("p.json");
  WriteFile(profile, R"({"format": "prncfg-profile", "version": 1, "model": "virtual",
    "fields": {"cutter": "off"}})");
  const RunResult applied = RunProgram(kCli, {"--port", "sim:" + state, "apply", profile});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_NE(applied.out.find("Cutter: on -> off"), std::string::npos) << applied.out;
}

// reset has no profile: its report and its read-back complaint speak of the
// model whose defaults it wants.
TEST(Reset, SpeaksOfTheModelNotOfAProfile) {
  TempDir dir;
  ModelEnvironment models(dir);
  const std::string state = dir.File("state.json");
  RunResult result = RunProgram(
      kCli, {"--port", "sim:" + state + "?model=virtual", "--model", "virtual", "reset"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Nothing to change: the printer already holds what the model "
                            "virtual wants."),
            std::string::npos)
      << result.out;

  result = RunProgram(kCli, {"--port", "sim:" + dir.File("off.json") + "?ignore-set", "--model",
                             "virtual", "reset"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("switch 1 reads 00000000 where the model virtual wants 22222012"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("profile"), std::string::npos) << result.err;
}

TEST(ModelsShow, MapsEverySwitchBitByBit) {
  TempDir dir;
  ModelEnvironment models(dir);
  int status = -1;
  const json doc = RunProgramJson({"models", "show", "virtual"}, &status);
  ASSERT_EQ(status, 0) << doc.dump();
  ASSERT_EQ(doc["switches"][1]["number"], 2);
  EXPECT_EQ(doc["switches"][1]["undescribed"], (json{8, 7, 6, 5, 4, 3}));
  EXPECT_EQ(doc["switches"][1]["fields"][0]["values"],
            (json{{{"value", "58 mm"}, {"digits", "00"}}, {{"value", "80 mm"}, {"digits", "01"}}}));
  const RunResult text = RunProgram(kCli, {"models", "show", "virtual"});
  EXPECT_NE(text.out.find("bits 8,7,6,5,4,3"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("values 58 mm (00), 80 mm (01); default 80 mm"), std::string::npos)
      << text.out;
}

}  // namespace
}  // namespace prncfg::e2e
