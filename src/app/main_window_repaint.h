#pragma once

// Forced full repaints of the main window after mouse wheel and left button input: the software
// renderer can leave stale pixels behind scrolled lists, so a burst of such input is followed by one
// repaint of the whole window once the input has settled.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>

class QQuickWindow;
class QThread;

namespace rararodar {

// Marks the whole window for the next frame and asks for that frame.
void repaint_whole_window(QQuickWindow& window);

// The main window's event hook. It lives as a child of the window and only watches: every event goes on
// to the window. It relies on the toolkit's timers alone, never on the UI-thread registry, so it keeps
// working while the exit completion has closed that registry.
class MainWindowRepaint : public QObject {
 public:
  using Repaint = std::function<void(QQuickWindow&)>;
  static constexpr std::chrono::milliseconds kSettleTime{120};

  // Installs the hook on `window`; the window owns it.
  static MainWindowRepaint* install(QQuickWindow& window, Repaint repaint = repaint_whole_window);

  // Raises the request number and repaints after `kSettleTime` unless a later request came meanwhile.
  // Starts nothing once the application is closing down.
  void request_debounced_repaint();
  uint64_t request_number() const { return request_number_; }

  // A mouse wheel event or a left button release asks for a repaint; the event always goes on.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindowRepaint(QQuickWindow& window, Repaint repaint);
  void repaint_if_current(uint64_t number);

  QPointer<QQuickWindow> window_;
  QThread* ui_thread_;
  Repaint repaint_;
  uint64_t request_number_ = 0;
};

}  // namespace rararodar
