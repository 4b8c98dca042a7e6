#include "ui/scene_graph_resources.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

namespace rararodar {

void choose_scene_graph_backend() {
  if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

HiddenWindowsResourceRelease::HiddenWindowsResourceRelease(QObject* parent) : QObject(parent) {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
}

bool HiddenWindowsResourceRelease::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && !check_posted_ && qobject_cast<QWindow*>(watched) != nullptr) {
    // Looked at once the hiding is done: a window hidden to be shown again at once keeps its scene.
    check_posted_ = true;
    QTimer::singleShot(0, this, [this] { release_when_all_hidden(); });
  }
  return false;
}

void HiddenWindowsResourceRelease::release_when_all_hidden() {
  check_posted_ = false;
  const QWindowList windows = QGuiApplication::topLevelWindows();
  for (QWindow* window : windows) {
    if (window->isVisible()) return;
  }
  // Without the persistent flags a render loop that keeps a graphics context drops it with the scene graph;
  // every loop drops its image cache.
  for (QWindow* window : windows) {
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
      quick->setPersistentSceneGraph(false);
      quick->setPersistentGraphics(false);
      quick->releaseResources();
    }
  }
  ++releases_;
}

}  // namespace rararodar
