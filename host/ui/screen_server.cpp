// One connection at a time per socket, any number of sockets, all on the
// io_context's thread; only the printer operations leave it.
#include "ui/screen_server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <chrono>
#include <optional>

#include "cli/output/failure.h"
#include "ui/page_files.h"

namespace prncfg::ui {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// An idle or slow client is let go after this long; a request is a few
// hundred bytes.
constexpr auto kIdleLimit = std::chrono::seconds(60);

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
    {"/api/read", http::verb::get, true,
     [](ScreenApi& api, const Request& r) { return api.Read(TargetOf(r)); }},
    {"/api/settings", http::verb::get, true,
     [](ScreenApi& api, const Request&) { return api.Settings(); }},
    {"/api/backup", http::verb::get, true,
     [](ScreenApi& api, const Request& r) { return api.Backup(TargetOf(r)); }},
    {"/api/apply", http::verb::post, true,
     [](ScreenApi& api, const Request& r) { return api.Apply(TargetOf(r), r.body()); }},
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ScreenServer& server)
      : stream_(std::move(socket)), server_(server) {}

  void Read() {
    parser_.emplace();
    parser_->body_limit(kMaxBodyBytes);
    stream_.expires_after(kIdleLimit);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->OnRead(error); });
  }

 private:
  void OnRead(beast::error_code error) {
    // A request too large is answered, then the connection ends: the rest
    // of it is never read as a request.
    if (error == http::error::body_limit) {
      return Refuse(http::status::payload_too_large,
                    "The request body is larger than 1 MiB, far more than a profile or a backup "
                    "file holds.");
    }
    if (error == http::error::header_limit) {
      return Refuse(http::status::request_header_fields_too_large,
                    "The request's headers are larger than 8 KiB.");
    }
    if (error) return Close();
    server_.Handle(parser_->get(), [self = shared_from_this()](Response response) {
      self->Send(std::move(response));
    });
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

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  char discard_[16384];
  bool lingering_ = false;
  ScreenServer& server_;
};

}  // namespace

ScreenServer::ScreenServer(const std::string& address, uint16_t port, ScreenApi& api)
    : acceptor_(io_), api_(api) {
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

ScreenServer::~ScreenServer() {
  if (worker_.joinable()) worker_.join();
}

void ScreenServer::Run() {
  Accept();
  io_.run();
  if (worker_.joinable()) worker_.join();
}

void ScreenServer::Stop() {
  asio::post(io_, [this] {
    stopping_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    if (!busy_) io_.stop();
  });
}

void ScreenServer::Answered() {
  if (stopping_ && !busy_) io_.stop();
}

void ScreenServer::Accept() {
  acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error) {
      if (!acceptor_.is_open()) return;
    } else {
      std::make_shared<Connection>(std::move(socket), *this)->Read();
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
  if (worker_.joinable()) worker_.join();  // the last one has posted its answer: it is ending
  // The worker shares nothing with the server's thread: it has a copy of
  // the request, and hands `respond` (which holds the connection) back with
  // the answer, so that the connection is only ever released on the
  // server's thread.
  worker_ = std::thread([this, request, run, respond = std::move(respond)]() mutable {
    Answer answer = run(api_, request);
    asio::post(io_, [this, request = std::move(request), answer = std::move(answer),
                     respond = std::move(respond)] {
      busy_ = false;
      respond(Make(request, answer));
    });
  });
}

void ScreenServer::Handle(const Request& request, std::function<void(Response)> respond) {
  if (rules_ == nullptr) return respond(Make(request, Answer{500, "text/plain", "", ""}));
  if (const auto verdict = rules_->Check(request)) return respond(Refusal(request, *verdict));
  const std::string path = TargetOf(request).path;
  if (stopping_) {
    return respond(Make(
        request, FailureAnswer(CommandOf(path), cli::UsageError("The screen is stopping."), 503)));
  }
  const auto wrongMethod = [&](http::verb allowed) {
    const std::string name(http::to_string(allowed));
    Response response =
        Make(request, FailureAnswer(CommandOf(path),
                                    cli::UsageError(path + " takes " + name + " requests."), 405));
    response.set(http::field::allow, name);
    respond(std::move(response));
  };

  if (const PageFile* file = FindPageFile(path)) {
    if (request.method() != http::verb::get) return wrongMethod(http::verb::get);
    Answer answer{200, file->contentType,
                  std::string(reinterpret_cast<const char*>(file->data), file->size), ""};
    return respond(Make(request, answer));
  }
  for (const Route& route : kRoutes) {
    if (path != route.path) continue;
    if (request.method() != route.method) return wrongMethod(route.method);
    if (route.operation) return Operate(request, route.run, std::move(respond));
    return respond(Make(request, route.run(api_, request)));
  }
  respond(
      Make(request, FailureAnswer(CommandOf(path),
                                  cli::UsageError(path + " is not a page of this screen."), 404)));
}

}  // namespace prncfg::ui
