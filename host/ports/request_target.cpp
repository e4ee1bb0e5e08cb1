// Splits a request target into its path and query items.
#include "ports/request_target.h"

#include <string_view>

namespace prncfg::host {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decoded(std::string_view text, QueryEncoding encoding) {
  if (encoding == QueryEncoding::kVerbatim) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

}  // namespace

const QueryItem* RequestTarget::Find(const std::string& name) const {
  for (const QueryItem& item : query) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

RequestTarget SplitRequestTarget(const std::string& text, QueryEncoding encoding) {
  RequestTarget target;
  const size_t mark = text.find('?');
  target.path = text.substr(0, mark);
  if (mark == std::string::npos) return target;
  std::string_view rest(text);
  rest.remove_prefix(mark + 1);
  while (true) {
    const size_t amp = rest.find('&');
    const std::string_view item = rest.substr(0, amp);
    const size_t eq = item.find('=');
    QueryItem parsed;
    parsed.name = Decoded(item.substr(0, eq), encoding);
    parsed.hasValue = eq != std::string_view::npos;
    if (parsed.hasValue) parsed.value = Decoded(item.substr(eq + 1), encoding);
    target.query.push_back(std::move(parsed));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return target;
}

}  // namespace prncfg::host
