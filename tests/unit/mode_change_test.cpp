// User setting mode: the enter command with its acknowledgement, the end
// command, and building a customized-value command by key.
#include <gtest/gtest.h>

#include "commands/user_setting_commands.h"
#include "engine/mode_change_engine.h"
#include "fake_platform.h"
#include "scripted_port.h"

namespace prncfg {
namespace {

using test::Bytes;
using test::kAck;
using test::kEnter;
using test::kExit;

class ModeChange : public testing::Test {
 protected:
  test::FakePlatform platform;
  test::ScriptedPort port;
  CModeChangeEngine engine{port.port()};
  const COrvCustumValue builder{};
};

TEST_F(ModeChange, EnterReplies) {
  struct Case {
    const char* name;
    std::vector<test::ReadStep> reads;
    ResultCode result;
  };
  const Case cases[] = {
      {"acknowledged", {{PRNCFG_PORT_OK, kAck, {}}}, 1},
      {"acknowledged after other bytes", {{PRNCFG_PORT_OK, {0x41, 0x37, 0x20, 0x00}, {}}}, 1},
      {"short reply", {{PRNCFG_PORT_OK, {0x37, 0x00}, {}}}, -50},
      {"another reply", {{PRNCFG_PORT_OK, {0x37, 0x22, 0x00}, {}}}, -50},
      {"silence", {}, -64},
      {"read failure", {{PRNCFG_PORT_IO_ERROR, {}, {}}}, -60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedPort scripted;
    CModeChangeEngine link(scripted.port());
    for (const auto& step : c.reads) scripted.QueueRead(step);
    EXPECT_EQ(link.EnterUserSettingMode(&builder), c.result);
    EXPECT_EQ(scripted.sent(), kEnter);
    EXPECT_EQ(scripted.CallLetters().substr(0, 3), "CWR");
  }
}

TEST_F(ModeChange, ExitSendsTheEndCommandAndReadsNothing) {
  port.QueueReply(kAck);
  ASSERT_EQ(engine.EnterUserSettingMode(&builder), 1);
  port.ClearCalls();
  EXPECT_EQ(engine.ExitUserSettingMode(&builder), 1);
  EXPECT_EQ(port.sent(), kExit);
  EXPECT_EQ(port.CallLetters(), "CW");
  // The acknowledgement is still held.
  EXPECT_EQ(Bytes(engine.Response(), engine.Response() + engine.ResponseLength()), kAck);
}

TEST_F(ModeChange, CommandsThatCannotBeBuiltSendNothing) {
  EXPECT_EQ(engine.SendCustomValueCommand(&builder, 43), -9997);
  EXPECT_EQ(engine.SendCustomValueCommand(&builder, CUSTOM_KEY42), -9995);
  EXPECT_EQ(engine.SendCustomValueCommand(nullptr, CUSTOM_ENTER_USER_SETTING), -9998);
  EXPECT_EQ(engine.EnterUserSettingMode(nullptr), -9998);
  EXPECT_EQ(engine.ExitUserSettingMode(nullptr), -9998);
  platform.FailAllocation(1);
  EXPECT_EQ(engine.SendCustomValueCommand(&builder, 198), -45);
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_EQ(platform.liveBlocks(), 0);

  EXPECT_EQ(engine.SendCustomValueCommand(&builder, 198), 1);
  EXPECT_EQ(port.sent(), (Bytes{0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0xBE}));
}

}  // namespace
}  // namespace prncfg
