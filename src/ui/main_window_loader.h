#pragma once

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <expected>
#include <memory>

#include "ui/color_scheme_provider.h"
#include "ui/main_window.h"
#include "ui/ui_palette.h"

namespace rararodar {

enum class MainWindowLoadError { component_error, not_a_window, interface_missing };

// Whether the window's content is built with the window, or only when something builds it (the resident
// program, whose window may never be shown).
enum class MainWindowContent { built, deferred };

struct LoadedMainWindow {
  std::unique_ptr<QQuickWindow> window;
  MainWindow facade;
  UiPalette* palette = nullptr;  // owned by the window
};

// Builds ui/MainWindow.qml in `engine` with its own palette record fed by `provider`. The window is
// created hidden, drawn by the software scene graph unless QT_QUICK_BACKEND names another, and lets its
// scene graph go while every window is hidden; QML errors go to `errors` when given.
[[nodiscard]] std::expected<LoadedMainWindow, MainWindowLoadError> load_main_window(
    QQmlEngine& engine, ColorSchemeProvider& provider, QString* errors = nullptr,
    MainWindowContent content = MainWindowContent::built);

}  // namespace rararodar
