#include "serve/serve_command.h"

namespace tav {

// The server's libraries are packaged for Linux only; the Windows program says so.
Status runServe(const ServeOptions&, const std::function<void(std::string_view)>&) {
  return Error{"tav serve: the server is available in the Linux program only", 1};
}

}  // namespace tav
