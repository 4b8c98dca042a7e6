#pragma once

// The logic side of the quick action window: fills it, places it next to the pointer on the pointer's
// screen, shows it without taking the focus and hides it after the display time. When it cannot be
// shown without the risk of taking the focus, the main window opens on its home page instead.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "ui/color_scheme_provider.h"
#include "ui/quick_action_placement.h"
#include "ui/quick_action_window.h"
#include "ui/ui_palette.h"

namespace rararodar {

struct LoadedQuickActionWindow {
  std::unique_ptr<QQuickWindow> window;
  QuickActionWindow facade;
};

// Builds ui/window/QuickActionWindow.qml hidden, with its own palette record; QML errors go to `errors`.
[[nodiscard]] std::expected<LoadedQuickActionWindow, QString> load_quick_action_window(QQmlEngine& engine,
                                                                                     ColorSchemeProvider& provider);

struct QuickActionShowContent {
  QString kind_text;
  QString preview_text;
  QImage image;  // null for no image
};

struct QuickActionSettingsValues {
  int64_t width = 180;
  int64_t height = 72;
  int64_t duration_ms = 3000;
};

// Called once when a show has run its course or was given up (a later show replaces it, the window is
// gone): what the caller holds for the show's duration, such as its lifecycle token, goes then.
using QuickActionRelease = std::function<void()>;

// Builds the window when the first show needs it.
using QuickActionWindowLoader = std::function<std::expected<LoadedQuickActionWindow, QString>()>;

class QuickActionPresenter : public QObject {
  Q_OBJECT

 public:
  // Installs the window's two handlers: dismiss hides it, open hides it and runs `show_main_on_home`.
  QuickActionPresenter(QQuickWindow* window, QuickActionWindow facade, std::function<void()> show_main_on_home);
  // Builds the window at the first show, so a program whose quick actions never show holds none; when it
  // cannot be built, every show falls back to the main window.
  QuickActionPresenter(QuickActionWindowLoader loader, std::function<void()> show_main_on_home);
  ~QuickActionPresenter() override;

  void show(QuickActionShowContent content, const QuickActionSettingsValues& values, QuickActionRelease release);
  void hide();
  // Raised by every show that reaches its hide timer; a hide of an older show does nothing.
  [[nodiscard]] uint64_t hide_generation() const { return hide_generation_; }

 private:
  void show_step();
  void fall_back();
  void release_pending();
  void attach(QQuickWindow* window, QuickActionWindow facade);
  void load_window();

  QuickActionWindowLoader loader_;
  std::unique_ptr<QQuickWindow> owned_window_;
  QPointer<QQuickWindow> window_;
  QuickActionWindow facade_;
  std::function<void()> show_main_on_home_;
  QTimer show_timer_;
  QTimer hide_timer_;
  QuickActionRelease pending_release_;
  std::chrono::milliseconds pending_duration_{0};
  uint64_t hide_generation_ = 0;
};

}  // namespace rararodar
