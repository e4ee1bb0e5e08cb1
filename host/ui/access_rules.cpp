// The access checks of every request; see access_rules.h for their order.
#include "ui/access_rules.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace prncfg::ui {
namespace {

// Header values compared as the browser sends them; a host is compared
// without regard to case.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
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

// Whether any cookie named `name` in a Cookie header ("a=1; prncfg_session=T")
// has a value that `accepted` takes. Every pair of that name is tried: a
// page of another port on this host can add one of its own, which a
// browser may send first.
template <typename Accepted>
bool AnyCookie(const std::string& header, const std::string& name, Accepted accepted) {
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(start, end - start);
    const auto first = pair.find_first_not_of(' ');
    pair = first == std::string::npos ? "" : pair.substr(first);
    const auto equals = pair.find('=');
    if (equals == name.size() && pair.compare(0, equals, name) == 0 &&
        accepted(pair.substr(equals + 1))) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

bool SameSecret(const std::string& a, const std::string& b) {
  // Every byte of the longer one is looked at whatever differs, so that the
  // time says nothing about how much of a guess was right.
  const size_t length = std::max(a.size(), b.size());
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < length; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    difference |= static_cast<unsigned char>(x ^ y);
  }
  return difference == 0;
}

std::optional<std::string> QueryValue(const std::string& target, const std::string& name) {
  const auto question = target.find('?');
  if (question == std::string::npos) return std::nullopt;
  const std::string query = target.substr(question + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const auto equals = pair.find('=');
    if (PercentDecoded(pair.substr(0, equals)) == name) {
      return equals == std::string::npos ? "" : PercentDecoded(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::string TargetPath(const std::string& target) { return target.substr(0, target.find('?')); }

AccessRules::AccessRules(std::string token, std::vector<std::string> hosts, uint16_t port)
    : token_(std::move(token)),
      hosts_(std::move(hosts)),
      cookieName_(kSessionCookiePrefix + std::to_string(port)) {
  for (auto& host : hosts_) host = Lowered(host);
}

bool AccessRules::Authorized(const Request& request) const {
  const auto authorization = request.find(http::field::authorization);
  if (authorization != request.end()) {
    const std::string value(authorization->value());
    const std::string scheme = "Bearer ";
    return value.size() > scheme.size() && Lowered(value.substr(0, scheme.size())) == "bearer " &&
           SameSecret(value.substr(scheme.size()), token_);
  }
  for (auto cookie = request.find(http::field::cookie);
       cookie != request.end() && cookie->name() == http::field::cookie; ++cookie) {
    if (AnyCookie(std::string(cookie->value()), cookieName_,
                  [this](const std::string& value) { return SameSecret(value, token_); })) {
      return true;
    }
  }
  return false;
}

std::optional<Verdict> AccessRules::Check(const Request& request) const {
  // Two of either leave open which one counts: a proxy or a browser may
  // read the other than this check did.
  for (const auto& [field, name] :
       {std::pair{http::field::host, "Host"}, std::pair{http::field::origin, "Origin"}}) {
    if (request.count(field) > 1) {
      return Verdict{http::status::bad_request,
                     std::string("The request has more than one ") + name + " header.", "", ""};
    }
  }
  const std::string host = Lowered(std::string(request[http::field::host]));
  if (std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) {
    return Verdict{http::status::forbidden,
                   "This screen answers only to its own address (" + hosts_.front() +
                       "); the request named another host.",
                   "", ""};
  }
  const std::string target(request.target());
  if (request.method() == http::verb::get && TargetPath(target) == "/") {
    if (const auto token = QueryValue(target, "token")) {
      if (!SameSecret(*token, token_)) {
        return Verdict{http::status::unauthorized,
                       "The token in the address is not this screen's; use the address that "
                       "prncfg ui printed.",
                       "", ""};
      }
      // The token leaves the address bar: from now on the cookie carries it,
      // and only to this origin. A page sends the browser on rather than a
      // 303: a browser that arrived from another site or a file (the page
      // the desktop is handed) does not send a SameSite=Strict cookie along
      // a redirect, but does on a navigation the screen's own page starts.
      return Verdict{http::status::ok, "",
                     cookieName_ + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict", "/"};
    }
  }
  if (!Authorized(request)) {
    return Verdict{http::status::unauthorized,
                   "This screen needs its token: open the address that prncfg ui printed, or "
                   "send \"Authorization: Bearer TOKEN\".",
                   "", ""};
  }
  if (request.method() == http::verb::post) {
    const auto origin = request.find(http::field::origin);
    if (origin != request.end()) {
      const std::string value = Lowered(std::string(origin->value()));
      const bool own = std::any_of(hosts_.begin(), hosts_.end(),
                                   [&](const std::string& h) { return value == "http://" + h; });
      if (!own) {
        return Verdict{
            http::status::forbidden,
            "A change may come only from this screen's own page; the request came from " +
                std::string(origin->value()) + ".",
            "", ""};
      }
    }
  }
  return std::nullopt;
}

}  // namespace prncfg::ui
