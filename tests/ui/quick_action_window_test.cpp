// The quick action window's QML on the offscreen platform: content parts, size binding and gestures.
#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "offscreen_window.h"
#include "ui/quick_action_presenter.h"
#include "ui/saved_theme.h"

namespace rararodar {
namespace {

QQuickItem* find_item(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = find_item(child, name)) return found;
  }
  return nullptr;
}

class QuickActionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensure_offscreen_application();
    engine_ = std::make_unique<QQmlEngine>();
    test::fail_on_program_qml_warnings(*engine_);
    auto result = load_quick_action_window(*engine_, provider_);
    ASSERT_TRUE(result) << result.error().toStdString();
    loaded_ = std::move(*result);
    loaded_.facade.on_open_main_window_requested([this] { ++opened_; });
    loaded_.facade.on_dismiss_requested([this] { ++dismissed_; });
  }
  void TearDown() override {
    loaded_.window.reset();
    engine_.reset();
  }

  QQuickWindow& window() { return *loaded_.window; }
  QQuickItem* item(const QString& name) { return find_item(window().contentItem(), name); }
  void show_at(int width, int height) {
    window().resize(width, height);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().contentItem()->size() == QSizeF(width, height); }));
  }

  std::unique_ptr<QQmlEngine> engine_;
  FixedColorSchemeProvider provider_{SystemColorScheme::light};
  LoadedQuickActionWindow loaded_;
  int opened_ = 0;
  int dismissed_ = 0;
};

TEST_F(QuickActionWindowTest, FixedAttributesAndDefaults) {
  EXPECT_EQ(window().title(), "Rararodar Quick Action");
  const Qt::WindowFlags flags = window().flags();
  for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus}) {
    EXPECT_TRUE(flags.testFlag(flag)) << flag;
  }
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(window().color().alpha(), 0);
  EXPECT_EQ(window().property("quick_action_kind_text").toString(), "TEXT");
  EXPECT_EQ(window().property("quick_action_preview_text").toString(), "クリップボードのプレビュー");
}

TEST_F(QuickActionWindowTest, CardFollowsTheWindowSizeSoNoMarginTakesClicks) {
  for (QSize size : {QSize(120, 56), QSize(180, 72), QSize(360, 180)}) {
    show_at(size.width(), size.height());
    QQuickItem* card = item("quick-action-widget");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(QSizeF(card->width(), card->height()), QSizeF(size)) << size.width();
    // The far corner belongs to the card: a click there opens the main window.
    const int before = opened_;
    QTest::mouseClick(&window(), Qt::LeftButton, {}, QPoint(size.width() - 3, size.height() - 3));
    EXPECT_EQ(opened_, before + 1);
  }
}

TEST_F(QuickActionWindowTest, LeftClickOpensRightReleaseDismisses) {
  show_at(180, 72);
  QTest::mouseClick(&window(), Qt::LeftButton, {}, QPoint(90, 36));  // over the open button too
  EXPECT_EQ(opened_, 1);
  QTest::mousePress(&window(), Qt::RightButton, {}, QPoint(20, 20));
  EXPECT_EQ(dismissed_, 0);  // a press alone does nothing
  QTest::mouseRelease(&window(), Qt::RightButton, {}, QPoint(20, 20));
  EXPECT_EQ(dismissed_, 1);
  EXPECT_EQ(opened_, 1);  // a right click never opens
}

TEST_F(QuickActionWindowTest, ExactlyOnePartAndTheAccessibleCardLabel) {
  show_at(180, 72);
  window().setProperty("quick_action_kind_text", "IMAGE");
  window().setProperty("quick_action_preview_text", "<b>Image preview</b>");
  QQuickItem* preview = item("quick-action-preview");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->property("textFormat").toInt(), 0);  // Text.PlainText: markup stays text
  EXPECT_EQ(preview->property("text").toString(), "<b>Image preview</b>");
  EXPECT_EQ(item("quick-action-image"), nullptr);

  QImage image(144, 64, QImage::Format_ARGB32);
  image.fill(Qt::red);
  window().setProperty("quick_action_preview_image", QVariant::fromValue(image));
  window().setProperty("quick_action_has_image", true);
  QQuickItem* view = item("quick-action-image");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(item("quick-action-preview"), nullptr);
  // Natural size, centred in the 160 x 52 preview area: it overhangs by 6 above and below.
  EXPECT_EQ(QRectF(view->x(), view->y(), view->width(), view->height()), QRectF(8, -6, 144, 64));

  QAccessibleInterface* card = QAccessible::queryAccessibleInterface(item("quick-action-widget"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->role(), QAccessible::Grouping);
  EXPECT_EQ(card->text(QAccessible::Name), "Rararodar Quick Action, IMAGE, <b>Image preview</b>");
  window().setProperty("quick_action_preview_text", "");
  EXPECT_EQ(card->text(QAccessible::Name), "Rararodar Quick Action, IMAGE, ");
  QAccessibleInterface* open = QAccessible::queryAccessibleInterface(item("quick-action-open"));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text(QAccessible::Name), "Open Rararodar Home");
}

// The family of the first text at or inside `item`, empty when it holds none.
QString first_text_family(QQuickItem* item) {
  if (item == nullptr) return {};
  if (const QVariant font = item->property("font"); font.typeId() == QMetaType::QFont) {
    return font.value<QFont>().family();
  }
  for (QQuickItem* child : item->childItems()) {
    if (QString family = first_text_family(child); !family.isEmpty()) return family;
  }
  return {};
}

// The saved font is the default of every text of every window: the texts already made take it at once, the
// ones made later from the start. Only the texts bound to the content font followed it; a button's label kept
// the toolkit's default.
TEST_F(QuickActionWindowTest, SavedFontReachesEveryTextOfEveryWindowMadeBeforeOrAfter) {
  const QFont toolkit_default = QGuiApplication::font();
  test::OffscreenMainWindow main;
  ASSERT_NE(main.item("settings-button"), nullptr);
  apply_saved_theme(main.facade(), "Dark", "DejaVu Serif");
  EXPECT_EQ(main.facade().get_theme_mode(), "Dark");
  EXPECT_EQ(main.facade().get_content_font_family(), "DejaVu Serif");
  EXPECT_EQ(window().property("content_font_family").toString(), "DejaVu Serif");
  EXPECT_EQ(first_text_family(item("quick-action-kind")), "DejaVu Serif");
  EXPECT_EQ(first_text_family(main.item("settings-button")), "DejaVu Serif");
  test::OffscreenMainWindow later;
  EXPECT_EQ(first_text_family(later.item("settings-button")), "DejaVu Serif");
  // A second save reaches the texts the first one gave the family to.
  apply_saved_theme(main.facade(), "Light", "DejaVu Sans Mono");
  EXPECT_EQ(main.facade().get_theme_mode(), "Light");
  EXPECT_EQ(first_text_family(main.item("settings-button")), "DejaVu Sans Mono");
  EXPECT_EQ(first_text_family(later.item("settings-button")), "DejaVu Sans Mono");
  QGuiApplication::setFont(toolkit_default);
}

}  // namespace
}  // namespace rararodar
