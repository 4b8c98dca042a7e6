#include "app/update_page/update_handlers.h"

namespace rararodar {
namespace {

void start_operation(UpdatePage page, const UpdateHandlerFrame& frame, const UpdateOperations& operations,
                     UpdateOperation operation) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(frame.gate);
  if (!token) return;
  if (operations.running->load()) return;  // a second press while one runs changes nothing
  if (operations.cancel) operations.cancel->store(0);  // a cancel given while idle must not end this run
  page.set_update_check_running(true);
  page.set_update_install_ready(false);
  if (operation == UpdateOperation::Check) page.set_update_status_text("Checking for updates\u2026");
  CompletionContext completion{std::move(token), frame.ui_thread, frame.window.data()};
  if (start_update_worker(operations, operation, std::move(completion), page) == UpdateLaunch::thread_failed) {
    page.set_update_status_text(update_status_text(UpdateOutcome::Failed));
    page.set_update_check_running(false);
  }
}

}  // namespace

void check_for_updates_requested(UpdatePage page, const UpdateHandlerFrame& frame, const UpdateOperations& operations) {
  start_operation(std::move(page), frame, operations, UpdateOperation::Check);
}

void install_update_requested(UpdatePage page, const UpdateHandlerFrame& frame, const UpdateOperations& operations) {
  start_operation(std::move(page), frame, operations, UpdateOperation::Install);
}

void cancel_update_download_requested(const UpdateOperations& operations) {
  if (operations.cancel) operations.cancel->store(1);
}

}  // namespace rararodar
