// The screen's HTTP server: Boost.Beast over Asio on one thread, the
// access rules on every request, the page's files, and the API, whose
// printer operations run one at a time on a worker thread of their own so
// that the server keeps answering (progress, 409 for a second operation)
// meanwhile.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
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
// The connections served at once: at most a quarter of the descriptors the
// process may open (a desktop's 1024 give 256), so that the screen never
// runs out of them. Beyond it the oldest connection that is not in the
// middle of a request makes room, or the newcomer is answered 503.
constexpr size_t kMaxConnections = 256;
constexpr size_t kMinConnections = 16;
// The request bodies held at once, across all connections: a body is read
// only after its request has passed the access rules, and one that would
// go beyond this is answered 503.
constexpr size_t kBodyBudgetBytes = 16 << 20;

class ScreenConnection;

// The one thread that talks to the printer: it runs one job at a time, so
// that a port kept open is only ever used from it.
class PrinterWorker {
 public:
  PrinterWorker();
  ~PrinterWorker();  // runs the job under way to its end
  PrinterWorker(const PrinterWorker&) = delete;
  PrinterWorker& operator=(const PrinterWorker&) = delete;

  // Hands `job` over; the caller sends one at a time.
  void Run(std::function<void()> job);

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> job_;
  bool ending_ = false;
  std::thread thread_;
};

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

  // For a connection, on the server's thread, once a request's header has
  // come: the refusal to send instead of reading its body, or nullopt.
  std::optional<Response> Admit(const Request& header) const;
  // The answer to a whole `request` that Admit let through, given to
  // `respond` now or once its operation is done.
  void Handle(const Request& request, std::function<void(Response)> respond);
  // After an answer went out: stops the loop when a stop waits for it.
  void Answered();

  // The body budget: Reserve says whether `bytes` more may be held, and
  // takes them; Release gives them back.
  bool Reserve(size_t bytes);
  void Release(size_t bytes);
  // A new connection's place among those served: false when every place is
  // taken by a connection in the middle of a request.
  bool Enlist(const std::shared_ptr<ScreenConnection>& connection);

 private:
  void Accept();
  // Looks up the route or page of `path`: refuses a wrong method or an
  // unknown path.
  std::optional<Response> RouteCheck(const Request& request, const std::string& path) const;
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
  // Waits after an accept that failed (descriptors run out), rather than
  // trying again at once.
  boost::asio::steady_timer acceptPause_;
  std::list<std::weak_ptr<ScreenConnection>> connections_;  // oldest first
  size_t maxConnections_;
  size_t bodyBytesHeld_ = 0;
  PrinterWorker worker_;
};

}  // namespace prncfg::ui
