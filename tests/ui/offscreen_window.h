#pragma once

#include <QCoreApplication>

#include <QQmlEngine>
#include <QQuickItem>
#include <QImage>
#include <QString>
#include <QWindow>

#include <chrono>
#include <memory>

#include "ui/color_scheme_provider.h"
#include "ui/main_window_loader.h"

namespace rararodar::test {

// A QGuiApplication on the offscreen platform with Qt Quick's software renderer, so that windows
// render the same way on every run and need no display, and with the program's accessible interfaces.
void ensure_offscreen_application();

// Fails the running test on each warning the engine reports from the program's own QML (qrc:/ui/): a
// misspelt member read into a typed property, a type error or a binding loop there is a fault even when
// the test's own checks pass. The test's fixtures, read from files, may warn.
void fail_on_program_qml_warnings(QQmlEngine& engine);

// The main window built from its QML with a provider the test controls, shown offscreen; its engine
// fails the test on the program's QML warnings.
struct OffscreenMainWindow {
  explicit OffscreenMainWindow(SystemColorScheme scheme = SystemColorScheme::light, int width = 1000,
                               int height = 760);
  ~OffscreenMainWindow();

  QQuickWindow& window() { return *loaded.window; }
  MainWindow& facade() { return loaded.facade; }
  QObject* object(const QString& name);  // a named element anywhere in the window
  QQuickItem* item(const QString& name);
  // Runs the queued work and one frame, so that views have polished (list rows made, layouts solved), and
  // then the deletions of what was removed.
  void settle_with_frame() {
    QCoreApplication::processEvents();
    (void)window().grabWindow();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A property of the window's QML, or of the page model that holds it when the window has none of that name
  // (a page's entries live on its own model only).
  QVariant root_property(const char* name) { return property_holder(name)->property(name); }
  void set_root_property(const char* name, const QVariant& value) { property_holder(name)->setProperty(name, value); }
  QObject* property_holder(const char* name);
  QUrl fixture(const QString& file) const;

  std::unique_ptr<QQmlEngine> engine;
  FixedColorSchemeProvider provider;
  LoadedMainWindow loaded;
};

// Runs the pending events and deletions, so that loaders and bindings have caught up.
void settle();

// Runs the pending events and a frame of every shown Quick window until none of their short QML timers (a
// focus handed on one turn later, a scroll request, a blur check) still runs: on a busy machine they fire
// late. Views polish, layouts solve and loaders finish on the way. Fails the running test when a timer still
// runs after `limit`.
void settle_windows(std::chrono::milliseconds limit = std::chrono::seconds(15));

// Sends one key press and release per character to the focused element, CJK text included.
void type_text(QWindow& window, const QString& text);

// The window's image once it stops changing: items made on one frame (a list's rows, their icons painted
// by a Canvas) may draw only on a later one, and a colour transition runs over several. Gives up after
// 15 s and returns the last image.
QImage settled_grab(QQuickWindow& window);

// The scroll view that holds `item` (the item itself when it is one), or null.
QQuickItem* enclosing_scroll_view(QQuickItem* item);

// Clicks `window` 3 px above the lower edge of `view`, halfway across it.
void click_just_above_lower_edge(QWindow& window, QQuickItem* view);

// Clicks `window` 3 px inside the right edge of `view`, at the scene height `y`.
void click_just_inside_right_edge(QWindow& window, QQuickItem* view, double y);

// Compares a window image (1000 x 760 unless another size is named) with the golden
// tests/fixtures/ui/<name>.png: a pixel differs when a channel is off by more than 48 (anti-aliasing at
// glyph edges), and at most 1500 pixels may differ. RARARODAR_UPDATE_GOLDENS=1 writes the golden instead
// (and skips).
void compare_with_golden(const QImage& image, const QString& golden_name, QSize size = QSize(1000, 760));

}  // namespace rararodar::test
