#include "offscreen_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

namespace rararodar::test {

void ensure_offscreen_application() {
  if (QGuiApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Keep the desktop's scaling and fonts settings out of the rendering.
  qputenv("QT_SCALE_FACTOR", "1");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  static int argc = 1;
  static char name[] = "ui_main_window_qml_test";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives until the process ends
}

OffscreenMainWindow::OffscreenMainWindow(SystemColorScheme scheme, int width, int height) : provider(scheme) {
  ensure_offscreen_application();
  engine = std::make_unique<QQmlEngine>();
  QString errors;
  auto result = load_main_window(*engine, provider, &errors);
  if (!result) {
    ADD_FAILURE() << "main window did not load: " << errors.toStdString();
    return;
  }
  loaded = std::move(*result);
  loaded.window->resize(width, height);
  loaded.window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(loaded.window.get()));
}

OffscreenMainWindow::~OffscreenMainWindow() {
  loaded.window.reset();
  engine.reset();
}

namespace {

// Delegates of views have no QObject parent; only the visual item tree reaches them.
QQuickItem* find_in_item_tree(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = find_in_item_tree(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

QObject* OffscreenMainWindow::object(const QString& name) {
  if (!loaded.window) return nullptr;
  if (QObject* found = loaded.window->findChild<QObject*>(name)) return found;
  if (QObject* found = loaded.window->contentItem()->findChild<QObject*>(name)) return found;
  return find_in_item_tree(loaded.window->contentItem(), name);
}

QQuickItem* OffscreenMainWindow::item(const QString& name) { return qobject_cast<QQuickItem*>(object(name)); }

void type_text(QWindow& window, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&window, &release);
  }
  QCoreApplication::processEvents();
}

QUrl OffscreenMainWindow::fixture(const QString& file) const {
  return QUrl::fromLocalFile(QStringLiteral(RARARODAR_TEST_FIXTURES "/ui/") + file);
}

}  // namespace rararodar::test
