// --version of prncfg and prncfg-sim: the tool's version and the public
// header's, both the project version that the build was configured with.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

TEST(Version, BothToolsPrintTheProjectVersionForToolAndHeader) {
  const std::string version = PRNCFG_PROJECT_VERSION;
  for (const std::string& tool : {kCli, kSim}) {
    SCOPED_TRACE(tool);
    const std::string name = tool.substr(tool.rfind('/') + 1);
    const RunResult result = RunProgram(tool, {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, name + " " + version + " (libprncfg header " + version + ")\n");
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace prncfg::e2e
