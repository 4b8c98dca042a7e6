#pragma once

// Forced full repaints of the main window after mouse wheel and left button input: the software
// renderer can leave stale pixels behind scrolled lists, so a burst of such input is followed by one
// repaint of the whole window once the input has settled. An activation is followed by one repaint too,
// at the first redraw the window gets after it, so a window brought back from hiding never shows the
// frame it had when it was hidden.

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

  // Called when the window is activated: the next redraw request of the window posts one repaint, which
  // runs only if no later activation came before it.
  void note_activation();
  // The hook installed on `window`, if any.
  static MainWindowRepaint* of(QQuickWindow& window);

  // A mouse wheel event or a left button release asks for a repaint; so does the first redraw request after
  // an activation. The event always goes on.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindowRepaint(QQuickWindow& window, Repaint repaint);
  void repaint_if_current(uint64_t number);
  void repaint_if_latest_activation(uint64_t activation);

  QPointer<QQuickWindow> window_;
  // Compared without a cast: the filter still sees events while the window is being destroyed.
  const QObject* watched_window_;
  QThread* ui_thread_;
  Repaint repaint_;
  uint64_t request_number_ = 0;
  uint64_t activation_count_ = 0;
  bool activation_repaint_pending_ = false;
};

}  // namespace rararodar
