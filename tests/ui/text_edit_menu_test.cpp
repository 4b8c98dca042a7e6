// The context menu of the program's text fields: opened by the Menu key, Shift+F10 or a right press, its
// entries enabled as they apply to the field, acting on the selection it was opened on, and handing the
// focus back to the field.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <memory>
#include <string>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

struct MenuProbe {
  MenuProbe() : probe_component(main.engine.get(), main.fixture("TextEditMenuProbe.qml")) {
    EXPECT_TRUE(probe_component.isReady()) << probe_component.errorString().toStdString();
    probe.reset(qobject_cast<QQuickItem*>(probe_component.create(main.engine->rootContext())));
    EXPECT_NE(probe, nullptr);
    if (probe) probe->setParentItem(main.window().contentItem());
    main.window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    main.settle_with_frame();
  }
  QQuickItem* field(const char* name) {
    auto* found = probe ? probe->findChild<QQuickItem*>(QString::fromUtf8(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The menu that is open now; null when none is.
  QObject* open_menu() {
    if (!probe) return nullptr;
    for (QObject* menu : probe->findChildren<QObject*>(QStringLiteral("text_edit_menu"))) {
      if (menu->property("opened").toBool()) return menu;
    }
    return nullptr;
  }
  bool entry_enabled(const char* entry) {
    QObject* menu = open_menu();
    QObject* item = menu ? menu->findChild<QObject*>(QString::fromUtf8(entry)) : nullptr;
    EXPECT_NE(item, nullptr) << entry;
    return item && item->property("enabled").toBool();
  }
  void focus_and_select(QQuickItem* target, int start, int end) {
    target->forceActiveFocus(Qt::TabFocusReason);
    QMetaObject::invokeMethod(target, "select", Q_ARG(int, start), Q_ARG(int, end));
    QCoreApplication::processEvents();
  }
  bool open_by_menu_key() {
    QTest::keyClick(&main.window(), Qt::Key_Menu);
    return QTest::qWaitFor([&] { return open_menu() != nullptr; }, 15000);
  }
  // Moves the menu's highlight down `steps` entries from the first that applies, then runs it with Return.
  void choose(int steps) {
    for (int i = 0; i < steps; ++i) QTest::keyClick(&main.window(), Qt::Key_Down);
    QTest::keyClick(&main.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return open_menu() == nullptr; }, 15000)) << "the menu stays open";
  }

  OffscreenMainWindow main;
  QQmlComponent probe_component;
  std::unique_ptr<QQuickItem> probe;
};

TEST(TextEditMenu, EntriesApplyToTheFieldAndItsSelection) {
  struct Case {
    const char* name;
    const char* field;
    int start, end;
    bool cut, copy, paste, select_all;
  };
  const Case cases[] = {
      {"editable, nothing selected", "probe-plain", 0, 0, false, false, true, true},
      {"editable, a word selected", "probe-plain", 6, 10, true, true, true, true},
      {"editable, all selected", "probe-plain", 0, 10, true, true, true, false},
      {"read-only: copy, never cut or paste", "probe-read-only", 0, 5, false, true, false, true},
      {"masked: the text never leaves it", "probe-secret", 0, 10, false, false, true, false},
      {"empty: nothing to select", "probe-empty", 0, 0, false, false, true, false},
      {"text area, a line selected", "probe-area", 0, 10, true, true, true, true},
  };
  MenuProbe p;
  QGuiApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QQuickItem* target = p.field(c.field);
    ASSERT_NE(target, nullptr);
    p.focus_and_select(target, c.start, c.end);
    ASSERT_TRUE(p.open_by_menu_key()) << "the Menu key opened nothing";
    EXPECT_EQ(p.entry_enabled("text-menu-cut"), c.cut);
    EXPECT_EQ(p.entry_enabled("text-menu-copy"), c.copy);
    EXPECT_EQ(p.entry_enabled("text-menu-paste"), c.paste);
    EXPECT_EQ(p.entry_enabled("text-menu-select-all"), c.select_all);
    QTest::keyClick(&p.main.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.open_menu() == nullptr; }, 15000)) << "Escape left the menu open";
    EXPECT_TRUE(target->hasActiveFocus()) << "the field did not get the focus back";
  }
}

// Opening moves the focus into the menu, which drops the field's selection: the entries still act on it.
TEST(TextEditMenu, EntriesActOnTheSelectionTheMenuWasOpenedOn) {
  MenuProbe p;
  QQuickItem* field = p.field("probe-plain");
  ASSERT_NE(field, nullptr);
  QClipboard* clipboard = QGuiApplication::clipboard();

  p.focus_and_select(field, 6, 10);
  ASSERT_TRUE(p.open_by_menu_key());
  p.choose(1);  // 切り取り is highlighted; one down is コピー
  EXPECT_EQ(clipboard->text(), QStringLiteral("beta"));
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("alpha beta"));
  EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("beta"));
  EXPECT_TRUE(field->hasActiveFocus());

  p.focus_and_select(field, 0, 6);
  ASSERT_TRUE(p.open_by_menu_key());
  p.choose(0);  // 切り取り
  EXPECT_EQ(clipboard->text(), QStringLiteral("alpha "));
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("beta"));

  // Nothing selected, the cursor at the end: the first entry that applies is 貼り付け.
  p.focus_and_select(field, 4, 4);
  QTest::keyClick(&p.main.window(), Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.open_menu() != nullptr; }, 15000)) << "Shift+F10 opened nothing";
  p.choose(0);
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("betaalpha "));

  ASSERT_TRUE(p.open_by_menu_key());
  p.choose(1);  // 貼り付け, then すべて選択
  EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("betaalpha "));
}

TEST(TextEditMenu, ARightPressOpensItAtThePointer) {
  MenuProbe p;
  QQuickItem* area = p.field("probe-area");
  ASSERT_NE(area, nullptr);
  const QPoint at = area->mapToScene(QPointF(40, 20)).toPoint();
  QTest::mousePress(&p.main.window(), Qt::RightButton, {}, at);
  QTest::mouseRelease(&p.main.window(), Qt::RightButton, {}, at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.open_menu() != nullptr; }, 15000)) << "a right press opened nothing";
  auto* content = p.open_menu()->property("contentItem").value<QQuickItem*>();
  ASSERT_NE(content, nullptr);
  p.main.settle_with_frame();
  const QPointF corner = content->mapToScene(QPointF(0, 0));
  EXPECT_NEAR(corner.x(), at.x(), 16);
  EXPECT_NEAR(corner.y(), at.y(), 16);
  // Nothing was selected: there is nothing to copy, and all can be selected.
  EXPECT_TRUE(p.entry_enabled("text-menu-select-all"));
  EXPECT_FALSE(p.entry_enabled("text-menu-copy"));
}

}  // namespace
}  // namespace rararodar
