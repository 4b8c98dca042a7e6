#pragma once

// The main window's start, run once as the event loop begins: the window placed and hidden, the resident
// told the window is ready, and the capture road opened on the history.

#include <QPointer>
#include <QQuickWindow>

#include <filesystem>
#include <memory>

#include "app/ai_settings/smart_action_run.h"
#include "app/startup/shutdown_sequence.h"
#include "app/wiring/capture_road_start.h"
#include "runtime/lifecycle_gate.h"
#include "settings/app_settings.h"
#include "store/clipboard_temp_cache.h"
#include "ui/main_window.h"

namespace rararodar {

class PageWiring;
class ResidentWiring;

struct WindowStart {
  std::shared_ptr<LifecycleGate> gate;
  QPointer<QQuickWindow> window;
  MainWindow facade;
  std::shared_ptr<ClipboardTempCache> temp_cache;
  std::filesystem::path data_folder;
  AppSettings settings;
  std::shared_ptr<WindowStartResult> hook_result;
  std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot;
  // The tray that says why the history is off, the pages that follow each copy, and the Smart Actions
  // recommendation that the content they load asks for.
  ResidentWiring& resident;
  PageWiring& pages;
  const SmartActionRunParts& smart_actions;
  // The history store that start-up opens ahead; none opens it when the capture road starts.
  HistoryOpener open_history;
  // The clipboard that start-up watches from its first moment.
  ClipboardWatchStart clipboard_watch;
};

// Reports the outcome in `start.hook_result`; a start that does not complete asks the program to end.
void on_main_window_started(WindowStart start);

// What one handled change reaches on the UI thread before its status line: the pages, then the recommendation
// for the content the home page loaded.
void follow_clipboard_change(PageWiring& pages, MainWindow& facade, const SmartActionRunParts& smart_actions,
                             const ClipboardChangeCompletion& completion);

}  // namespace rararodar
