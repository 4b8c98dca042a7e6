#include <QApplication>
#include <QQmlEngine>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <memory>
#include <span>

#include "app/capture_failure_report.h"
#include "app/capture_road_start.h"
#include "app/process_mode.h"
#include "app/startup_settings.h"
#include "common/display_text.h"
#include "platform/x11/x11_display_probe.h"
#include "settings/data_folder.h"
#include "ui/color_scheme_provider.h"
#include "ui/main_window_loader.h"

namespace {

// The helper modes never load QML and never open the display.
int run_internal_mode(const char* name) {
  std::fprintf(stderr, "rararodar: the %s process mode is not built yet.\n", name);
  return 1;
}

// The capture road, or nothing: without it the window still runs, only without recording history.
std::unique_ptr<rararodar::CaptureRoad> start_history_capture() {
  auto data_folder = rararodar::ensure_data_folder();
  if (!data_folder) {
    std::fprintf(stderr, "rararodar: clipboard history is off: the data folder: %s\n",
                 rararodar::describe(data_folder.error()).c_str());
    return nullptr;
  }
  auto settings = rararodar::read_startup_settings(*data_folder / "settings.json");
  if (!settings) {
    std::fprintf(stderr, "rararodar: settings.json could not be read, the defaults are used: %s\n",
                 rararodar::describe(settings.error()).c_str());
  }
  auto report_failures = [](rararodar::ClipboardChangeCompletion completion) {
    if (auto line = rararodar::capture_failure_line(completion)) std::fputs(line->c_str(), stderr);
  };
  auto road = rararodar::start_capture_road({*data_folder, settings.value_or(rararodar::default_settings()),
                                             rararodar::ui_thread_completion_poster(report_failures)});
  if (!road) {
    std::fprintf(stderr, "rararodar: clipboard history is off: %s\n",
                 rararodar::escape_for_display(road.error()).c_str());
    return nullptr;
  }
  for (const auto& notice : (*road)->history_notices()) {
    std::fprintf(stderr, "rararodar: clipboard history: %s\n", rararodar::escape_for_display(notice).c_str());
  }
  return std::move(*road);
}

// The toolkit aborts when it cannot open the display; say so plainly instead. Other platforms (offscreen
// in tests) need no display.
bool display_reachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0' && std::string_view(platform) != "xcb") return true;
  auto probed = rararodar::probe_x11_display();
  if (!probed) std::fprintf(stderr, "rararodar: %s\n", probed.error().c_str());
  return probed.has_value();
}

int run_resident_ui(int argc, char** argv) {
  if (!display_reachable()) return 1;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rararodar"));
  QQmlEngine engine;
  rararodar::DesktopColorSchemeProvider scheme_provider;
  QString errors;
  auto loaded = rararodar::load_main_window(engine, scheme_provider, &errors);
  if (!loaded) {
    std::fprintf(stderr, "rararodar: the main window could not be built: %s\n", qPrintable(errors));
    return 1;
  }
  loaded->window->show();
  auto capture = start_history_capture();
  const int status = QApplication::exec();
  // Still inside the application's lifetime: completions posted meanwhile are dropped with it.
  if (capture) capture->stop();
  capture.reset();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  switch (rararodar::process_mode_from_arguments(std::span<char* const>(argv, static_cast<std::size_t>(argc)))) {
    case rararodar::ProcessMode::macro_broker: return run_internal_mode("macro broker");
    case rararodar::ProcessMode::macro_script_worker: return run_internal_mode("macro script worker");
    case rararodar::ProcessMode::resident_ui: break;
  }
  return run_resident_ui(argc, argv);
}
