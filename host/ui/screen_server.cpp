// One connection at a time per socket, any number of sockets, all on the
// io_context's thread; only the printer operations leave it.
#include "ui/screen_server.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <chrono>
#include <optional>

#include "cli/output/failure.h"
#include "ui/page_files.h"
#include "ui/system_access.h"

namespace prncfg::ui {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// Headers on every answer: nothing of the page is loaded from elsewhere or
// framed by another page, no type is guessed, no address leaks in a
// Referer, and nothing is kept in a cache (an API answer is the printer's
// state at one moment).
void AddSafetyHeaders(Response& response) {
  response.set("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
  response.set(http::field::cache_control, "no-store");
}

// The name under which an answer to `path` reports: "read" for /api/read;
// none for the page.
std::string CommandOf(const std::string& path) {
  return path.rfind("/api/", 0) == 0 ? path.substr(5) : "";
}

// The API, one row per call. An operation talks to the printer: one at a
// time, on the worker thread (choosing a port counts, so that the port does
// not change under an operation).
struct Route {
  const char* path;
  http::verb method;
  bool operation;
  RouteRun run;
};

const Route kRoutes[] = {
    {"/api/ports", http::verb::get, false,
     [](ScreenApi& api, const Request&) { return api.Ports(); }},
    {"/api/options", http::verb::get, false,
     [](ScreenApi& api, const Request&) { return api.Options(); }},
    {"/api/progress", http::verb::get, false,
     [](ScreenApi& api, const Request&) { return api.Progress(); }},
    {"/api/port", http::verb::post, true,
     [](ScreenApi& api, const Request& r) { return api.ChoosePort(r.body()); }},
    {"/api/models", http::verb::get, false,
     [](ScreenApi& api, const Request&) { return api.Models(); }},
    {"/api/model", http::verb::post, true,
     [](ScreenApi& api, const Request& r) { return api.ChooseModel(r.body()); }},
    {"/api/read", http::verb::get, true,
     [](ScreenApi& api, const Request& r) { return api.Read(TargetOf(r)); }},
    {"/api/settings", http::verb::get, true,
     [](ScreenApi& api, const Request&) { return api.Settings(); }},
    {"/api/backup", http::verb::get, true,
     [](ScreenApi& api, const Request& r) { return api.Backup(TargetOf(r)); }},
    {"/api/apply", http::verb::post, true,
     [](ScreenApi& api, const Request& r) { return api.Apply(TargetOf(r), r.body()); }},
};

}  // namespace

// A connection's life: the header (within kHeaderLimit), the access rules on
// it, then the body (within kBodyLimit, reserved from the body budget), the
// answer, and the next request; a refusal ends it.
class ScreenConnection : public std::enable_shared_from_this<ScreenConnection> {
 public:
  ScreenConnection(tcp::socket socket, ScreenServer& server)
      : stream_(std::move(socket)), buffer_(kBufferBytes), server_(server) {}
  ~ScreenConnection() { server_.Release(reserved_); }

  void Read() {
    server_.Release(reserved_);
    reserved_ = 0;
    waiting_ = true;
    parser_.emplace();
    parser_->header_limit(kHeaderBytes);
    parser_->body_limit(kMaxBodyBytes);
    stream_.expires_after(kHeaderLimit);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->OnHeader(error); });
  }

  // For a newcomer when every place is taken: 503, and the end.
  void Full() {
    Refuse(http::status::service_unavailable,
           "The screen is serving as many connections as it can; try again in a moment.");
  }

  // Whether closing it now loses nothing: it waits for a request (idle, or
  // a header on its way) or lingers after its last answer.
  bool Evictable() const { return !closed_ && (waiting_ || lingering_); }
  bool Closed() const { return closed_; }

  void Close() {
    if (closed_) return;
    closed_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  // A header is a few hundred bytes: a client that has not sent a whole one
  // in this time is let go, so idle connections cannot hold the places.
  static constexpr auto kHeaderLimit = std::chrono::seconds(5);
  // The body, once admitted: at most 1 MiB.
  static constexpr auto kBodyLimit = std::chrono::seconds(30);
  static constexpr uint32_t kHeaderBytes = 8 * 1024;
  // Read in pieces of at most this much: the parser moves a body's bytes out
  // of the buffer into the request as they come.
  static constexpr size_t kBufferBytes = 16 * 1024;

  void OnHeader(beast::error_code error) {
    waiting_ = false;
    if (error) return OnError(error);
    const Request& header = parser_->get();
    if (auto refusal = server_.Admit(header)) {
      // An unread body is never taken for the next request.
      if (!parser_->is_done()) refusal->keep_alive(false);
      return Send(std::move(*refusal));
    }
    if (parser_->is_done()) return Dispatch();
    // A chunked body's length is known only at its end: the most it may be
    // is held for it.
    const size_t wanted =
        parser_->content_length() ? static_cast<size_t>(*parser_->content_length()) : kMaxBodyBytes;
    if (!server_.Reserve(wanted)) {
      return Refuse(http::status::service_unavailable,
                    "The screen is receiving as many uploads as it can hold; try again in a "
                    "moment.");
    }
    reserved_ = wanted;
    stream_.expires_after(kBodyLimit);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, size_t) {
                       if (error) return self->OnError(error);
                       self->Dispatch();
                     });
  }

  void Dispatch() {
    server_.Handle(parser_->get(), [self = shared_from_this()](Response response) {
      self->Send(std::move(response));
    });
  }

  // A request too large or malformed is answered, then the connection ends:
  // the rest of it is never read as a request.
  void OnError(beast::error_code error) {
    if (error == http::error::body_limit) {
      return Refuse(http::status::payload_too_large,
                    "The request body is larger than 1 MiB, far more than a profile or a backup "
                    "file holds.");
    }
    if (error == http::error::header_limit || error == http::error::buffer_overflow) {
      return Refuse(http::status::request_header_fields_too_large,
                    "The request's headers are larger than 8 KiB.");
    }
    if (error.category() == http::make_error_code(http::error::bad_method).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message) {
      return Refuse(http::status::bad_request,
                    "The request is not well-formed HTTP (" + error.message() +
                        "): its length, chunks or header lines cannot be read.");
    }
    Close();
  }

  void Refuse(http::status status, const std::string& message) {
    Response response{status, 11};
    const Answer answer = FailureAnswer("", cli::UsageError(message), static_cast<int>(status));
    response.set(http::field::content_type, answer.contentType);
    response.body() = answer.body;
    response.keep_alive(false);
    AddSafetyHeaders(response);
    response.prepare_payload();
    Send(std::move(response));
  }

  void Send(Response response) {
    if (closed_) return server_.Answered();
    auto held = std::make_shared<Response>(std::move(response));
    http::async_write(stream_, *held,
                      [self = shared_from_this(), held](beast::error_code error, size_t) {
                        self->server_.Answered();
                        if (error) return self->Close();
                        if (held->need_eof()) return self->Linger();
                        self->Read();
                      });
  }

  // Ends the connection after a last answer, reading what the client still
  // sends for a while: closing with unread bytes would reset the connection
  // and the client might lose the answer (a 413 before its body).
  // A client that keeps sending is let go after a few seconds all the same.
  void Linger() {
    if (!lingering_) {
      lingering_ = true;
      server_.Release(reserved_);
      reserved_ = 0;
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      stream_.expires_after(std::chrono::seconds(5));
    }
    stream_.async_read_some(asio::buffer(discard_),
                            [self = shared_from_this()](beast::error_code error, size_t) {
                              if (error) return self->Close();
                              self->Linger();
                            });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  char discard_[4096];
  bool waiting_ = false;
  bool lingering_ = false;
  bool closed_ = false;
  size_t reserved_ = 0;
  ScreenServer& server_;
};

PrinterWorker::PrinterWorker() : thread_([this] { Serve(); }) {}

PrinterWorker::~PrinterWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PrinterWorker::Run(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(job);
  }
  wake_.notify_one();
}

void PrinterWorker::Serve() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || job_; });
      if (!job_) return;
      job = std::move(job_);
      job_ = nullptr;
    }
    job();
  }
}

ScreenServer::ScreenServer(const std::string& address, uint16_t port, ScreenApi& api)
    : acceptor_(io_),
      api_(api),
      acceptPause_(io_),
      maxConnections_(std::clamp(DescriptorLimit() / 4, kMinConnections, kMaxConnections)) {
  beast::error_code error;
  const auto ip = asio::ip::make_address(address, error);
  const tcp::endpoint endpoint(ip, port);
  if (!error) acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw cli::Failure(cli::FailureKind::kPort, "Cannot serve the screen on " + address + ":" +
                                                    std::to_string(port) + ": " + error.message() +
                                                    ".");
  }
  port_ = acceptor_.local_endpoint().port();
}

ScreenServer::~ScreenServer() = default;

void ScreenServer::Run() {
  Accept();
  io_.run();
}

void ScreenServer::Stop() {
  asio::post(io_, [this] {
    stopping_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
    if (!busy_) io_.stop();
  });
}

void ScreenServer::Answered() {
  if (stopping_ && !busy_) io_.stop();
}

bool ScreenServer::Reserve(size_t bytes) {
  if (bytes > kBodyBudgetBytes - bodyBytesHeld_) return false;
  bodyBytesHeld_ += bytes;
  return true;
}

void ScreenServer::Release(size_t bytes) { bodyBytesHeld_ -= bytes; }

bool ScreenServer::Enlist(const std::shared_ptr<ScreenConnection>& connection) {
  connections_.remove_if([](const std::weak_ptr<ScreenConnection>& held) {
    const auto live = held.lock();
    return !live || live->Closed();
  });
  if (connections_.size() >= maxConnections_) {
    const auto oldest = std::find_if(
        connections_.begin(), connections_.end(),
        [](const std::weak_ptr<ScreenConnection>& held) { return held.lock()->Evictable(); });
    if (oldest == connections_.end()) return false;
    oldest->lock()->Close();
    connections_.erase(oldest);
  }
  connections_.push_back(connection);
  return true;
}

void ScreenServer::Accept() {
  acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (!acceptor_.is_open()) return;
    if (error) {
      // Out of descriptors, most likely: trying again at once would only
      // fail again, as fast as the loop turns.
      acceptPause_.expires_after(std::chrono::milliseconds(50));
      acceptPause_.async_wait([this](beast::error_code) { Accept(); });
      return;
    }
    auto connection = std::make_shared<ScreenConnection>(std::move(socket), *this);
    if (Enlist(connection)) {
      connection->Read();
    } else {
      connection->Full();
    }
    Accept();
  });
}

Response ScreenServer::Make(const Request& request, const Answer& answer) const {
  Response response{static_cast<http::status>(answer.status), request.version()};
  response.set(http::field::content_type, answer.contentType);
  if (!answer.downloadName.empty()) {
    response.set(http::field::content_disposition,
                 "attachment; filename=\"" + answer.downloadName + "\"");
  }
  response.body() = answer.body;
  response.keep_alive(request.keep_alive() && !stopping_);
  AddSafetyHeaders(response);
  response.prepare_payload();
  return response;
}

Response ScreenServer::Refusal(const Request& request, const Verdict& verdict) const {
  if (!verdict.location.empty()) {
    Response response{verdict.status, request.version()};
    response.set(http::field::set_cookie, verdict.setCookie);
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.body() =
        "<!DOCTYPE html>\n<meta http-equiv=\"refresh\" content=\"0;url=" + verdict.location +
        "\">\n<title>prncfg</title>\n";
    response.keep_alive(request.keep_alive() && !stopping_);
    AddSafetyHeaders(response);
    response.prepare_payload();
    return response;
  }
  return Make(request,
              FailureAnswer(CommandOf(TargetOf(request).path), cli::UsageError(verdict.message),
                            static_cast<int>(verdict.status)));
}

void ScreenServer::Operate(const Request& request, RouteRun run,
                           std::function<void(Response)> respond) {
  if (busy_) {
    respond(Make(request,
                 FailureAnswer(CommandOf(TargetOf(request).path),
                               cli::UsageError("Another operation is under way on the printer; "
                                               "wait until it has finished, then try again."),
                               409)));
    return;
  }
  busy_ = true;
  operationUnderWay_.emplace(io_.get_executor());
  // The worker shares nothing with the server's thread: it has a copy of
  // the request, and hands `respond` (which holds the connection) back with
  // the answer, so that the connection is only ever released on the
  // server's thread.
  auto job = std::make_shared<std::function<void(Response)>>(std::move(respond));
  worker_.Run([this, request, run, job] {
    Answer answer = run(api_, request);
    asio::post(io_, [this, request, answer = std::move(answer), job] {
      busy_ = false;
      operationUnderWay_.reset();
      (*job)(Make(request, answer));
    });
  });
}

std::optional<Response> ScreenServer::RouteCheck(const Request& request,
                                                 const std::string& path) const {
  const auto wrongMethod = [&](http::verb allowed) {
    const std::string name(http::to_string(allowed));
    Response response =
        Make(request, FailureAnswer(CommandOf(path),
                                    cli::UsageError(path + " takes " + name + " requests."), 405));
    response.set(http::field::allow, name);
    return response;
  };
  if (FindPageFile(path) != nullptr) {
    if (request.method() != http::verb::get) return wrongMethod(http::verb::get);
    return std::nullopt;
  }
  for (const Route& route : kRoutes) {
    if (path != route.path) continue;
    if (request.method() != route.method) return wrongMethod(route.method);
    return std::nullopt;
  }
  return Make(request,
              FailureAnswer(CommandOf(path),
                            cli::UsageError(path + " is not a page of this screen."), 404));
}

std::optional<Response> ScreenServer::Admit(const Request& header) const {
  if (rules_ == nullptr) return Make(header, Answer{500, "text/plain", "", ""});
  if (const auto verdict = rules_->Check(header)) return Refusal(header, *verdict);
  const std::string path = TargetOf(header).path;
  if (stopping_) {
    return Make(header,
                FailureAnswer(CommandOf(path), cli::UsageError("The screen is stopping."), 503));
  }
  return RouteCheck(header, path);
}

void ScreenServer::Handle(const Request& request, std::function<void(Response)> respond) {
  // The body may have taken a while: the screen may be stopping by now.
  if (auto refusal = Admit(request)) return respond(std::move(*refusal));
  const std::string path = TargetOf(request).path;
  if (const PageFile* file = FindPageFile(path)) {
    Answer answer{200, file->contentType,
                  std::string(reinterpret_cast<const char*>(file->data), file->size), ""};
    return respond(Make(request, answer));
  }
  for (const Route& route : kRoutes) {
    if (path != route.path) continue;
    if (route.operation) return Operate(request, route.run, std::move(respond));
    return respond(Make(request, route.run(api_, request)));
  }
}

}  // namespace prncfg::ui
