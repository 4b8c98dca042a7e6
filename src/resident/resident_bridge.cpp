#include "resident/resident_bridge.h"

#include "common/thread_name.h"

namespace rararodar {

ResidentTransition apply_resident_command(ResidentState state, uint8_t command) {
  const ResidentTransition ignored{state, BridgeAction::None};
  switch (state) {
    case ResidentState::NotReady:
      return command == kResidentReady ? ResidentTransition{ResidentState::Hidden, BridgeAction::None} : ignored;
    case ResidentState::Shown:
    case ResidentState::Hidden:
      if (command == kResidentShow) return {ResidentState::Shown, BridgeAction::Show};
      if (command == kResidentHide && state == ResidentState::Shown) return {ResidentState::Hidden, BridgeAction::Hide};
      if (command == kResidentExit) return {ResidentState::Exiting, BridgeAction::Exit};
      return ignored;
    case ResidentState::Exiting:
      return command == kResidentFinish ? ResidentTransition{ResidentState::Done, BridgeAction::None} : ignored;
    case ResidentState::Done:
      return ignored;
  }
  return ignored;
}

void run_resident_bridge(ResidentCommandReceiver receiver, ResidentBridgeParts parts) {
  while (auto received = receiver.receive()) {
    ResidentCommand command = std::move(*received);
    if (!resident_command_is_current(command, *parts.generation)) {
      ack_resident_command(command, 0);
      continue;
    }
    auto token = lifecycle_gate_enter(parts.gate);
    if (!token) {
      ack_resident_command(command, 0);
      continue;
    }
    if (parts.paste_target) {
      if ((command.from_hotkey & 1) != 0 && parts.auto_paste_enabled && parts.auto_paste_enabled->load()) {
        parts.paste_target->capture_for_hotkey();
      } else {
        parts.paste_target->clear();
      }
    }
    BridgeAction action;
    {
      auto state = parts.state->lock();
      const ResidentTransition next = apply_resident_command(*state, command.command);
      *state = next.state;
      action = next.action;
    }
    switch (action) {
      case BridgeAction::None:
        ack_resident_command(command, 0);
        break;
      case BridgeAction::Show:
        parts.ui->show(std::move(command), std::move(*token));
        break;
      case BridgeAction::Hide:
        parts.ui->hide(std::move(command), std::move(*token));
        break;
      case BridgeAction::Exit:
        (void)lifecycle_gate_begin_shutdown(*parts.gate);
        ack_resident_command(command, 1);
        parts.ui->exit();
        return;  // the token, the receiver and the shared parts go with the thread
    }
  }
}

std::thread start_resident_bridge(ResidentCommandReceiver receiver, ResidentBridgeParts parts) {
  return std::thread([receiver = std::move(receiver), parts = std::move(parts)]() mutable {
    set_current_thread_name("rararodar-resident-bridge");
    run_resident_bridge(std::move(receiver), std::move(parts));
  });
}

}  // namespace rararodar
