// The real libprncfg.so driving the virtual printer through PortBinding, over
// the in-process sim: port, a serial port on a real pty and TCP on 127.0.0.1,
// with the printer's faults.
#include <gtest/gtest.h>
#include <prncfg.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ports/connection.h"
#include "ports/port_binding.h"
#include "ports/sim_connection.h"
#include "served_line.h"
#include "test_time.h"

namespace prncfg::host {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ServedLine;

// The library over one connection for the length of a test.
class Engine {
 public:
  explicit Engine(const std::string& uri, int timeoutMs = test::ScaledMs(1000))
      : connection_(OpenConnection(uri, Options(timeoutMs))),
        binding_(*connection_),
        engine_(Initialize(binding_.port())) {}
  ~Engine() { Finalize(&engine_); }

  int32_t Read(std::vector<MemorySwitchRecord>& records) {
    return GetMemorySwitchSettings(engine_, static_cast<int32_t>(records.size()), records.data());
  }
  int32_t Write(std::vector<MemorySwitchRecord>& records) {
    return SetMemorySwitchSettings(engine_, static_cast<int32_t>(records.size()), records.data());
  }
  EngineHandle handle() { return engine_; }
  Connection& connection() { return *connection_; }
  VirtualPrinter& sim() { return dynamic_cast<SimConnection&>(*connection_).Printer(); }

 private:
  static ConnectionOptions Options(int timeoutMs) {
    ConnectionOptions options;
    options.timeoutMs = timeoutMs;
    return options;
  }
  std::unique_ptr<Connection> connection_;
  PortBinding binding_;
  EngineHandle engine_;
};

std::vector<MemorySwitchRecord> Switches(std::initializer_list<int> numbers) {
  std::vector<MemorySwitchRecord> records;
  for (int number : numbers)
    records.push_back({static_cast<uint8_t>(number), {9, 9, 9, 9, 9, 9, 9, 9}});
  return records;
}

// bits[0] is bit 1.
MemorySwitchRecord Record(int number, const std::string& bit8to1) {
  MemorySwitchRecord record{static_cast<uint8_t>(number), {}};
  for (int bit = 1; bit <= 8; ++bit)
    record.bits[bit - 1] = static_cast<uint8_t>(bit8to1[8 - bit] - '0');
  return record;
}

std::string Bits(const MemorySwitchRecord& record) {
  std::string text;
  for (int bit = 8; bit >= 1; --bit) text += static_cast<char>('0' + record.bits[bit - 1]);
  return text;
}

TEST(LibraryOverSim, ReadsWritesAndLeavesBitsMarkedTwo) {
  Engine engine("sim:");
  engine.sim().SetSwitch(3, 0b10100101);
  auto records = Switches({1, 3, 8});
  ASSERT_EQ(engine.Read(records), PRNCFG_OK);
  EXPECT_EQ(Bits(records[0]), "00000000");
  EXPECT_EQ(Bits(records[1]), "10100101");

  std::vector<MemorySwitchRecord> write = {Record(3, "22220000"), Record(8, "10000001")};
  ASSERT_EQ(engine.Write(write), PRNCFG_OK);
  EXPECT_EQ(engine.sim().Switch(3), 0b10100000);
  EXPECT_EQ(engine.sim().Switch(8), 0b10000001);
  EXPECT_FALSE(engine.sim().InUserMode());
  ASSERT_EQ(engine.Read(records), PRNCFG_OK);
  EXPECT_EQ(Bits(records[1]), "10100000");
  EXPECT_EQ(Bits(records[2]), "10000001");
}

TEST(LibraryOverSim, PrinterSettingsRoundTrip) {
  Engine engine("sim:");
  PrinterSetting setting{};
  setting.selectMask = PRNCFG_SELECT_SWITCH1_BIT5 | PRNCFG_SELECT_SWITCH8_BIT8;
  setting.switch1Bit5 = 1;
  setting.switch8Bit8 = 1;
  ASSERT_EQ(SetPrinterSetting(engine.handle(), &setting), PRNCFG_OK);
  EXPECT_EQ(engine.sim().Switch(1), 0b00010000);
  EXPECT_EQ(engine.sim().Switch(8), 0b10000000);
  PrinterSetting read{};
  read.selectMask = PRNCFG_SELECT_ALL;
  ASSERT_EQ(GetPrinterSetting(engine.handle(), &read), PRNCFG_OK);
  EXPECT_EQ(read.switch1Bit5, 1u);
  EXPECT_EQ(read.switch8Bit8, 1u);
  EXPECT_EQ(read.switch8Bit8Inverted, 0u);
  EXPECT_EQ(read.switch1Bit1, 0u);
}

TEST(LibraryOverSim, StateFileKeepsWritesAcrossConnections) {
  char dir[] = "/tmp/prncfg-lib-state-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/printer.json";
  {
    Engine engine("sim:" + path);
    std::vector<MemorySwitchRecord> write = {Record(5, "00000100")};
    ASSERT_EQ(engine.Write(write), PRNCFG_OK);
  }
  std::ifstream in(path);
  EXPECT_EQ(nlohmann::json::parse(in)["switches"]["5"], "00000100");
  {
    Engine engine("sim:" + path);
    auto records = Switches({5});
    ASSERT_EQ(engine.Read(records), PRNCFG_OK);
    EXPECT_EQ(Bits(records[0]), "00000100");
  }
  std::filesystem::remove_all(dir);
}

struct FaultCase {
  const char* query;
  bool write;        // the operation: a write of switch 1, else a read of 1 to 8
  int32_t expected;  // its result
};

TEST(LibraryOverSim, FaultsGiveTheirResults) {
  const FaultCase cases[] = {
      {"noack", true, PRNCFG_ERR_PRINTER},
      {"noack", false, PRNCFG_OK},
      {"garble=header", false, PRNCFG_ERR_BAD_RESPONSE},
      {"garble=no-nul", false, PRNCFG_ERR_BAD_RESPONSE},
      {"garble=header", true, PRNCFG_OK},
      {"chunk=1", false, PRNCFG_OK},
      {"chunk=2&chunk-gap-ms=3", false, PRNCFG_OK},
      {"chunk=1", true, PRNCFG_OK},
      {"busy=3", true, PRNCFG_OK},  // three pauses of 500 ms
      {"busy=6", true, PRNCFG_ERR_PRINTER},
      {"baud=9600", false, PRNCFG_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (c.write ? " write" : " read"));
    Engine engine(std::string("sim:?") + c.query, 300);
    std::vector<MemorySwitchRecord> records =
        c.write ? std::vector<MemorySwitchRecord>{Record(1, "00000011")}
                : Switches({1, 2, 3, 4, 5, 6, 7, 8});
    engine.sim().SetSwitch(4, 0x5A);
    EXPECT_EQ(c.write ? engine.Write(records) : engine.Read(records), c.expected);
    if (c.write) {
      EXPECT_EQ(engine.sim().Switch(1), c.expected == PRNCFG_OK ? 3 : 0);
    } else if (c.expected == PRNCFG_OK) {
      EXPECT_EQ(Bits(records[3]), "01011010");
    }
  }
}

TEST(LibraryOverSim, SilentPrinterIsReportedAfterAboutTheTimeout) {
  constexpr int kTimeoutMs = 400;
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    Engine engine("sim:?silent", kTimeoutMs);
    auto records =
        write ? std::vector<MemorySwitchRecord>{Record(1, "00000001")} : Switches({1, 2});
    const auto start = Clock::now();
    EXPECT_EQ(write ? engine.Write(records) : engine.Read(records), PRNCFG_ERR_NO_RESPONSE);
    EXPECT_LT(Clock::now() - start,
              std::chrono::milliseconds(kTimeoutMs + test::ScaledMs(2 * kTimeoutMs)));
  }
}

void ExpectReadAndWriteOver(ServedLine& line, const std::string& uri) {
  {
    Engine engine(uri);
    std::vector<MemorySwitchRecord> write = {Record(2, "11000011"), Record(7, "00111100")};
    ASSERT_EQ(engine.Write(write), PRNCFG_OK);
    auto records = Switches({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(engine.Read(records), PRNCFG_OK);
    EXPECT_EQ(Bits(records[1]), "11000011");
    EXPECT_EQ(Bits(records[6]), "00111100");
    EXPECT_EQ(Bits(records[7]), "00000000");
    PrinterSetting setting{};
    setting.selectMask = PRNCFG_SELECT_SWITCH6_BIT1;
    setting.switch6Bit1 = 1;
    ASSERT_EQ(SetPrinterSetting(engine.handle(), &setting), PRNCFG_OK);
  }
  line.Stop();
  EXPECT_EQ(line.printer().Switch(2), 0b11000011);
  EXPECT_EQ(line.printer().Switch(6), 0b00000001);
  EXPECT_FALSE(line.printer().InUserMode());
}

TEST(LibraryOverLines, SerialPtyAtNineThousandSixHundredBaud) {
  SimOptions options;
  options.faults.baud = 9600;
  auto line = ServedLine::Pty(options);
  ExpectReadAndWriteOver(*line, line->uri() + "?baud=9600");
}

TEST(LibraryOverLines, TcpOnLoopback) {
  auto line = ServedLine::Tcp();
  ExpectReadAndWriteOver(*line, line->uri());
}

TEST(LibraryOverLines, ChunkedRepliesOverTcp) {
  SimOptions options;
  options.faults.chunk = 3;
  options.faults.chunkGapMs = 5;
  auto line = ServedLine::Tcp(options);
  ExpectReadAndWriteOver(*line, line->uri());
}

}  // namespace
}  // namespace prncfg::host
