#pragma once

// The window of one macro message request, built from ui/macro/MacroMessageWindow.qml with its own palette
// record. The logic fills it, shows it and listens to its answer and close request.

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

#include "ui/color_scheme_provider.h"

namespace rararodar {

class MacroMessageWindow {
 public:
  explicit MacroMessageWindow(std::unique_ptr<QQuickWindow> window);
  ~MacroMessageWindow();
  MacroMessageWindow(const MacroMessageWindow&) = delete;
  MacroMessageWindow& operator=(const MacroMessageWindow&) = delete;

  void set_title(const QString& title);
  void set_text(const QString& text);
  void set_ok_cancel(bool ok_cancel);
  void set_content_font_family(const QString& family);
  void focus_default_button();
  // 0 OK, 1 cancel, 2 stop; raised by the buttons, Esc and the accessible press action.
  void on_answered(std::function<void(int)> handler);
  // The window system asked to close the window (frame button, Alt+F4); the window stays shown.
  void on_close_requested(std::function<void()> handler);

  QQuickWindow& window() { return *window_; }

 private:
  std::unique_ptr<QQuickWindow> window_;
  std::function<void(int)> answered_;
  std::function<void()> close_requested_;
};

// Builds the window hidden; fails only when the QML cannot be loaded.
[[nodiscard]] std::expected<std::unique_ptr<MacroMessageWindow>, QString> load_macro_message_window(
    QQmlEngine& engine, ColorSchemeProvider& provider);

}  // namespace rararodar
