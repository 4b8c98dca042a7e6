/*
 * Watches the main window's events and adds full repaints after some of them. Wheel and left
 * release events start a settle timer, while an activation noted earlier makes the next
 * UpdateRequest or Expose queue a repaint. Each path has its own counter, whose value the delayed
 * call captures and compares when it runs, so an outdated call does nothing. The counters are
 * plain integers and belong to the UI thread.
 */
#include "app/window/main_window_repaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

namespace rararodar {

void repaint_whole_window(QQuickWindow& window) {
  // Qt Quick renders whole frames: an update is a repaint of the full window.
  window.update();
  window.requestUpdate();
}

MainWindowRepaint::MainWindowRepaint(QQuickWindow& window, Repaint repaint)
    : QObject(&window),
      window_(&window),
      watched_window_(&window),
      ui_thread_(QThread::currentThread()),
      repaint_(std::move(repaint)) {}

MainWindowRepaint* MainWindowRepaint::install(QQuickWindow& window, Repaint repaint) {
  auto* hook = new MainWindowRepaint(window, std::move(repaint));
  window.installEventFilter(hook);
  return hook;
}

void MainWindowRepaint::request_debounced_repaint() {
  ++request_number_;
  if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) return;
  // Earlier timers are not cancelled, they just find their number outdated. Wheel events at 0, 50
  // and 100 ms get numbers 1, 2 and 3; the timers due at 120 and 170 ms see request_number_ at 3
  // and return, and the one due at 220 ms repaints.
  QTimer::singleShot(kSettleTime, this, [this, number = request_number_] { repaint_if_current(number); });
}

void MainWindowRepaint::repaint_if_current(uint64_t number) {
  if (number != request_number_ || QThread::currentThread() != ui_thread_) return;
  if (window_.isNull() || !window_->isVisible()) return;
  repaint_(*window_);
}

MainWindowRepaint* MainWindowRepaint::of(QQuickWindow& window) {
  for (QObject* child : window.children()) {
    // The class has no Q_OBJECT macro, so qobject_cast cannot be used to find it.
    if (auto* hook = dynamic_cast<MainWindowRepaint*>(child)) return hook;
  }
  return nullptr;
}

void MainWindowRepaint::note_activation() {
  ++activation_count_;
  activation_repaint_pending_ = true;
}

void MainWindowRepaint::repaint_if_latest_activation(uint64_t activation) {
  if (activation != activation_count_ || QThread::currentThread() != ui_thread_) return;
  if (window_.isNull() || !window_->isVisible()) return;
  repaint_(*window_);
}

bool MainWindowRepaint::eventFilter(QObject* watched, QEvent* event) {
  if (watched != watched_window_) return false;
  const bool left_release = event->type() == QEvent::MouseButtonRelease &&
                            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (event->type() == QEvent::Wheel || left_release) {
    request_debounced_repaint();
  } else if (activation_repaint_pending_ &&
             (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)) {
    // Cleared before the updates below, since they can bring further UpdateRequest events, and
    // each of those would queue another repaint.
    activation_repaint_pending_ = false;
    window_->update();
    if (QCoreApplication::instance() != nullptr && !QCoreApplication::closingDown()) {
      // Queued, so the repaint comes after the event now in the filter has been delivered, not in
      // the middle of it.
      QMetaObject::invokeMethod(
          this, [this, activation = activation_count_] { repaint_if_latest_activation(activation); },
          Qt::QueuedConnection);
    }
  }
  return false;
}

}  // namespace rararodar
