#pragma once

// The macro editor's test run in the running program: the saved macro runs on its own worker thread through
// the shared macro runtime, from the current clipboard to the clipboard and the history, and the outcome goes
// to the status lines on the UI thread.

#include <functional>
#include <memory>
#include <string_view>

#include "app/macro_editor/approval_runtime_run_port.h"
#include "app/macro_wiring/macro_run_request.h"
#include "services/clipboard_history_service.h"
#include "ui/main_window.h"

namespace rararodar {

inline constexpr std::string_view kMacroCompletedText = "Macro completed.";
inline constexpr std::string_view kMacroRunUnavailableText = "Macro execution is unavailable.";

struct MacroTestRunParts {
  MacroDefinitionRunner run_definition;
  // The history service of the capture road, read when a run starts; none while the road is down.
  std::function<std::shared_ptr<ClipboardHistoryService>()> history_service;
  // Starts a worker thread; false when none could start.
  std::function<bool(std::move_only_function<void()>)> start_thread;
  // Hands the completion to the UI thread; false when the event loop cannot take it.
  std::function<bool(std::move_only_function<void()>)> post_to_ui;
  // On the UI thread: the outcome's text for the status lines.
  std::function<void(std::string_view)> show_status;
};

// Starts one run; false when it could not start (no history service, no thread).
ApprovalRuntimeRunPort::TestRunStarter macro_test_run_starter(MacroTestRunParts parts);

// The status lines a run answers on: the macro settings' line and the window's, the same text in both.
std::function<void(std::string_view)> macro_test_run_status(MainWindow window);

// The status after a run: "Macro completed." or "Macro execution is unavailable.".
void complete_macro_test_run(const std::function<void(std::string_view)>& show_status, bool succeeded);

// A detached thread named "rararodar-macro-request".
bool start_macro_request_thread(std::move_only_function<void()> body);

}  // namespace rararodar
