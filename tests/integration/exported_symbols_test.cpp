// Each shared library exports exactly the functions of its C interface, read
// from its dynamic symbol table: libprncfg its eight, libprncfg-port its four.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  const std::string command = "nm -D --defined-only " + library;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::set<std::string> names;
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char type = 0;
    char name[400] = {};
    // "address type name"
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2) names.insert(name);
  }
  EXPECT_EQ(pclose(pipe), 0);
  return names;
}

TEST(ExportedSymbols, ExactlyTheEightFunctions) {
  const std::set<std::string> expected = {"Initialize",
                                          "Finalize",
                                          "RegisterCallback",
                                          "UnregisterCallback",
                                          "GetMemorySwitchSettings",
                                          "SetMemorySwitchSettings",
                                          "GetPrinterSetting",
                                          "SetPrinterSetting"};
  EXPECT_EQ(DefinedDynamicSymbols(PRNCFG_LIBRARY_PATH), expected);
}

#ifdef PRNCFG_PORT_LIBRARY_PATH
TEST(ExportedSymbols, PortLibraryExactlyItsFourFunctions) {
  const std::set<std::string> expected = {"PrncfgPortOpen", "PrncfgPortRecord", "PrncfgPortClose",
                                          "PrncfgPortList"};
  EXPECT_EQ(DefinedDynamicSymbols(PRNCFG_PORT_LIBRARY_PATH), expected);
}
#endif

}  // namespace
