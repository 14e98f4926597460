#pragma once
// `tav serve`: a small web server next to the results, for a browser over an SSH tunnel.

#include <functional>
#include <string_view>

#include "model/error.h"
#include "serve/serve_options.h"

namespace tav {

/// Serves until an interrupt: prints the URL line with `writeLine`, answers requests, and after
/// Ctrl+C or a termination request answers those in flight and returns the interrupt's status
/// (130, 143) as the error's exit status. An error with exit status 1 when it cannot listen,
/// or (on a system without the server) at once.
Status runServe(const ServeOptions& options,
                const std::function<void(std::string_view line)>& writeLine);

}  // namespace tav
