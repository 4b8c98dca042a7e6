/*
 * Finds a tray panel by its window name through xdotool and starts trayer only when none is there;
 * the child's pid is kept so that the destructor ends that child and leaves a host found running
 * alone.
 */
#include "tray_host.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/xclip_runner.h"

namespace rararodar::bench {
namespace {

bool tray_panel_shown() {
  auto found = rararodar::test::run_program({"xdotool", "search", "--name", "^panel$"}, "", true,
                                            std::chrono::seconds(5));
  return found && found->exit_status == 0 && !found->output.empty();
}

}  // namespace

TrayHost::~TrayHost() {
  // With -1, kill would signal every process this user may signal, and with 0 its own process
  // group.
  if (started_ <= 0) return;
  ::kill(started_, SIGTERM);
  ::waitpid(started_, nullptr, 0);
}

bool TrayHost::ensure() {
  if (tray_panel_shown()) return true;
  char* argv[] = {const_cast<char*>("trayer"),     const_cast<char*>("--edge"),         const_cast<char*>("top"),
                  const_cast<char*>("--align"),    const_cast<char*>("right"),          const_cast<char*>("--widthtype"),
                  const_cast<char*>("request"),    const_cast<char*>("--height"),       const_cast<char*>("32"),
                  const_cast<char*>("--SetDockType"), const_cast<char*>("true"),        nullptr};
  if (::posix_spawnp(&started_, argv[0], nullptr, nullptr, argv, environ) != 0) {
    // A failed spawn leaves the pid unspecified, so it is reset for the destructor.
    started_ = -1;
    return false;
  }
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (tray_panel_shown()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The pid stays set here, so a trayer that showed no panel is still ended.
  return false;
}

}  // namespace rararodar::bench
