// The interactive front end; until it draws its dialogs, the batch command is the way in.

#include <cstdio>

#include "platform/front_end.h"

namespace tav {

int runWithFrontEnd(const std::function<int(const Platform& platform)>&) {
  std::fputs("tav: the interactive run is not available on this platform yet; use the batch "
             "command (tav --help).\n",
             stderr);
  return 2;
}

}  // namespace tav
