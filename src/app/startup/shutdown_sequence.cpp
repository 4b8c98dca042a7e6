/*
 * Stops the running program's parts in a fixed order and folds what went wrong into one result.
 * Some failures end the sequence at once; others are held back until the remaining steps have run.
 */
#include "app/startup/shutdown_sequence.h"

#include "common/try.h"

namespace rararodar {

ShutdownResult run_shutdown(ShutdownParts& parts, LifecycleGate& gate, bool loop_failed,
                            WindowStartResult hook_result) {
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
  RARARODAR_TRY(parts.stop_clipboard_listener());
  const auto resident_window = parts.stop_resident_window();
  // Only this error skips the endpoint, sender and bridge steps; another one waits in
  // resident_window.
  if (!resident_window && resident_window.error() == ShutdownError::ResidentWindowFailed) return resident_window;
  const auto endpoint = parts.close_resident_endpoint();
  parts.drop_resident_sender();
  const std::exception_ptr bridge_fault = parts.join_resident_bridge();

  constexpr auto unclean = std::unexpected(ShutdownError::Unclean);
  // Unclean outranks the held results: with loop_failed set and an endpoint that did not close,
  // the run reports Unclean, not EndpointNotClosed.
  if (!gate_stopping || !shutdown_drain_check(gate, bridge_fault)) return unclean;
  if (loop_failed) return unclean;
  if (hook_result != WindowStartResult::Completed) return unclean;
  if (!resident_window) return resident_window;
  return endpoint;
}

}  // namespace rararodar
