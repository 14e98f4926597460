#pragma once
// What the server answers: a pure function from a request to its response, so that the checks
// (Host, token), the page, the data and the downloads are tested and fuzzed without a network.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "serve/serve_options.h"

namespace tav {

/// The parts of a request the server looks at.
struct HttpRequest {
  std::string method;
  std::string target;  ///< the path and the query, as sent
  std::string host;    ///< the Host header
  std::string token;   ///< the X-Tav-Token header
  std::string cookie;  ///< the Cookie header
};

/// A response: its status, content type, body and the headers of its own.
struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

/// What every request is answered from: the command line's choices (directories made
/// absolute), the token and where the server listens.
struct ServeState {
  ServeOptions options;
  std::string token;
  std::string bound;  ///< the address listened on
  uint16_t port = 0;
};

/// The headers every response carries: no script or style from elsewhere or inline, no type
/// guessing, nothing kept in a cache, no address passed on.
const std::vector<std::pair<std::string, std::string>>& securityHeaders();

/// The cookie that carries the token, named by the port so that servers on one machine differ.
std::string tokenCookieName(uint16_t port);

/// The response to `request`: 403 for a foreign Host or a missing or wrong token, 404 for a
/// path that names nothing served, 400 with the batch command's message for refused choices.
HttpResponse answerRequest(const ServeState& state, const HttpRequest& request);

}  // namespace tav
