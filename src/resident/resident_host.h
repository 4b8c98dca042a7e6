#pragma once

// The resident side of the program on X11: a thread with its own connection that holds the global hotkeys
// and runs hotkey changes, and the double-press watcher. Every press becomes a command for the bridge.

#include "platform/hotkey_thread.h"
#include "resident/double_press_watcher.h"
#include "resident/hotkey_table.h"
#include "resident/resident_command.h"
#include "resident/resident_control.h"

#include <expected>
#include <memory>
#include <string>

namespace rararodar {

struct ResidentHostOptions {
  std::string display_name;  // empty: $DISPLAY
  ResidentControlTimings control_timings{};
};

class ResidentHost {
 public:
  // Grabs the combinations of `config` and starts watching the double presses. A combination another
  // client holds gives HotkeyAlreadyRegistered with its slot, and nothing stays grabbed.
  [[nodiscard]] static std::expected<std::unique_ptr<ResidentHost>, HotkeyGrabFailure> start(const HotkeyConfig& config,
                                                                           ResidentCommandSender sender,
                                                                           std::shared_ptr<HotkeyGeneration> generation,
                                                                           ResidentHostOptions options = {});
  ~ResidentHost();
  ResidentHost(const ResidentHost&) = delete;
  ResidentHost& operator=(const ResidentHost&) = delete;

  // Makes queued hotkey commands stale, stops the watcher, lets go of the grabs and ends the thread.
  // ResidentWindowFailed when the connection broke while running, and for a second stop.
  [[nodiscard]] ResidentResult stop();

  // While a hotkey field records, the program's own hotkeys are let go so their keys reach the field, and
  // double presses do not count; both come back when it is called with false. Any thread but the resident one.
  void suspend_hotkeys(bool suspended);

  // Where the settings ask for hotkey changes (any thread but the resident one). Held past the host, it
  // refuses every request.
  ResidentControl& control() { return *control_; }
  std::shared_ptr<ResidentControl> shared_control() const { return control_; }

 private:
  ResidentHost() = default;

  std::shared_ptr<HotkeyGeneration> generation_;
  std::unique_ptr<DoublePressWatcher> watcher_;
  std::shared_ptr<HotkeyThread> thread_;
  std::unique_ptr<HotkeyTable> table_;
  std::shared_ptr<ResidentControl> control_;
  bool stopped_ = false;
};

}  // namespace rararodar
