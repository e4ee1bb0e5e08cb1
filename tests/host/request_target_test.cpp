// The one split of a request target, for port URIs (verbatim) and the
// screen's HTTP requests (percent-decoded).
#include "ports/request_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prncfg::host {
namespace {

// An item as NAME=VALUE, or NAME alone when it has no '='.
std::vector<std::string> Items(const RequestTarget& target) {
  std::vector<std::string> items;
  for (const QueryItem& item : target.query) {
    items.push_back(item.hasValue ? item.name + "=" + item.value : item.name);
  }
  return items;
}

TEST(RequestTarget, SplitsThePathAndEachItemInOrder) {
  struct Case {
    const char* text;
    QueryEncoding encoding;
    const char* path;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"printer.json", QueryEncoding::kVerbatim, "printer.json", {}},
      {"printer.json?noack&chunk=3",
       QueryEncoding::kVerbatim,
       "printer.json",
       {"noack", "chunk=3"}},
      // An empty query, or one ending on '&', is an empty item, which the
      // reader of the query then refuses by name.
      {"?", QueryEncoding::kVerbatim, "", {""}},
      {"/dev/ttyUSB0?baud=9600&", QueryEncoding::kVerbatim, "/dev/ttyUSB0", {"baud=9600", ""}},
      {"x?a==b&=c", QueryEncoding::kVerbatim, "x", {"a==b", "=c"}},
      // A port URI's path and options are taken as written: a Windows path,
      // a '%' and a '+' stay.
      {"C:\\prncfg\\a%20b+c.json?x=%41",
       QueryEncoding::kVerbatim,
       "C:\\prncfg\\a%20b+c.json",
       {"x=%41"}},
      // An HTTP query is decoded, its path is not.
      {"/api%2Fread?switches=1%2C5+8&%74oken=ab",
       QueryEncoding::kPercent,
       "/api%2Fread",
       {"switches=1,5 8", "token=ab"}},
      // A '%' without two hex digits stands for itself.
      {"/?a=%4&b=%zz&c=100%", QueryEncoding::kPercent, "/", {"a=%4", "b=%zz", "c=100%"}},
      {"/?a=%26b%3Dc", QueryEncoding::kPercent, "/", {"a=&b=c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RequestTarget target = SplitRequestTarget(c.text, c.encoding);
    EXPECT_EQ(target.path, c.path);
    EXPECT_EQ(Items(target), c.items);
  }
}

TEST(RequestTarget, FindsTheFirstItemOfAName) {
  const RequestTarget target =
      SplitRequestTarget("/?check&token=a&token=b", QueryEncoding::kPercent);
  ASSERT_NE(target.Find("token"), nullptr);
  EXPECT_EQ(target.Find("token")->value, "a");
  ASSERT_NE(target.Find("check"), nullptr);
  EXPECT_FALSE(target.Find("check")->hasValue);
  EXPECT_EQ(target.Find("switches"), nullptr);
  EXPECT_EQ(SplitRequestTarget("/", QueryEncoding::kPercent).Find(""), nullptr);
}

}  // namespace
}  // namespace prncfg::host
