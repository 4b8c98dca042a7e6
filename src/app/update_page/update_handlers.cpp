#include "app/update_page/update_handlers.h"

namespace rararodar {
namespace {

void start_operation(MainWindow window, const HandlerContext& context, const UpdateOperations& operations,
                     UpdateOperation operation) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context.gate);
  if (!token) return;
  if (operations.running->load()) return;  // a second press while one runs changes nothing
  if (operations.cancel) operations.cancel->store(0);  // a cancel given while idle must not end this run
  window.set_update_check_running(true);
  window.set_update_install_ready(false);
  if (operation == UpdateOperation::Check) window.set_update_status_text("Checking for updates\u2026");
  CompletionContext completion{std::move(token), context.ui_thread, context.main_window.data()};
  if (start_update_worker(operations, operation, std::move(completion), window) == UpdateLaunch::thread_failed) {
    window.set_update_status_text(update_status_text(UpdateOutcome::Failed));
    window.set_update_check_running(false);
  }
}

}  // namespace

void check_for_updates_requested(MainWindow window, const HandlerContext& context, const UpdateOperations& operations) {
  start_operation(std::move(window), context, operations, UpdateOperation::Check);
}

void install_update_requested(MainWindow window, const HandlerContext& context, const UpdateOperations& operations) {
  start_operation(std::move(window), context, operations, UpdateOperation::Install);
}

void cancel_update_download_requested(const UpdateOperations& operations) {
  if (operations.cancel) operations.cancel->store(1);
}

}  // namespace rararodar
