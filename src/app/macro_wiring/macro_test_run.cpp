/*
 * Starts a macro run on a worker thread and brings its outcome back to the UI thread as a status
 * text. The starter only says whether the thread began; success or failure of the run arrives
 * later through post_to_ui.
 */
#include "app/macro_wiring/macro_test_run.h"

#include <string>

#include "clipboard/item_identity.h"
#include "common/thread_name.h"

namespace rararodar {

ApprovalRuntimeRunPort::TestRunStarter macro_test_run_starter(MacroTestRunParts parts) {
  // The starter, the worker and the posted completion share one copy of the parts, so the
  // callbacks outlive whichever finishes first.
  auto shared = std::make_shared<MacroTestRunParts>(std::move(parts));
  return [shared](std::string_view definition_id, bool advanced) {
    auto services = shared->history_service ? shared->history_service() : nullptr;
    if (!services || !shared->start_thread) return false;
    // The id is copied into a string because the caller's view may be gone when the detached
    // thread reads it.
    return shared->start_thread([shared, services, id = std::string(definition_id), advanced]() {
      const auto sequence = run_macro_request(*services, shared->run_definition, id, advanced, new_item_identity());
      const bool succeeded = sequence.has_value();
      (void)shared->post_to_ui([shared, succeeded] { complete_macro_test_run(shared->show_status, succeeded); });
    });
  };
}

std::function<void(std::string_view)> macro_test_run_status(MainWindow window) {
  return [window](std::string_view text) mutable {
    window.set_macro_status_text(text);
    window.set_status_text(text);
  };
}

void complete_macro_test_run(const std::function<void(std::string_view)>& show_status, bool succeeded) {
  if (show_status) show_status(succeeded ? kMacroCompletedText : kMacroRunUnavailableText);
}

bool start_macro_request_thread(std::move_only_function<void()> body) {
  return start_named_detached_thread("rararodar-macro-request", std::move(body));
}

}  // namespace rararodar
