/*
 * Runs the HTTP server with one network thread driving the io_context and a pool of four worker
 * threads that compute answers. Each accepted socket gets a Connection on its own strand, held
 * alive by the Links its pending handlers capture. It cycles through readRequest, answer on a
 * worker, and writeResponse back on the strand, then returns to readRequest while the client keeps
 * the connection alive. The connections and busy counters and the stopping flag are shared across
 * threads. stopServer sets stopping, closes the acceptor, waits for busy to reach zero, and only
 * then joins the workers and stops the loop.
 */
#include <sys/random.h>

// Boost 1.74 uses std::exchange without including <utility>, which must come first.
// clang-format off
#include <utility>
// clang-format on
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/file_system.h"
#include "platform/signals.h"
#include "serve/http_server.h"
#include "serve/serve_command.h"

namespace tav {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Handlers reach this through a raw pointer and share its counters across the network and worker
// threads.
struct RunningServer {
  ServeState state;
  ServerLimits limits;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::thread_pool workers{4};
  std::thread network;
  // Raised for every accepted socket before the limit check and lowered in closeLink, so a socket
  // refused over the limit also passes through closeLink to keep the count balanced.
  std::atomic<int> connections{0};
  std::atomic<int> busy{0};  ///< requests read and not yet answered whole
  std::atomic<bool> stopping{false};
};

namespace {

// The server outlives every handler: stopServer ends the threads before it is destroyed.
using Server = RunningServer*;

struct Connection {
  explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  // Emplaced afresh for each request because a beast parser handles a single message. The empty
  // body makes any request with a body fail with body_limit.
  std::optional<http::request_parser<http::empty_body>> parser;
  http::response<http::string_body> response;
};

using Link = std::shared_ptr<Connection>;

void readRequest(const Server& server, const Link& link);

// Shutdown errors are ignored because the peer may already be gone. Each path that ends a
// connection comes here, which lowers the connection count.
void closeLink(const Server& server, const Link& link) {
  beast::error_code ignored;
  link->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  link->stream.close();
  --server->connections;
}

// Content type and security headers are set, so each appears once. The answer's own headers are
// inserted, so a name may repeat. For HEAD the body stays empty while Content-Length still gives
// the size the full answer would have.
http::response<http::string_body> toResponse(const HttpResponse& answer, unsigned version,
                                             bool head, bool keepAlive) {
  http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
  response.set(http::field::content_type, answer.contentType);
  for (const auto& [name, value] : securityHeaders()) response.set(name, value);
  for (const auto& [name, value] : answer.headers) response.insert(name, value);
  response.keep_alive(keepAlive);
  if (head) {
    response.content_length(answer.body.size());
  } else {
    response.body() = answer.body;
    response.prepare_payload();
  }
  return response;
}

// Reads and drops what the client still sends until it closes or its time is up: closing a
// socket with unread bytes would reset the connection and lose the answer before it is read.
void drainThenClose(const Server& server, const Link& link) {
  // Drops what the last read brought, so the buffer never holds more than one 64 KiB read.
  link->buffer.consume(link->buffer.size());
  link->stream.async_read_some(link->buffer.prepare(64 * 1024),
                               [server, link](beast::error_code error, std::size_t) {
                                 if (error) return closeLink(server, link);
                                 drainThenClose(server, link);
                               });
}

// `counted` is true only for answers that came through answer, which raised busy. Refusals pass
// false so busy is not lowered for them.
void writeResponse(const Server& server, const Link& link, bool counted) {
  link->stream.expires_after(std::chrono::seconds(server->limits.writeSeconds));
  http::async_write(link->stream, link->response,
                    [server, link, counted](beast::error_code error, std::size_t) {
                      // With keep-alive and no stop under way, the connection reads the next
                      // request. Otherwise it closes at once on error or stop, or half-closes its
                      // sending side and drains under the read timeout.
                      const bool again = !error && link->response.keep_alive() && !server->stopping;
                      if (counted) --server->busy;
                      if (again) return readRequest(server, link);
                      if (error || server->stopping) return closeLink(server, link);
                      beast::error_code ignored;
                      link->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                      link->stream.expires_after(std::chrono::seconds(server->limits.readSeconds));
                      drainThenClose(server, link);
                    });
}

// A request the parser refused is answered with its status and the connection closed.
void refuseRequest(const Server& server, const Link& link, int status, const std::string& text) {
  HttpResponse answer{status, "text/plain; charset=utf-8", text + "\n", {}};
  // Version 11 is HTTP/1.1. keepAlive false sends every refusal down the half-close-and-drain
  // path.
  link->response = toResponse(answer, 11, false, false);
  writeResponse(server, link, false);
}

void answer(const Server& server, const Link& link) {
  const auto& message = link->parser->get();
  // Copies the request's parts into owned strings so the worker never reads the parser, which
  // belongs to the connection's strand.
  HttpRequest request{std::string(message.method_string()), std::string(message.target()),
                      std::string(message[http::field::host]), std::string(message["X-Tav-Token"]),
                      std::string(message[http::field::cookie])};
  const unsigned version = message.version();
  const bool keepAlive = message.keep_alive();
  const bool head = message.method() == http::verb::head;
  // Raised before the work is posted and lowered in writeResponse once the write ends, so
  // stopServer waits for this answer to be sent or fail.
  ++server->busy;
  // The answer may run a batch: it runs on a worker, and the network thread goes on.
  asio::post(server->workers, [server, link, request, version, keepAlive, head] {
    HttpResponse answered;
    try {
      answered = answerRequest(server->state, request);
    } catch (const std::bad_alloc&) {
      // Running out of memory while answering becomes a 503 answer.
      answered = HttpResponse{503, "text/plain; charset=utf-8", "out of memory\n", {}};
    }
    // The response is built and written back on the connection's strand, so the stream and buffer
    // are only touched there.
    asio::post(link->stream.get_executor(), [server, link, answered, version, keepAlive, head] {
      link->response = toResponse(answered, version, head, keepAlive);
      writeResponse(server, link, true);
    });
  });
}

void readRequest(const Server& server, const Link& link) {
  link->parser.emplace();
  link->parser->header_limit(static_cast<std::uint32_t>(server->limits.headerBytes));
  // A limit of zero makes any request that declares a body fail, which is answered below with 413.
  link->parser->body_limit(0);
  // The timeout covers the whole request, including the wait for the next request on a kept-alive
  // connection.
  link->stream.expires_after(std::chrono::seconds(server->limits.readSeconds));
  http::async_read(link->stream, link->buffer, *link->parser,
                   [server, link](beast::error_code error, std::size_t) {
                     if (error == http::error::header_limit) {
                       return refuseRequest(server, link, 431, "request headers too large");
                     }
                     if (error == http::error::body_limit) {
                       return refuseRequest(server, link, 413, "a request has no body");
                     }
                     // A client that closes or stays silent past the timeout, and a read cancelled
                     // by a close, end the connection with no answer.
                     if (error == http::error::end_of_stream || error == beast::error::timeout ||
                         error == asio::error::operation_aborted) {
                       return closeLink(server, link);
                     }
                     if (error) return refuseRequest(server, link, 400, "bad request");
                     // A request read after stopping was set is closed without an answer, so it
                     // never raises busy.
                     if (server->stopping) return closeLink(server, link);
                     answer(server, link);
                   });
}

void acceptNext(const Server& server) {
  // Each socket gets its own strand, so its handlers never run at once. After an error, accepting
  // goes on only while not stopping, so the failed accept after the acceptor closes ends the loop.
  server->acceptor.async_accept(asio::make_strand(server->io),
                                [server](beast::error_code error, tcp::socket socket) {
                                  if (error) {
                                    if (!server->stopping) acceptNext(server);
                                    return;
                                  }
                                  auto link = std::make_shared<Connection>(std::move(socket));
                                  // The count is raised before comparing, so with the default
                                  // limit of 64 the 65th open connection is closed at once and
                                  // closeLink lowers the count again.
                                  if (++server->connections > server->limits.connections) {
                                    closeLink(server, link);
                                  } else {
                                    readRequest(server, link);
                                  }
                                  acceptNext(server);
                                });
}

std::string urlHost(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

Expected<std::string> randomToken() {
  unsigned char bytes[16];
  std::size_t have = 0;
  // Loops because getrandom may return fewer bytes than asked, or fail with EINTR when a signal
  // arrives. Any other failure, or a count of zero, is an error with exit status 1.
  while (have < sizeof bytes) {
    const ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Error{"tav serve: cannot read the system's random source", 1};
    have += static_cast<std::size_t>(got);
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  // Each byte gives two lowercase hex digits, high nibble first, so byte 0xa7 gives "a7" and 16
  // bytes give 32 digits.
  for (unsigned char byte : bytes) {
    token.push_back(kDigits[byte >> 4]);
    token.push_back(kDigits[byte & 15]);
  }
  return token;
}

Expected<std::shared_ptr<RunningServer>> startServer(ServeState state, ServerLimits limits) {
  auto server = std::make_shared<RunningServer>();
  server->limits = limits;
  beast::error_code error;
  const auto address = asio::ip::make_address(state.bound, error);
  if (error) return Error{"tav serve: not an address: " + state.bound, 1};
  const tcp::endpoint endpoint{address, state.port};
  server->acceptor.open(endpoint.protocol(), error);
  // reuse_address lets a restarted server bind a port still held by connections in TIME_WAIT.
  if (!error) server->acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) server->acceptor.bind(endpoint, error);
  if (!error) server->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    return Error{"tav serve: cannot listen on " + urlHost(state.bound) + ":" +
                     std::to_string(state.port) + ": " + error.message(),
                 1};
  }
  // Reads back the bound port, so a requested port 0 is replaced by the one the system chose
  // before the state is stored and printed.
  state.port = server->acceptor.local_endpoint().port();
  server->state = std::move(state);
  // The first accept is queued before io.run starts, so the loop has work and does not return at
  // once.
  acceptNext(server.get());
  server->network = std::thread([raw = server.get()] { raw->io.run(); });
  return server;
}

const ServeState& servedState(const RunningServer& server) {
  return server.state;
}

void stopServer(RunningServer& server) {
  server.stopping = true;
  // Closing the acceptor is posted to the network thread, which is the thread that uses the
  // acceptor.
  asio::post(server.io, [&server] {
    beast::error_code ignored;
    server.acceptor.close(ignored);
  });
  while (server.busy > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.workers.join();
  // The loop is stopped only after the workers are joined, which abandons the reads and drains
  // still pending.
  server.io.stop();
  if (server.network.joinable()) server.network.join();
}

Status runServe(const ServeOptions& options,
                const std::function<void(std::string_view)>& writeLine) {
  auto token = randomToken();
  if (!token) return token.error();
  ServeState state{options, *token, options.bind, options.port};
  // Work directories and the suite are made absolute before serving, so requests do not depend on
  // the process's working directory.
  for (std::string& dir : state.options.workDirs) dir = absolutePath(dir);
  if (!state.options.suite.empty()) state.options.suite = absolutePath(state.options.suite);
  auto server = startServer(std::move(state));
  if (!server) return server.error();
  const ServeState& served = servedState(**server);
  writeLine("tav serve: http://" + urlHost(served.bound) + ":" + std::to_string(served.port) +
            "/?token=" + served.token);
  while (interruptStatus() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stopServer(**server);
  const int status = interruptStatus();
  // Even a clean stop returns an Error, so the interrupt's status becomes the exit status.
  return Error{"tav serve: stopped", status};
}

}  // namespace tav
