#include "app/startup/shutdown_sequence.h"

namespace rararodar {

ShutdownResult run_shutdown(ShutdownParts& parts, LifecycleGate& gate, bool loop_failed, uint8_t hook_result) {
  parts.stop_repeating_timers();
  parts.cancel_update_download();
  parts.flush_deferred_hooks();
  const bool gate_stopping = lifecycle_gate_begin_shutdown(gate).has_value();
  parts.stop_macro_message_window();
  parts.stop_macro_interaction(kMacroInteractionStopLimit);
  parts.delete_temporary_files();
  parts.close_paste_port();
  parts.join_macro_workers();
  parts.restore_window_procedure();
  parts.hide_main_window();
  if (auto stopped = parts.stop_clipboard_listener(); !stopped) return std::unexpected(stopped.error());
  const auto resident_window = parts.stop_resident_window();
  if (!resident_window && resident_window.error() == kResidentWindowSlotPoisoned) {
    return std::unexpected(resident_window.error());
  }
  const auto endpoint = parts.close_resident_endpoint();
  parts.drop_resident_sender();
  const std::exception_ptr bridge_fault = parts.join_resident_bridge();

  if (!gate_stopping || !shutdown_drain_check(gate, bridge_fault)) return std::unexpected(uint8_t{0});
  if (loop_failed) return std::unexpected(uint8_t{0});
  if (hook_result == kWindowStartNotReported) return std::unexpected(uint8_t{0});
  if (hook_result != kWindowStartCompleted) return std::unexpected(hook_result);
  if (!resident_window) return std::unexpected(resident_window.error());
  if (!endpoint) return std::unexpected(endpoint.error());
  return {};
}

}  // namespace rararodar
