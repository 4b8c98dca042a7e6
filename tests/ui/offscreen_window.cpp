#include "offscreen_window.h"

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "ui/accessible_enabled_state.h"

namespace rararodar::test {

void settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

namespace {

// Short timers hand work on by a turn or a few dozen milliseconds; the longer ones (a notice's time, a poll)
// are what a test waits for on purpose.
constexpr int kShortTimerInterval = 100;

bool is_running_short_timer(const QObject& object) {
  return object.inherits("QQmlTimer") && object.property("running").toBool() &&
         object.property("interval").toInt() < kShortTimerInterval;
}

// Timers are the QObject children of the item or window that declares them (or of a popup or other object
// declared there); delegates hang off the visual tree only.
const QObject* running_short_timer_among(const QObject& owner) {
  for (const QObject* child : owner.children()) {
    if (qobject_cast<const QQuickItem*>(child)) continue;  // reached through the item tree
    if (is_running_short_timer(*child)) return child;
    if (const QObject* found = running_short_timer_among(*child)) return found;
  }
  return nullptr;
}

const QObject* running_short_timer_in(const QQuickItem& item) {
  if (const QObject* found = running_short_timer_among(item)) return found;
  for (const QQuickItem* child : item.childItems()) {
    if (const QObject* found = running_short_timer_in(*child)) return found;
  }
  return nullptr;
}

const QObject* running_short_timer_in(const QQuickWindow& window) {
  if (const QObject* found = running_short_timer_among(window)) return found;
  return running_short_timer_in(*window.contentItem());
}

}  // namespace

void settle_windows(std::chrono::milliseconds limit) {
  QString running;
  const bool settled = QTest::qWaitFor(
      [&] {
        settle();
        running.clear();
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
          auto* quick = qobject_cast<QQuickWindow*>(window);
          if (!quick || !quick->isVisible()) continue;
          (void)quick->grabWindow();
          if (const QObject* timer = running_short_timer_in(*quick); timer && running.isEmpty())
            running = timer->objectName().isEmpty() ? QStringLiteral("(unnamed)") : timer->objectName();
        }
        settle();
        return running.isEmpty();
      },
      static_cast<int>(limit.count()));
  if (!settled) ADD_FAILURE() << "a short timer still runs: " << running.toStdString();
}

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
  // QTest's key and mouse helpers take the application for a QApplication when Qt Widgets is linked in.
#ifdef QT_WIDGETS_LIB
  new QApplication(argc, argv);  // lives until the process ends
#else
  new QGuiApplication(argc, argv);  // lives until the process ends
#endif
  install_accessible_enabled_state();
}

void fail_on_program_qml_warnings(QQmlEngine& engine) {
  QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& warnings) {
    for (const QQmlError& warning : warnings) {
      if (warning.url().toString().startsWith(QStringLiteral("qrc:/ui/")))
        ADD_FAILURE() << "the program's QML warned: " << warning.toString().toStdString();
    }
  });
}

OffscreenMainWindow::OffscreenMainWindow(SystemColorScheme scheme, int width, int height) : provider(scheme) {
  ensure_offscreen_application();
  engine = std::make_unique<QQmlEngine>();
  fail_on_program_qml_warnings(*engine);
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

QObject* OffscreenMainWindow::property_holder(const char* name) {
  QObject* window = loaded.window.get();
  if (window->metaObject()->indexOfProperty(name) >= 0) return window;
  auto* properties = window->property("interface_object").value<QObject*>();
  if (!properties) return window;
  // The page models are constant object properties; so are the row models, which hold no named property.
  const QMetaObject* meta = properties->metaObject();
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    if (!meta->property(i).isConstant()) continue;
    auto* page = meta->property(i).read(properties).value<QObject*>();
    if (page && page->metaObject()->indexOfProperty(name) >= 0) return page;
  }
  return window;
}

QObject* OffscreenMainWindow::object(const QString& name) {
  if (!loaded.window) return nullptr;
  if (QObject* found = loaded.window->findChild<QObject*>(name)) return found;
  if (QObject* found = loaded.window->contentItem()->findChild<QObject*>(name)) return found;
  return find_in_item_tree(loaded.window->contentItem(), name);
}

QQuickItem* OffscreenMainWindow::item(const QString& name) { return qobject_cast<QQuickItem*>(object(name)); }

QQuickItem* enclosing_scroll_view(QQuickItem* item) {
  for (QQuickItem* at = item; at; at = at->parentItem()) {
    if (at->inherits("QQuickScrollView")) return at;
  }
  return nullptr;
}

void click_just_above_lower_edge(QWindow& window, QQuickItem* view) {
  const QPointF edge = view->mapToScene(QPointF(view->width() / 2, view->height()));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(int(edge.x()), int(edge.y()) - 3));
}

void click_just_inside_right_edge(QWindow& window, QQuickItem* view, double y) {
  const QPointF edge = view->mapToScene(QPointF(view->width(), 0));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(int(edge.x()) - 3, int(y)));
}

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

namespace {

struct Difference {
  qint64 differing_pixels = 0;
  qint64 total_pixels = 0;
};

// A pixel differs when one of its channels is off by more than `threshold`, which absorbs
// anti-aliasing noise at glyph edges; changed colours, shifted elements or missing glyphs do not pass.
Difference compare_images(const QImage& actual, const QImage& expected, int threshold) {
  Difference difference;
  difference.total_pixels = qint64(expected.width()) * expected.height();
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb a = actual.pixel(x, y);
      const QRgb b = expected.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > threshold || std::abs(qGreen(a) - qGreen(b)) > threshold ||
          std::abs(qBlue(a) - qBlue(b)) > threshold) {
        ++difference.differing_pixels;
      }
    }
  }
  return difference;
}

}  // namespace

QImage settled_grab(QQuickWindow& window) {
  QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
  // Two images a few animation steps apart: an unchanged pair means the drawing has ended, not that the
  // animation timer missed a turn.
  const QDeadlineTimer deadline(std::chrono::seconds(15));
  while (!deadline.hasExpired()) {
    QTest::qWait(50);
    QImage next = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    if (next == image) break;
    image = std::move(next);
  }
  return image;
}

void compare_with_golden(const QImage& image, const QString& golden_name, QSize size) {
  ASSERT_EQ(image.size(), size);
  const QString golden_path = QStringLiteral(RARARODAR_TEST_FIXTURES "/ui/%1.png").arg(golden_name);
  if (std::getenv("RARARODAR_UPDATE_GOLDENS") != nullptr) {
    ASSERT_TRUE(image.save(golden_path));
    GTEST_SKIP() << "golden written to " << golden_path.toStdString();
  }
  const QImage golden = QImage(golden_path).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(golden.isNull()) << "missing golden " << golden_path.toStdString();
  ASSERT_EQ(golden.size(), image.size());
  const Difference difference = compare_images(image, golden, 48);
  // About 0.2 % of the window: a few glyph edges may render differently, a missing line of text
  // (several thousand pixels) may not.
  EXPECT_LE(difference.differing_pixels, 1500) << "of " << difference.total_pixels << " pixels";
  if (difference.differing_pixels > 1500) {
    image.save(QStringLiteral(RARARODAR_BINARY_DIR "/%1_actual.png").arg(golden_name));
  }
}

}  // namespace rararodar::test
