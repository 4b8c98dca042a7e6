#include "platform/desktop_opener.h"

namespace rararodar {

// xdg-open reports a missing handler at once; one that runs a browser in the foreground keeps running,
// and is then taken as opened.
constexpr std::chrono::milliseconds kOpenerExitWait{1500};

std::expected<void, LaunchError> XdgOpener::open(const std::string& target) {
  return launch_detached({program_, target}, kOpenerExitWait);
}

}  // namespace rararodar
