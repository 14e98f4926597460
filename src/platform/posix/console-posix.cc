#include <unistd.h>

#include "platform/console.h"

namespace tav {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace tav
