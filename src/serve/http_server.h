#pragma once
// The HTTP side of the server (Linux): listening, reading requests within limits and time,
// answering them with answerRequest on worker threads, and stopping in order.

#include <cstdint>
#include <memory>
#include <string>

#include "model/error.h"
#include "serve/serve_routes.h"

namespace tav {

/// Limits on what a client may send and how long it may take.
struct ServerLimits {
  std::size_t headerBytes = 80 * 1024;  ///< the request line and headers together
  int connections = 64;                 ///< open at once; more are closed at once
  int readSeconds = 10;                 ///< to send a whole request's headers
  int writeSeconds = 60;                ///< to take a whole response
};

struct RunningServer;

/// Starts serving `state` on its address and port (0: a free one) with threads of its own; an
/// error with exit status 1 when it cannot listen.
Expected<std::shared_ptr<RunningServer>> startServer(ServeState state, ServerLimits limits = {});

/// The state served, with the port chosen.
const ServeState& servedState(const RunningServer& server);

/// Stops accepting, waits for the requests in flight to be answered, then ends the threads.
void stopServer(RunningServer& server);

/// A token of 128 bits from the system's random source, as 32 hexadecimal digits.
Expected<std::string> randomToken();

}  // namespace tav
