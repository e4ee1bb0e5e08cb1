// prncfg.exe under Wine against the Linux prncfg-sim, over TCP on 127.0.0.1
// and over a COM port: every command, its text and JSON output, and what
// reached the printer's state file.
#include <gtest/gtest.h>

#include "wine_printer.h"

namespace prncfg::windows_e2e {
namespace {

using nlohmann::json;

class RoundTrip : public ::testing::TestWithParam<Line> {
 protected:
  void Ok(const std::vector<std::string>& args) {
    const RunResult result = printer_.Run(args);
    EXPECT_EQ(result.status, 0) << "stdout: " << result.out << "\nstderr: " << result.err;
  }
  json Json(const std::vector<std::string>& args, int expectedStatus = 0) {
    std::vector<std::string> full = {"--json"};
    full.insert(full.end(), args.begin(), args.end());
    const RunResult result = printer_.Run(full);
    EXPECT_EQ(result.status, expectedStatus) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    return e2e::ParseJson(result.out);
  }

  TempDir dir_;
  WindowsPrinter printer_{GetParam(), dir_};
};

TEST_P(RoundTrip, ReadWriteAndSet) {
  RunResult result = printer_.Run({"read", "1", "5"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "switch  bits 8..1  hex\n"
            "     1  00000000   00\n"
            "     5  00000000   00\n");
  EXPECT_EQ(result.err, "");

  // --trace shows every byte both ways: the request for switch 2 and its reply.
  result = printer_.Run({"--trace", "read", "2"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("-> 1d 28 45 02 00 04 02\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("<- 37 21 30 30 30 30 30 30 30 30 00\n"), std::string::npos)
      << result.err;

  Ok({"write", "1=10000001", "3=11110000"});
  Ok({"set", "5.3=1", "3.8=0"});
  const auto saved = printer_.SavedSwitches();
  EXPECT_EQ(saved.at(1), "10000001");
  EXPECT_EQ(saved.at(3), "01110000");
  EXPECT_EQ(saved.at(5), "00000100");

  const json doc = Json({"read", "3", "5"});
  ASSERT_EQ(doc["switches"].size(), 2u) << doc.dump();
  EXPECT_EQ(doc["switches"][0]["bits"], "01110000");
  EXPECT_EQ(doc["switches"][0]["hex"], "70");
  EXPECT_EQ(doc["switches"][1]["bits"], "00000100");
  // One set command per write, each inside user setting mode.
  const std::string log = printer_.SimLog();
  EXPECT_NE(log.find("set 1,3"), std::string::npos) << log;
  EXPECT_NE(log.find("set 5,3"), std::string::npos) << log;
}

TEST_P(RoundTrip, SettingsByName) {
  Ok({"settings", "set", "switch5Bit3=on", "switch8Bit1=on"});
  const auto saved = printer_.SavedSwitches();
  EXPECT_EQ(saved.at(5), "00000100");
  EXPECT_EQ(saved.at(8), "00000001");
  const json doc = Json({"settings", "get", "switch5Bit3", "switch8Bit1", "switch1Bit5"});
  EXPECT_EQ(doc["settings"],
            (json{{"switch5Bit3", true}, {"switch8Bit1", true}, {"switch1Bit5", false}}));
}

// Backup files named the Windows way: a drive letter and backslashes.
TEST_P(RoundTrip, BackupDiffRestoreWithWindowsPaths) {
  Ok({"write", "2=00001111", "6=10101010"});
  const std::string saved = dir_.File("saved.json");
  Ok({"backup", WindowsPath(saved), "2", "6"});
  const json file = e2e::ParseJson(e2e::ReadFile(saved));
  EXPECT_EQ(file["format"], "prncfg-switches");
  EXPECT_EQ(file["switches"].size(), 2u);

  Ok({"diff", WindowsPath(saved)});
  Ok({"set", "6.1=1", "--backup", WindowsPath(dir_.File("before.json"))});
  EXPECT_EQ(e2e::ParseJson(e2e::ReadFile(dir_.File("before.json")))["switches"][0]["bits"],
            "10101010");

  RunResult result = printer_.Run({"diff", WindowsPath(saved)});
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_NE(result.out.find("6"), std::string::npos) << result.out;
  const json differences = Json({"diff", WindowsPath(saved)}, 3);
  ASSERT_EQ(differences["differences"].size(), 1u) << differences.dump();
  EXPECT_EQ(differences["differences"][0]["number"], 6);

  Ok({"restore", WindowsPath(saved)});
  EXPECT_EQ(printer_.SavedSwitches().at(6), "10101010");
  Ok({"diff", WindowsPath(saved)});
}

INSTANTIATE_TEST_SUITE_P(Lines, RoundTrip, ::testing::Values(Line::kTcp, Line::kCom),
                         [](const auto& info) { return LineName(info.param); });

// The same port named \\.\COM12, at 9600 baud with the replies paced.
TEST(ComPort, DeviceNameFormAndPacedLine) {
  TempDir dir;
  WindowsPrinter printer(Line::kCom, dir, {"--baud", "9600"});
  const RunResult result =
      RunExe({"--port", std::string("serial:\\\\.\\") + kComPort + "?baud=9600", "read"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("     8  00000000   00\n"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace prncfg::windows_e2e
