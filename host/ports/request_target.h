// A request target, PATH?NAME=VALUE&NAME..., as a port URI writes one after
// its kind (sim:printer.json?noack&chunk=3) and an HTTP request after its
// method (/api/read?switches=1-8): split once, here, for both.
#pragma once

#include <string>
#include <vector>

namespace prncfg::host {

struct QueryItem {
  std::string name;
  std::string value;  // empty when the item has no '='
  bool hasValue = false;
};

struct RequestTarget {
  std::string path;              // everything before the first '?', as written
  std::vector<QueryItem> query;  // in order; an empty query ("x?") is one empty item

  // The first item called `name`; null when there is none.
  const QueryItem* Find(const std::string& name) const;
};

// How the query's names and values are written: as they are (a port URI's
// paths and options), or percent-encoded with '+' for a space (an HTTP
// query); a '%' not followed by two hex digits stands for itself.
enum class QueryEncoding { kVerbatim, kPercent };

RequestTarget SplitRequestTarget(const std::string& text, QueryEncoding encoding);

}  // namespace prncfg::host
