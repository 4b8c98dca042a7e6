#pragma once

// What the running program has to stop at its end, in the order the shutdown sequence asks for; the parts
// of components that do not exist yet have nothing to stop.

#include <QQuickWindow>
#include <QTimer>

#include <memory>

#include "app/startup/shutdown_sequence.h"
#include "app/window/run_registries.h"
#include "app/wiring/capture_road_start.h"
#include "resident/single_instance.h"

namespace rararodar {

class MacroMessageDriver;
class MacroWiring;
class ResidentWiring;

class RunningParts final : public ShutdownParts {
 public:
  RunningParts(QTimer& temp_file_warning, QQuickWindow& window, ResidentWiring& resident,
               std::unique_ptr<ResidentInstance> instance, std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot);

  TemporaryFileList temporary_files;
  WorkerList macro_workers;
  MacroMessageDriver* message_driver = nullptr;
  std::shared_ptr<MacroWiring> macros;

  void stop_repeating_timers() override;
  void cancel_update_download() override {}
  void flush_deferred_hooks() override;
  void stop_macro_message_window() override;
  // Runs still going end their host calls, dialogs and advanced launches; the worker threads are detached.
  void stop_macro_interaction(std::chrono::seconds limit) override;
  void delete_temporary_files() override;
  void close_paste_port() override {}
  void join_macro_workers() override;
  void restore_window_procedure() override;
  void hide_main_window() override;
  [[nodiscard]] ShutdownResult stop_clipboard_listener() override;
  [[nodiscard]] ShutdownResult stop_resident_window() override;
  [[nodiscard]] ShutdownResult close_resident_endpoint() override;
  void drop_resident_sender() override;
  std::exception_ptr join_resident_bridge() override;

 private:
  QTimer& temp_file_warning_;
  QQuickWindow& window_;
  ResidentWiring& resident_;
  std::unique_ptr<ResidentInstance> instance_;
  std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot_;
};

}  // namespace rararodar
