#pragma once

// The UI thread's side of every ordered exit (the tray's 終了, a session's end, an install that starts):
// what would hold the drain without working towards its end stops at once, then the gate drains.

#include <memory>

#include "ai/smart_action_state.h"
#include "macro/host/macro_interaction.h"
#include "runtime/lifecycle_gate.h"
#include "transform/file_dialog_requests.h"

namespace rararodar {

struct ExitRequestParts {
  std::shared_ptr<LifecycleGate> gate;
  // A running recommendation is cancelled, so its worker gives the gate's token back at once.
  std::shared_ptr<SmartActionState> recommendation;
  // The requests that wait for the user hold their work's token for as long as the user takes, which would
  // force the exit at the drain's deadline. An open file dialog closes and its request returns Stopping; a
  // macro's message window closes and its slot takes no new message. Either may be none.
  std::shared_ptr<ShellDialogPort> dialogs;
  std::shared_ptr<MacroMessageSlot> messages;
};

// On the UI thread.
void request_program_exit(const ExitRequestParts& parts);

}  // namespace rararodar
