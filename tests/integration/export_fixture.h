// An engine made through the exports over a scripted port with a printer
// model behind it, on the fake platform, with its progress reports recorded.
#pragma once

#include <gtest/gtest.h>
#include <prncfg.h>

#include <vector>

#include "fake_platform.h"
#include "printer_bytes.h"
#include "scripted_port.h"

namespace prncfg::test {

// A printer model behind a scripted port and an engine over it made through
// the exports, with its progress reports recorded, on a fake platform of its
// own.
struct PrinterRig {
  PrinterRig() {
    engine = Initialize(port.port());
    registered = RegisterCallback(engine, &PrinterRig::Record, &progress);
  }
  ~PrinterRig() { Finalize(&engine); }
  PrinterRig(const PrinterRig&) = delete;
  PrinterRig& operator=(const PrinterRig&) = delete;

  // A progress callback that appends each percentage to the vector its
  // context points to.
  static int32_t Record(int32_t percent, void* context) {
    static_cast<std::vector<int>*>(context)->push_back(percent);
    return 0;
  }

  FakePlatform platform;
  ScriptedPort port;
  PrinterOnPort printer{port};
  EngineHandle engine = nullptr;
  std::vector<int> progress;
  int32_t registered = 0;  // what RegisterCallback answered
};

class ExportTest : public testing::Test, protected PrinterRig {
 protected:
  void SetUp() override {
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(registered, PRNCFG_OK);
    blocksAtStart = platform.liveBlocks();
  }
  void TearDown() override {
    Finalize(&engine);
    EXPECT_EQ(platform.liveBlocks(), 0) << "a block was not released";
  }

  // Blocks an operation left behind besides the engine: at most the reply
  // the engine keeps for later.
  int BlocksKept() const { return platform.liveBlocks() - blocksAtStart; }

  int blocksAtStart = 0;
};

}  // namespace prncfg::test
