#pragma once

// The main window's content lives while somebody looks at it: it is built when the window is about to show
// and let go a while after the window was hidden. What the logic writes stays in the window's properties,
// so the next content shows the state as it is then. A dialog or editor open at that time keeps the content
// (its unsaved input lives there) until it is closed.

#include <QObject>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>

namespace rararodar {

class MainWindowSceneLifetime final : public QObject {
  Q_OBJECT

 public:
  // Watches `window` (a main window loaded with deferred content) and lives as its child.
  MainWindowSceneLifetime(QQuickWindow& window, std::chrono::milliseconds drop_delay);

  bool eventFilter(QObject* watched, QEvent* event) override;

  [[nodiscard]] static bool scene_built(const QQuickWindow& window);
  // How many times the content was let go.
  [[nodiscard]] int drops() const { return drops_; }

 private:
  void drop_when_unseen();

  QQuickWindow& window_;
  QTimer drop_timer_;
  int drops_ = 0;
};

}  // namespace rararodar
