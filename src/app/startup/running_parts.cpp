#include "app/startup/running_parts.h"

#include "app/macro_editor/macro_message_driver.h"
#include "app/macro_wiring/macro_wiring.h"
#include "app/window/exit_poll.h"
#include "app/window/window_placement.h"
#include "app/wiring/resident_wiring.h"
#include "runtime/ui_thread_dispatch.h"

namespace rararodar {

RunningParts::RunningParts(QTimer& temp_file_warning, QQuickWindow& window, ResidentWiring& resident,
                           std::unique_ptr<ResidentInstance> instance,
                           std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot)
    : temp_file_warning_(temp_file_warning), window_(window), resident_(resident), instance_(std::move(instance)),
      capture_slot_(std::move(capture_slot)) {}

void RunningParts::stop_repeating_timers() { temp_file_warning_.stop(); }

void RunningParts::flush_deferred_hooks() { rararodar::flush_deferred_hooks(); }

void RunningParts::stop_macro_message_window() {
  if (message_driver != nullptr) message_driver->stop();
}

void RunningParts::stop_macro_interaction(std::chrono::seconds limit) {
  if (macros) (void)macros->stop_interaction(limit);
}

void RunningParts::delete_temporary_files() { temporary_files.delete_all(); }

void RunningParts::join_macro_workers() {
  (void)macro_workers.join_until(std::chrono::steady_clock::now() + kExitDrainDeadline);
}

void RunningParts::restore_window_procedure() { resident_.remove_close_hook(); }

void RunningParts::hide_main_window() { (void)rararodar::hide_main_window(window_); }

ShutdownResult RunningParts::stop_clipboard_listener() {
  if (*capture_slot_) (*capture_slot_)->stop();
  capture_slot_->reset();
  return {};
}

ShutdownResult RunningParts::stop_resident_window() {
  if (!resident_.stop_host()) return std::unexpected(ShutdownError::ResidentWindowFailed);
  return {};
}

ShutdownResult RunningParts::close_resident_endpoint() {
  if (!instance_) return {};
  if (!rararodar::close_resident_endpoint(std::move(instance_))) return std::unexpected(ShutdownError::EndpointNotClosed);
  return {};
}

void RunningParts::drop_resident_sender() { resident_.drop_senders(); }

std::exception_ptr RunningParts::join_resident_bridge() { return resident_.join_bridge(); }

}  // namespace rararodar
