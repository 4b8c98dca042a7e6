#include "ui/scene_graph_resources.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtQuick/private/qsgabstractsoftwarerenderer_p.h>
#include <QtQuick/private/qsgrenderloop_p.h>
#include <QtQuick/private/qsgsoftwarerenderloop_p.h>
#include <qpa/qplatformbackingstore.h>

#include <cstring>

namespace rararodar {

void choose_scene_graph_backend() {
  if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

namespace {

// The loop of the software scene graph on the main thread: it keeps each window's backing store in a table
// and makes a missing one when the window shows. Other loops hold their surfaces their own way.
QSGSoftwareRenderLoop* software_render_loop() {
  QSGRenderLoop* loop = QSGRenderLoop::instance();
  if (loop == nullptr || std::strcmp(loop->metaObject()->className(), "QSGSoftwareRenderLoop") != 0) return nullptr;
  return static_cast<QSGSoftwareRenderLoop*>(loop);
}

}  // namespace

bool release_hidden_window_backing_store(QQuickWindow& window) {
  if (window.isVisible()) return false;
  QSGSoftwareRenderLoop* loop = software_render_loop();
  if (loop == nullptr) return false;
  // Drawing a hidden window returns before it reaches the table, and grabbing one makes a missing store.
  QBackingStore* store = loop->m_backingStores.take(&window);
  if (store == nullptr) return false;
  delete store;
  // The renderer paints only what changed since its last frame; into a new image it must paint everything.
  if (auto* renderer = dynamic_cast<QSGAbstractSoftwareRenderer*>(QQuickWindowPrivate::get(&window)->renderer)) {
    renderer->markDirty();
  }
  return true;
}

int release_removed_scene_nodes(QQuickWindow& window) {
  // The software loop draws on this thread; a threaded loop deletes them on its own thread at its next sync.
  if (window.isVisible() || software_render_loop() == nullptr) return 0;
  QQuickWindowPrivate* scene = QQuickWindowPrivate::get(&window);
  const auto count = static_cast<int>(scene->cleanupNodeList.size());
  scene->cleanupNodes();
  return count;
}

bool window_backing_store_held(QQuickWindow& window) {
  QSGSoftwareRenderLoop* loop = software_render_loop();
  return loop != nullptr && loop->m_backingStores.value(&window) != nullptr;
}

QImage window_backing_store_image(QQuickWindow& window) {
  QSGSoftwareRenderLoop* loop = software_render_loop();
  QBackingStore* store = loop != nullptr ? loop->m_backingStores.value(&window) : nullptr;
  if (store == nullptr || store->handle() == nullptr) return {};
  return store->handle()->toImage().copy();
}

bool draw_before_map(QQuickWindow& window) {
  if (window.isExposed()) return false;
  QSGSoftwareRenderLoop* loop = software_render_loop();
  if (loop == nullptr) return false;
  QBackingStore*& store = loop->m_backingStores[&window];
  if (store == nullptr) store = new QBackingStore(&window);
  // Drawn as for a grab, which draws a window that is not exposed, painting only what changed since its last
  // frame. Not put on the screen: a frame put to the unmapped window is lost, and the expose puts it whole.
  QSGSoftwareRenderLoop::WindowData& drawing = loop->m_windows[&window];
  drawing.updatePending = false;
  drawing.grabOnly = true;
  loop->handleUpdateRequest(&window);
  // A grab keeps the image it drew for the caller: nobody takes it here.
  loop->grabContent = QImage();
  return true;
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
