// Who may use the screen: the checks every request passes before anything
// is done for it (on its header, before its body is read), in this order:
//   0. At most one Host and one Origin header, else 400.
//   1. Host names the address served (127.0.0.1:PORT or localhost:PORT on
//      loopback), else 403: a page of another site that rebinds its name to
//      127.0.0.1 sends its own name.
//   2. GET /?token=T with the right token sets the session cookie and
//      redirects to /; a wrong one is 401.
//   3. The session cookie (any of the cookies of its name) or
//      "Authorization: Bearer T", else 401.
//   4. A POST whose Origin is not the served one is 403, whatever it carries.
// Secrets are compared in constant time.
#pragma once

#include <boost/beast/http.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ports/request_target.h"

namespace prncfg::ui {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;

// The session cookie is "prncfg_session_PORT": a browser keeps cookies by
// host, not by port, so two screens on one machine must not share a name.
constexpr const char* kSessionCookiePrefix = "prncfg_session_";

// A request refused before any work: its status and the sentence why. The
// answer to the token in the address is a "refusal" too: a page that sets
// the session cookie and sends the browser on to `location`.
struct Verdict {
  http::status status;
  std::string message;    // empty for the sign-in page
  std::string setCookie;  // the sign-in page's Set-Cookie
  std::string location;   // where the sign-in page sends the browser
};

// True when `a` and `b` are equal, in a time that depends only on their
// lengths.
bool SameSecret(const std::string& a, const std::string& b);

class AccessRules {
 public:
  // `hosts`: the Host values the screen answers to ("127.0.0.1:8080",
  // "localhost:8080"); each is also an allowed origin with http://. `port`
  // names the session cookie.
  AccessRules(std::string token, std::vector<std::string> hosts, uint16_t port);

  // What to answer instead of handling the request, or nullopt to go on.
  std::optional<Verdict> Check(const Request& request) const;

 private:
  bool Authorized(const Request& request) const;

  std::string token_;
  std::vector<std::string> hosts_;
  std::string cookieName_;
};

// The request's target: its path as sent, its query percent-decoded
// ("/?token=ab" gives the item token, "ab").
host::RequestTarget TargetOf(const Request& request);

}  // namespace prncfg::ui
