#pragma once

// The one thread that turns resident commands into main-window work: it drops stale hotkey commands, keeps
// the resident state, and hands show, hide and exit to the UI thread.

#include "runtime/lifecycle_gate.h"
#include "common/named_mutex.h"
#include "resident/resident_command.h"

#include <atomic>
#include <memory>
#include <thread>

namespace rararodar {

enum class ResidentState : uint8_t { NotReady = 0, Shown = 1, Hidden = 2, Exiting = 3, Done = 4 };
enum class BridgeAction : uint8_t { None, Show, Hide, Exit };

struct ResidentTransition {
  ResidentState state;
  BridgeAction action;
  friend bool operator==(const ResidentTransition&, const ResidentTransition&) = default;
};

// The state machine; a command it ignores leaves the state and gives no action.
ResidentTransition apply_resident_command(ResidentState state, uint8_t command);

using SharedResidentState = NamedMutex<ResidentState>;

// What the bridge asks of the UI thread. Each call only posts; the posted work acknowledges the command and
// releases the token when it is done (a post that finds no UI drops both, so a waiting sender sees no answer).
class ResidentUi {
 public:
  virtual ~ResidentUi() = default;
  virtual void show(ResidentCommand command, LifecycleToken token) = 0;
  virtual void hide(ResidentCommand command, LifecycleToken token) = 0;
  // Stops the services and quits the event loop once the gate has drained.
  virtual void exit() = 0;
};

// The window auto-paste will type into: a hotkey with auto-paste on remembers the focused window, any other
// command forgets it.
class HotkeyPasteTarget {
 public:
  virtual ~HotkeyPasteTarget() = default;
  virtual void capture_for_hotkey() = 0;
  virtual void clear() = 0;
};

struct ResidentBridgeParts {
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<const HotkeyGeneration> generation;
  std::shared_ptr<SharedResidentState> state;
  std::shared_ptr<const std::atomic<bool>> auto_paste_enabled;
  std::shared_ptr<HotkeyPasteTarget> paste_target;  // may be empty
  std::shared_ptr<ResidentUi> ui;
};

// Runs until an exit is accepted or every sender is gone. A show that comes before the window is ready waits
// for it (the latest one only); every other command then is ignored.
void run_resident_bridge(ResidentCommandReceiver receiver, ResidentBridgeParts parts);

// The bridge on its own thread, "rararodar-resident-bridge".
std::thread start_resident_bridge(ResidentCommandReceiver receiver, ResidentBridgeParts parts);

}  // namespace rararodar
