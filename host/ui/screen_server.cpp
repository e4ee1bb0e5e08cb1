// One connection at a time per socket, any number of sockets, all on the
// io_context's thread; only the printer operations leave it.
#include "ui/screen_server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <chrono>
#include <optional>

#include "cli/output/exit_status.h"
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
    if (error == http::error::body_limit) {
      Response response{http::status::payload_too_large, 11};
      const Answer answer = FailureAnswer(
          "",
          cli::UsageError("The request body is larger than 1 MiB, far more than a profile "
                          "or a backup file holds."),
          413);
      response.set(http::field::content_type, answer.contentType);
      response.body() = answer.body;
      response.keep_alive(false);
      AddSafetyHeaders(response);
      response.prepare_payload();
      Send(std::move(response));
      return;
    }
    if (error) {
      Close();
      return;
    }
    server_.Handle(parser_->get(), [self = shared_from_this()](Response response) {
      self->Send(std::move(response));
    });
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
  void Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(5));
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
  if (verdict.status == http::status::see_other) {
    Response response{verdict.status, request.version()};
    response.set(http::field::set_cookie, verdict.setCookie);
    response.set(http::field::location, verdict.location);
    response.keep_alive(request.keep_alive() && !stopping_);
    AddSafetyHeaders(response);
    response.prepare_payload();
    return response;
  }
  const std::string path = TargetPath(std::string(request.target()));
  const std::string command = path.rfind("/api/", 0) == 0 ? path.substr(5) : "";
  return Make(request, FailureAnswer(command, cli::UsageError(verdict.message),
                                     static_cast<int>(verdict.status)));
}

void ScreenServer::Operate(const Request& request, std::function<Answer()> operation,
                           std::function<void(Response)> respond) {
  if (busy_) {
    const std::string path = TargetPath(std::string(request.target()));
    respond(Make(request,
                 FailureAnswer(path.substr(5),
                               cli::UsageError("Another operation is under way on the printer; "
                                               "wait until it has finished, then try again."),
                               409)));
    return;
  }
  busy_ = true;
  operationUnderWay_.emplace(io_.get_executor());
  if (worker_.joinable()) worker_.join();  // the last one has posted its answer: it is ending
  worker_ = std::thread(
      [this, request, operation = std::move(operation), respond = std::move(respond)]() {
        Answer answer = operation();
        asio::post(io_, [this, request, answer = std::move(answer), respond] {
          busy_ = false;
          respond(Make(request, answer));
        });
      });
}

void ScreenServer::Handle(const Request& request, std::function<void(Response)> respond) {
  if (rules_ == nullptr) return respond(Make(request, Answer{500, "text/plain", "", ""}));
  if (const auto verdict = rules_->Check(request)) return respond(Refusal(request, *verdict));
  if (stopping_) {
    return respond(
        Make(request, FailureAnswer("", cli::UsageError("The screen is stopping."), 503)));
  }
  const std::string target(request.target());
  const std::string path = TargetPath(target);
  const http::verb method = request.method();
  const auto wrongMethod = [&](const char* allowed) {
    Response response = Make(
        request, FailureAnswer(path.rfind("/api/", 0) == 0 ? path.substr(5) : "",
                               cli::UsageError(path + " takes " + allowed + " requests."), 405));
    response.set(http::field::allow, allowed);
    respond(std::move(response));
  };

  // The page.
  if (const PageFile* file = FindPageFile(path)) {
    if (method != http::verb::get) return wrongMethod("GET");
    Answer answer{200, file->contentType,
                  std::string(reinterpret_cast<const char*>(file->data), file->size), ""};
    return respond(Make(request, answer));
  }

  // The API. Each printer operation goes through Operate.
  if (path == "/api/ports") {
    if (method != http::verb::get) return wrongMethod("GET");
    return respond(Make(request, api_.Ports()));
  }
  if (path == "/api/options") {
    if (method != http::verb::get) return wrongMethod("GET");
    return respond(Make(request, api_.Options()));
  }
  if (path == "/api/progress") {
    if (method != http::verb::get) return wrongMethod("GET");
    return respond(Make(request, api_.Progress()));
  }
  if (path == "/api/port") {
    if (method != http::verb::post) return wrongMethod("POST");
    // The port does not change under an operation.
    const std::string body = request.body();
    return Operate(
        request, [this, body] { return api_.ChoosePort(body); }, respond);
  }
  if (path == "/api/read") {
    if (method != http::verb::get) return wrongMethod("GET");
    return Operate(
        request, [this, target] { return api_.Read(target); }, respond);
  }
  if (path == "/api/settings") {
    if (method != http::verb::get) return wrongMethod("GET");
    return Operate(
        request, [this] { return api_.Settings(); }, respond);
  }
  if (path == "/api/backup") {
    if (method != http::verb::get) return wrongMethod("GET");
    return Operate(
        request, [this, target] { return api_.Backup(target); }, respond);
  }
  if (path == "/api/apply") {
    if (method != http::verb::post) return wrongMethod("POST");
    const std::string body = request.body();
    return Operate(
        request, [this, target, body] { return api_.Apply(target, body); }, respond);
  }
  respond(
      Make(request, FailureAnswer(path.rfind("/api/", 0) == 0 ? path.substr(5) : "",
                                  cli::UsageError(path + " is not a page of this screen."), 404)));
}

}  // namespace prncfg::ui
