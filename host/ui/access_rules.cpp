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

host::RequestTarget TargetOf(const Request& request) {
  return host::SplitRequestTarget(std::string(request.target()), host::QueryEncoding::kPercent);
}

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
  const host::RequestTarget target = TargetOf(request);
  if (request.method() == http::verb::get && target.path == "/") {
    if (const host::QueryItem* token = target.Find("token")) {
      if (!SameSecret(token->value, token_)) {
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
