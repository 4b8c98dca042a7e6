#include "app/startup/window_start.h"

#include <cstdio>

#include "app/window/exit_poll.h"
#include "app/window/window_placement.h"
#include "app/wiring/capture_failure_report.h"
#include "app/wiring/clipboard_change_completion.h"
#include "app/wiring/history_notice.h"
#include "app/wiring/page_wiring.h"
#include "app/wiring/resident_wiring.h"
#include "common/display_text.h"

namespace rararodar {

namespace {

void report(const std::string& line) { std::fprintf(stderr, "rararodar: %s\n", line.c_str()); }

void start_capture(WindowStart& start) {
  const HistoryNoticeTray tray = start.resident.history_notice_tray();
  auto consume = [facade = start.facade, pages = &start.pages, smart_actions = start.smart_actions,
                  tray](ClipboardChangeCompletion completion) mutable {
    if (auto line = capture_failure_line(completion)) std::fputs(line->c_str(), stderr);
    follow_clipboard_change(*pages, facade, smart_actions, completion);
    complete_clipboard_change(facade, std::move(completion), {}, tray);
  };
  auto road = start_capture_road({start.data_folder, start.settings, ui_thread_completion_poster(consume), start.gate,
                                  start.temp_cache, ui_history_event_sink(start.facade, tray),
                                  std::move(start.open_history), start.pages.history_change_poster(),
                                  start.pages.quick_action_settings(), std::move(start.clipboard_watch)});
  if (!road) {
    const std::string message = "Clipboard history monitoring unavailable.";
    start.facade.set_clipboard_monitoring_status(message);
    start.facade.set_status_text(message);
    start.facade.set_history_notice_text(road.error().history_notice);
    tray(road.error().history_notice, true);
    report("clipboard history is off: " + escape_for_display(road.error().message));
    start.pages.capture_started(nullptr);
    return;
  }
  start.pages.capture_started((*road)->context());
  for (const auto& notice : (*road)->history_notices()) report("clipboard history: " + escape_for_display(notice));
  *start.capture_slot = std::move(*road);
}

}  // namespace

void follow_clipboard_change(PageWiring& pages, MainWindow& facade, const SmartActionRunParts& smart_actions,
                             const ClipboardChangeCompletion& completion) {
  if (const ClipboardData* loaded = pages.clipboard_changed(completion)) {
    start_smart_action_recommendation(facade, smart_actions, *loaded);
  }
}

void on_main_window_started(WindowStart start) {
  WindowStartResult result = WindowStartResult::Failed;
  if (start.window) {
    apply_window_placement(*start.window, start.facade, static_cast<double>(start.settings.window_width),
                           static_cast<double>(start.settings.window_height));
    // The program stays resident: the window starts hidden and the tray, the hotkeys and a second start
    // bring it up.
    (void)hide_main_window(*start.window);
    if (lifecycle_gate_start(*start.gate)) {
      start.resident.window_ready({start.settings.ui_hot_key, start.settings.ui_hot_key2});
      start_capture(start);
      result = WindowStartResult::Completed;
    }
  }
  *start.hook_result = result;
  if (result != WindowStartResult::Completed) request_exit(start.gate);
}

}  // namespace rararodar
