#include "resident/resident_bridge.h"

#include "common/thread_name.h"

#include <optional>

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

namespace {

enum class Handled : uint8_t { Next, KeepUntilReady, Ended };

Handled handle_command(ResidentCommand& command, ResidentBridgeParts& parts) {
  if (!resident_command_is_current(command, *parts.generation)) {
    ack_resident_command(command, 0);
    return Handled::Next;
  }
  // The hotkeys and the tray answer before the window is ready (the gate opens with it): a show asked for
  // then is kept for that moment instead of being lost.
  if (command.command == kResidentShow && *parts.state->lock() == ResidentState::NotReady) {
    return Handled::KeepUntilReady;
  }
  auto token = lifecycle_gate_enter(parts.gate);
  if (!token) {
    ack_resident_command(command, 0);
    return Handled::Next;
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
      return Handled::Ended;  // the token, the receiver and the shared parts go with the thread
  }
  return Handled::Next;
}

}  // namespace

void run_resident_bridge(ResidentCommandReceiver receiver, ResidentBridgeParts parts) {
  // The last show asked for before the window was ready; an earlier one is answered as ignored.
  std::optional<ResidentCommand> early_show;
  while (auto received = receiver.receive()) {
    ResidentCommand command = std::move(*received);
    const bool ready = command.command == kResidentReady;
    switch (handle_command(command, parts)) {
      case Handled::Ended:
        return;
      case Handled::KeepUntilReady:
        if (early_show) ack_resident_command(*early_show, 0);
        early_show = std::move(command);
        continue;
      case Handled::Next:
        break;
    }
    if (ready && early_show && *parts.state->lock() != ResidentState::NotReady) {
      ResidentCommand kept = std::move(*early_show);
      early_show.reset();
      if (handle_command(kept, parts) == Handled::Ended) return;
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
