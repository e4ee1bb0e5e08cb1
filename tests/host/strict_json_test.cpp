// The one JSON reader of every file, directly: each verdict it gives, and
// the flaws it must see through nesting (a key twice after an array, the
// same key in two objects).
#include "files/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace prncfg::host::files {
namespace {

TEST(StrictJson, EachFlawHasItsVerdict) {
  struct Case {
    std::string content;
    std::string verdict;
  };
  const Case cases[] = {
      {"{\"a\": 1}", ""},
      {"{\"a\": 1}\n\t\r\n", ""},
      {"{\"a\": [1], \"b\": {\"a\": 2}}", ""},
      {"[{\"a\": 1}, {\"a\": 2}]", ""},
      {"{\"x\": [{\"b\": 1}], \"b\": 2}", ""},
      {std::string("{\"a\": 1}\0{\"a\": 2}", 17), "is not a JSON file."},
      {"{\"a\": \"\x01\"}", "is not a JSON file."},
      {"{\"a\": 1} x", "is not valid JSON at line 1, column 10: unexpected 'x'."},
      {"{\"a\":\n 1,\n}", "is not valid JSON at line 3, column 1: unexpected '}'."},
      {"{\"a\": ", "is not valid JSON at line 1, column 7: the file ends before the JSON does."},
      {"", "is not valid JSON at line 1, column 1: the file ends before the JSON does."},
      {"{\"a\": 1e999}", "holds a number too large to read."},
      {"{\"a\": 1, \"a\": 2}", "gives the key \"a\" twice in one object."},
      {"{\"a\": [1], \"a\": 2}", "gives the key \"a\" twice in one object."},
      // The first key given twice is named.
      {"{\"a\": 1, \"a\": 2, \"b\": 1, \"b\": 2}", "gives the key \"a\" twice in one object."},
      {"{\"o\": {\"b\": 1, \"c\": [], \"b\": 2}}", "gives the key \"b\" twice in one object."},
      {"[[], {\"k\": {}, \"k\": 1}]", "gives the key \"k\" twice in one object."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    nlohmann::json document;
    EXPECT_EQ(ParseStrictJson(c.content, document), c.verdict);
  }
}

TEST(StrictJson, WidestCountsTheKeysOfTheLargestObject) {
  nlohmann::json document;
  size_t widest = 0;
  ASSERT_EQ(ParseStrictJson("{\"a\": {\"x\": 1, \"y\": 2, \"z\": [{\"p\": 1}]}, \"b\": 1}",
                            document, &widest),
            "");
  EXPECT_EQ(widest, 3u);
  EXPECT_EQ(document["a"]["z"][0]["p"], 1);
}

}  // namespace
}  // namespace prncfg::host::files
