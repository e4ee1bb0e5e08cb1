// The shared library exports exactly the eight functions of the C interface,
// read from its dynamic symbol table.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

TEST(ExportedSymbols, ExactlyTheEightFunctions) {
  const std::string command = std::string("nm -D --defined-only ") + PRNCFG_LIBRARY_PATH;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char type = 0;
    char name[400] = {};
    // "address type name"
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2) names.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  const std::set<std::string> expected = {"Initialize",
                                          "Finalize",
                                          "RegisterCallback",
                                          "UnregisterCallback",
                                          "GetMemorySwitchSettings",
                                          "SetMemorySwitchSettings",
                                          "GetPrinterSetting",
                                          "SetPrinterSetting"};
  EXPECT_EQ(names, expected);
}

}  // namespace
