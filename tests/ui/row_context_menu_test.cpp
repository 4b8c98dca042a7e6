// The row context menu popup: the opening sequence, its placement, one menu at a time, and where the
// keyboard goes while it is open.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// Drives the row context menu of a real main window, shown offscreen, and reads the result back
// through the window's root properties, the facade's selected indexes and the popup objects. A
// MenuWindow builds the window, hands it a probe component for the menu's entries and waits until
// it is active, since key events need an active window. Tests then open a menu by invoking a QML
// function by name and compare both what the window recorded and what is on screen. Reactions to
// property changes can run later, so some checks come only after events have been processed.
struct MenuWindow {
  MenuWindow(int width = 1000, int height = 760) : main(SystemColorScheme::light, width, height),
                                                   entries(main.engine.get(), main.fixture("RowContextMenuProbe.qml")) {
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow; a failed setup therefore reports and the test body still runs.
    EXPECT_TRUE(entries.isReady()) << entries.errorString().toStdString();
    main.window().setProperty("row_context_menu", QVariant::fromValue(&entries));
    main.window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  }
  void open_for_history(int row, const QString& id, bool pinned, double y) {
    // The name and argument types are matched at run time, and the returned success flag is
    // dropped, so a renamed QML function shows up only as failing expectations afterwards. Caller
    // and window share a thread, so the function has finished when this returns.
    QMetaObject::invokeMethod(&main.window(), "show_history_context_menu", Q_ARG(int, row), Q_ARG(QString, id),
                              Q_ARG(bool, pinned), Q_ARG(double, y));
  }
  QList<QObject*> popups() {
    QList<QObject*> open;
    for (QObject* object : main.window().findChildren<QObject*>(QStringLiteral("row_context_menu_popup"))) {
      // A popup that is still fading in or out is visible without being opened, so either property
      // counts. An empty result therefore means the menu is gone from the screen, not merely
      // closing.
      if (object->property("opened").toBool() || object->property("visible").toBool()) open.append(object);
    }
    return open;
  }
  QVariant root(const char* name) { return main.root_property(name); }

  // The order matters: entries is built from main's engine, so main must be initialised first, and
  // it is destroyed last.
  OffscreenMainWindow main;
  QQmlComponent entries;
};

TEST(RowContextMenu, PlacementAtTheWindowsRightSide) {
  struct Case {
    int width, height;
    double requested_y;
    double x, y;
  };
  // In both widths x is the window width less 248: 1000 gives 752 and 640 gives 392. A y of 300
  // fits and is kept, 700 is pulled up to 570 in a window 760 high, and 2 is pushed down to the
  // margin of 8.
  const std::vector<Case> cases = {
      {1000, 760, 300, 752, 300}, {1000, 760, 700, 752, 570}, {1000, 760, 2, 752, 8}, {640, 600, 300, 392, 300}};
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.width << "x" << test.height << " at " << test.requested_y);
    MenuWindow menu(test.width, test.height);
    menu.open_for_history(1, QStringLiteral("item-1"), false, test.requested_y);
    EXPECT_EQ(menu.root("context_menu_x").toDouble(), test.x);
    EXPECT_EQ(menu.root("context_menu_y").toDouble(), test.y);
    // The root properties hold the computed position; the popup itself is checked too, so that a
    // broken binding between the two would be noticed.
    const QList<QObject*> popups = menu.popups();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->property("x").toDouble(), test.x);
    EXPECT_EQ(popups[0]->property("y").toDouble(), test.y);
  }
}

TEST(RowContextMenu, NarrowWindowKeepsTheLeftMargin) {
  MenuWindow menu(1000, 760);
  menu.main.facade().set_window_available_width(200);
  menu.main.window().resize(200, 760);
  QCoreApplication::processEvents();
  // Stops here if the window refused the narrow size, because the position below would then belong
  // to another width. At 200 the right-side rule gives 200 - 248 = -48, which has to end at 8.
  ASSERT_EQ(menu.main.window().width(), 200);
  menu.open_for_history(0, QStringLiteral("item-0"), false, 300);
  EXPECT_EQ(menu.root("context_menu_x").toDouble(), 8);
}

TEST(RowContextMenu, OpeningForAHistoryRowSetsItsSubject) {
  MenuWindow menu;
  // Both tooltip properties get values that opening must clear; left at their defaults, the checks
  // below could pass without anything having happened.
  menu.main.set_root_property("history_tooltip_text", "item-9");
  menu.main.set_root_property("history_tooltip_hide_pending", true);
  menu.open_for_history(4, QStringLiteral("item-4"), true, 300);
  EXPECT_EQ(menu.root("history_tooltip_text").toString(), QString());
  EXPECT_FALSE(menu.root("history_tooltip_hide_pending").toBool());
  EXPECT_EQ(menu.main.facade().history_page().get_history_selected_index(), 4);
  EXPECT_EQ(menu.root("context_menu_kind").toString(), QStringLiteral("history"));
  EXPECT_EQ(menu.root("context_menu_item_id").toString(), QStringLiteral("item-4"));
  EXPECT_TRUE(menu.root("context_menu_pinned").toBool());
  EXPECT_EQ(menu.root("context_menu_selected_index").toInt(), 0);
  EXPECT_TRUE(menu.root("context_menu_open").toBool());
  // Once the reactions ran: the row was not selected before, so it is scrolled to and the menu row
  // is forgotten.
  QCoreApplication::processEvents();
  EXPECT_EQ(menu.root("history_menu_row_id").toString(), QString());
  EXPECT_EQ(menu.root("history_scroll_request").toInt(), 4);
}

TEST(RowContextMenu, OpeningOnTheSelectedRowKeepsTheMenuRow) {
  MenuWindow menu;
  // The row is selected first and the reactions to that are let run, so the opening below finds
  // row 4 already selected and causes no selection change that would forget the menu row.
  menu.main.facade().history_page().set_history_selected_index(4);
  QCoreApplication::processEvents();
  menu.open_for_history(4, QStringLiteral("item-4"), false, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(menu.root("history_menu_row_id").toString(), QStringLiteral("item-4"));
}

TEST(RowContextMenu, ASecondOpeningReplacesTheFirst) {
  MenuWindow menu;
  menu.open_for_history(1, QStringLiteral("item-1"), false, 200);
  // Moves the highlight off the first entry so that the return to 0 on the second opening can be
  // seen.
  menu.main.set_root_property("context_menu_selected_index", 2);
  menu.open_for_history(2, QStringLiteral("item-2"), true, 260);
  QCoreApplication::processEvents();
  ASSERT_EQ(menu.popups().size(), 1);
  EXPECT_EQ(menu.popups()[0]->property("y").toDouble(), 260);
  EXPECT_EQ(menu.root("context_menu_item_id").toString(), QStringLiteral("item-2"));
  EXPECT_EQ(menu.root("context_menu_selected_index").toInt(), 0);
  EXPECT_TRUE(menu.root("context_menu_open").toBool());
}

TEST(RowContextMenu, KeysGoToTheMenuAndAClickOutsideClosesIt) {
  MenuWindow menu;
  std::vector<std::string> keys_to_logic;
  // Records each key name that gets past the menu to the application's shortcut handling; the list
  // must stay empty while the menu is open.
  menu.main.facade().on_shortcut_key_pressed([&](const std::string& name, bool, bool, bool) {
    keys_to_logic.push_back(name);
    return true;
  });
  menu.open_for_history(1, QStringLiteral("item-1"), false, 300);
  QTest::keyClick(&menu.main.window(), Qt::Key_Down);
  QObject* probe = menu.main.object("row_context_menu_probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->property("keys_seen").toList(), (QVariantList{int(Qt::Key_Down)}));
  EXPECT_TRUE(keys_to_logic.empty());

  // The menu's left edge is at x 752 in this 1000 wide window, so a click at x 300 lands outside
  // it.
  QTest::mouseClick(&menu.main.window(), Qt::LeftButton, {}, QPoint(300, 400));
  // Closing may take several frames, so this polls until no popup is opened or visible instead of
  // checking once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return menu.popups().size() == 0; }, 15000)) << "0";
  EXPECT_FALSE(menu.root("context_menu_open").toBool());
  // The page gets the keys again.
  QMetaObject::invokeMethod(&menu.main.window(), "focus_root_scope");
  QTest::keyClick(&menu.main.window(), Qt::Key_Down);
  // Exactly one entry shows both that the page hears keys again and that the earlier Down, taken
  // by the menu, was not delivered late.
  EXPECT_EQ(keys_to_logic, (std::vector<std::string>{"down"}));
}

// A menu yields to whatever leaves it behind: a stale menu over another page would act on a row the user
// cannot see. The compact menu is only hidden under the palette, and comes back after it.
TEST(RowContextMenu, MenusCloseWhenTheirPageIsLeftTheWindowHidesOrThePaletteOpens) {
  const struct {
    const char* name;
    std::function<void(OffscreenMainWindow&)> leave;
    bool compact_menu_kept;
  } leaving[] = {
      {"page change", [](OffscreenMainWindow& main) { main.facade().set_current_page("snippets"); }, false},
      {"hide", [](OffscreenMainWindow& main) { main.window().hide(); }, false},
      {"palette", [](OffscreenMainWindow& main) { main.facade().command_palette().set_command_palette_visible(true); },
       true},
  };
  for (const auto& [name, leave, compact_menu_kept] : leaving) {
    SCOPED_TRACE(name);
    MenuWindow menu;
    // Changing the page closes menus, so the start page is set and settled before either menu is
    // opened.
    menu.main.facade().set_current_page("history");
    test::settle();
    menu.main.set_root_property("compact_menu_open", true);
    menu.open_for_history(1, QStringLiteral("item-1"), false, 300);
    ASSERT_EQ(menu.popups().size(), 1);
    leave(menu.main);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.popups().empty(); }, 15000));
    EXPECT_FALSE(menu.root("context_menu_open").toBool());
    // The flag is compared as well as the popup: after the palette opens, the row menu's state is
    // cleared while the compact menu's stays true.
    EXPECT_EQ(menu.root("compact_menu_open").toBool(), compact_menu_kept);
  }
}

TEST(RowContextMenu, OpeningForASnippetCopiesItsRow) {
  MenuWindow menu;
  // The values are chosen to tell the fields apart: has_text is the only false flag, and
  // content_preview is shorter than text, so a mixed-up copy fails below.
  QVariantMap row{{"snippet_id", "s-3"},          {"title", "挨拶"},         {"group", "General"},
                  {"memo", "memo"},               {"format_label", "Text"},  {"text", "こんにちは"}, {"content_preview", "こん"},
                  {"has_text", false},            {"has_non_text_content", true}, {"has_content", true}};
  QMetaObject::invokeMethod(&menu.main.window(), "show_snippet_context_menu", Q_ARG(int, 3), Q_ARG(QVariant, row),
                            Q_ARG(double, 700.0), Q_ARG(int, 210));
  EXPECT_EQ(menu.main.facade().snippets_page().get_snippet_selected_index(), 3);
  EXPECT_EQ(menu.root("context_menu_kind").toString(), QStringLiteral("snippet"));
  EXPECT_EQ(menu.root("context_menu_item_id").toString(), QStringLiteral("s-3"));
  EXPECT_EQ(menu.root("context_menu_snippet_title").toString(), QString::fromUtf8("挨拶"));
  EXPECT_EQ(menu.root("context_menu_snippet_group").toString(), QStringLiteral("General"));
  EXPECT_EQ(menu.root("context_menu_snippet_memo").toString(), QStringLiteral("memo"));
  EXPECT_EQ(menu.root("context_menu_snippet_format").toString(), QStringLiteral("Text"));
  EXPECT_EQ(menu.root("context_menu_snippet_extra").toString(), QString::fromUtf8("こんにちは"));
  EXPECT_FALSE(menu.root("context_menu_snippet_flag1").toBool());
  EXPECT_TRUE(menu.root("context_menu_snippet_flag2").toBool());
  EXPECT_TRUE(menu.root("context_menu_pinned").toBool());
  // The height of 210 passed in limits the position: 760 - 210 = 550, so the requested 700 is
  // pulled up.
  EXPECT_EQ(menu.root("context_menu_y").toDouble(), 550);
  EXPECT_EQ(menu.main.facade().history_page().get_history_selected_index(), -1)
      << "the history selection is not touched";
}

}  // namespace
}  // namespace rararodar
