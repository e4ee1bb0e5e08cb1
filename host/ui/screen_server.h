// The screen's HTTP server: Boost.Beast over Asio on one thread, the
// access rules on every request, the page's files, and the API, whose
// printer operations run one at a time on a thread of their own so that the
// server keeps answering (progress, 409 for a second operation) meanwhile.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ui/access_rules.h"
#include "ui/screen_api.h"

namespace prncfg::ui {

using Response = http::response<http::string_body>;
// An API call's work: the answer to a request.
using RouteRun = Answer (*)(ScreenApi& api, const Request& request);

// Requests with a longer body are refused with 413: a profile or a backup
// is a few hundred bytes.
constexpr size_t kMaxBodyBytes = 1 << 20;

class ScreenServer {
 public:
  // Binds at once; throws a port Failure when the address cannot be served.
  ScreenServer(const std::string& address, uint16_t port, ScreenApi& api);
  ~ScreenServer();
  ScreenServer(const ScreenServer&) = delete;
  ScreenServer& operator=(const ScreenServer&) = delete;

  // The port bound (the free one chosen for port 0).
  uint16_t Port() const { return port_; }

  // The rules, once the port (and so the Host values) is known.
  void SetRules(std::unique_ptr<AccessRules> rules) { rules_ = std::move(rules); }

  // Serves until Stop(); an operation under way when Stop() comes runs to its
  // end and is answered first.
  void Run();
  // From any thread.
  void Stop();

  // For a connection, on the server's thread: the answer to `request`,
  // given to `respond` now or once its operation is done.
  void Handle(const Request& request, std::function<void(Response)> respond);
  // After an answer went out: stops the loop when a stop waits for it.
  void Answered();

 private:
  void Accept();
  Response Make(const Request& request, const Answer& answer) const;
  Response Refusal(const Request& request, const Verdict& verdict) const;
  // Starts `run` on the worker thread unless an operation is running (409).
  void Operate(const Request& request, RouteRun run, std::function<void(Response)> respond);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  uint16_t port_ = 0;
  ScreenApi& api_;
  std::unique_ptr<AccessRules> rules_;
  bool busy_ = false;  // server thread only
  // Keeps the loop running while an operation is under way, so that its
  // answer goes out even when nothing else is waiting (after Stop()).
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>
      operationUnderWay_;
  bool stopping_ = false;  // server thread only
  std::thread worker_;
};

}  // namespace prncfg::ui
