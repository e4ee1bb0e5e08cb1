// The translations of port and builder statuses into result codes, every row
// and values beside them.
#include "engine/status_translation.h"

#include <gtest/gtest.h>
#include <prncfg_results.h>

#include <set>
#include <string>

namespace prncfg {
namespace {

struct PortCase {
  PortStatus status;
  ResultCode expected;
};

constexpr PortCase kPortCases[] = {
    {0x00000000, 1},     {0x80000000, -9999}, {0x80000001, -60},   {0x80000002, -60},
    {0x80000003, -64},   {0x80000004, -45},   {0x80000005, -50},   {0x80000006, -50},
    {0x80000007, -50},   {0x80000008, -50},   {0x80000009, -50},   {0x8000000A, -50},
    {0x8000000B, -9999}, {0x7FFFFFFF, -9999}, {0x00000001, -9999}, {0xFFFFFFFF, -9999},
};

TEST(ResultCodes, PortStatusTranslation) {
  for (const PortCase& c : kPortCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.status);
    EXPECT_EQ(MapPortStatus(c.status), c.expected);
  }
}

struct BuildCase {
  BuildStatus status;
  ResultCode expected;
};

constexpr BuildCase kBuildCases[] = {
    {0, 1},      {1, -9997},  {2, -45},           {3, -22},           {4, -9995},
    {5, -7},     {6, -9991},  {7, -24},           {8, -9992},         {9, -50},
    {10, -9999}, {-1, -9999}, {INT32_MIN, -9999}, {INT32_MAX, -9999},
};

TEST(ResultCodes, BuildStatusTranslation) {
  for (const BuildCase& c : kBuildCases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(MapBuildStatus(c.status), c.expected);
  }
}

// Every code a translation can give has a row in the public result table, so
// a host never shows "unknown" for a result of the library.
TEST(ResultCodes, EveryTranslatedCodeHasItsText) {
  std::set<ResultCode> codes;
  for (const PortCase& c : kPortCases) codes.insert(MapPortStatus(c.status));
  for (const BuildCase& c : kBuildCases) codes.insert(MapBuildStatus(c.status));
  for (const ResultCode code : codes) {
    SCOPED_TRACE(code);
    const PrncfgResultText text = PrncfgDescribeResult(code);
    EXPECT_NE(text.cause, PRNCFG_CAUSE_UNKNOWN);
    EXPECT_EQ(text.code, code);
    EXPECT_EQ(text.cause == PRNCFG_CAUSE_NONE, code == PRNCFG_OK);
  }
  std::set<std::string> names;
  for (const PrncfgResultText& row : kPrncfgResults) names.insert(row.name);
  EXPECT_EQ(names.size(), std::size(kPrncfgResults)) << "two rows share a name";
  EXPECT_EQ(PrncfgDescribeResult(0).cause, PRNCFG_CAUSE_UNKNOWN);
}

}  // namespace
}  // namespace prncfg
