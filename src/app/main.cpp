#include <QApplication>
#include <QQmlEngine>

#include <cstdio>
#include <span>

#include "app/process_mode.h"
#include "ui/color_scheme_provider.h"
#include "ui/main_window_loader.h"

namespace {

// The helper modes never load QML and never open the display.
int run_internal_mode(const char* name) {
  std::fprintf(stderr, "rararodar: the %s process mode is not built yet.\n", name);
  return 1;
}

int run_resident_ui(int argc, char** argv) {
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
  return QApplication::exec();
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
