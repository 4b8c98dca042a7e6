// The navigation bar, the compact menu, the row context menu, the delete confirmations, the toast and
// the history tooltip, driven through the real window: clicks and keys in, callbacks and properties out.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// Lets reactions run and removed slot instances really go.
using test::settle;

// Every callback these components raise, written down in order as "name(arguments)".
struct CallLog {
  // The handlers keep a pointer to this object, so it has to stay where it was built; Window
  // therefore constructs it in place as a member. Entries go into one vector, which lets a test
  // compare calls and their order at once, and an unexpected extra call fails the comparison too.
  explicit CallLog(MainWindow& facade) {
    facade.on_open_settings_requested([this] { calls.push_back("open_settings"); });
    facade.on_execute_command_requested([this](const std::string& id) { calls.push_back("command(" + id + ")"); });
    facade.settings_page().on_save_settings_requested([this](const SaveSettingsRequest& request) {
      calls.push_back("save_settings(" + request.theme + ")");
      saved.push_back(request);
    });
    facade.history_page().on_copy_history_item_requested(
        [this](const std::string& id) { calls.push_back("copy_history(" + id + ")"); });
    facade.history_page().on_send_history_to_transform_requested(
        [this](const std::string& id) { calls.push_back("send_to_transform(" + id + ")"); });
    facade.history_page().on_toggle_history_pin_requested(
        [this](const std::string& id) { calls.push_back("toggle_pin(" + id + ")"); });
    // The paste flag is part of the entry, so a test on "copy_snippet(s1,true)" also checks that
    // the menu asks for pasting and not for a mere copy.
    facade.snippets_page().on_copy_snippet_requested([this](const std::string& id, bool paste) {
      calls.push_back("copy_snippet(" + id + (paste ? ",true)" : ",false)"));
    });
    facade.snippets_page().on_preview_snippet_requested(
        [this](const std::string& id) { calls.push_back("preview_snippet(" + id + ")"); });
    facade.history_page().on_delete_history_item_requested(
        [this](const std::string& id) { calls.push_back("delete_history(" + id + ")"); });
    facade.history_page().on_clear_unpinned_history_requested([this] { calls.push_back("clear_unpinned"); });
    facade.snippets_page().on_delete_snippet_requested(
        [this](const std::string& id) { calls.push_back("delete_snippet(" + id + ")"); });
    // The modifier flags are left out of the entry. RowContextMenu.KeyTable filters these entries
    // by their "key_to_logic" prefix, so changing the prefix here means changing it there too.
    facade.on_shortcut_key_pressed([this](const std::string& name, bool, bool, bool) {
      calls.push_back("key_to_logic(" + name + ")");
      return false;
    });
  }
  std::vector<std::string> calls;
  std::vector<SaveSettingsRequest> saved;
};

// One real window with its log. The members are built in the order they are declared: main has to
// come before log, because the log's constructor registers on main's facade.
struct Window {
  explicit Window(int width = 1000, int height = 760, SystemColorScheme scheme = SystemColorScheme::light)
      : main(scheme, width, height), log(main.facade()) {
    // Just one text is translated and the rest passes through unchanged. That lets the toast test
    // tell a message that went through the localizer and came out different from one that is shown
    // as it is.
    main.facade().on_localize_text([](const std::string& text) { return text == "Saved." ? "保存しました。" : text; });
    main.window().requestActivate();
    // Key presses reach the focused item only in an active window, so the tests must not start
    // before that. EXPECT is used because an ASSERT returns from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    settle();
  }
  // Gives nullptr when no item of that name exists at the moment; exists() is built on that.
  // Panels, menus and dialogs are looked up anew after each step for this reason.
  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  QVariant root(const char* name) { return main.root_property(name); }
  void set(const char* name, const QVariant& value) { main.set_root_property(name, value); }
  // The click goes to a point in the window, not to the item. It behaves as a real one: a disabled
  // item ignores it and an item lying on top takes it. A missing item fails the test and ends this
  // helper, but the calling test runs on.
  void click(const char* name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&main.window(), Qt::LeftButton, {}, centre.toPoint());
    settle();
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&main.window(), key, modifiers);
    settle();
  }
  // The item has to exist: the lookup's result is used without a check.
  QPointF scene_position(const char* name) { return item(name)->mapToScene(QPointF(0, 0)); }
  bool exists(const char* name) { return item(name) != nullptr; }

  OffscreenMainWindow main;
  CallLog log;
};

using Calls = std::vector<std::string>;

// ---- navigation bar and compact menu -------------------------------------------------------------

TEST(Navigation, LayoutSwitchesAtSevenHundredSixtyPixels) {
  // The bar needs both a window at least 760 wide and the compact setting off. 760 itself still
  // gets the bar, 759 does not, and the setting wins even at 1000.
  struct Case {
    int width;
    bool saved_compact;
    bool bar;
  };
  for (const Case& test : {Case{760, false, true}, Case{759, false, false}, Case{1000, true, false}}) {
    SCOPED_TRACE(testing::Message() << test.width << (test.saved_compact ? " compact setting" : ""));
    Window window(test.width, 760);
    // The setting is written after the window is up, so this also checks that the layout follows a
    // change and is not chosen once at the start.
    window.main.facade().settings_page().set_saved_compact_mode(test.saved_compact);
    settle();
    EXPECT_EQ(window.exists("navigation_bar"), test.bar);
    EXPECT_EQ(window.exists("compact-menu-button"), !test.bar);
    // The ids belong to whichever navigation exists; the compact panel is closed at first.
    EXPECT_EQ(window.exists("history-button"), test.bar);
  }
}

TEST(Navigation, TabsStackFromTheTopOfTheBar) {
  Window window;
  const char* tabs[] = {"history-button", "home-button", "snippets-button", "theme-button", "settings-button"};
  // The first tab starts 24 from the top and the next ones follow without a gap, since y grows by
  // the tab's height alone. The height has a lower bound and no fixed value, so the positions are
  // summed from the real heights. x is 27 because a 46 wide tab is centred in the 100 wide bar: 27
  // + 46 + 27.
  double y = 24;
  for (const char* tab : tabs) {
    SCOPED_TRACE(tab);
    QQuickItem* item = window.item(tab);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(window.scene_position(tab), QPointF(27, y));
    EXPECT_EQ(item->width(), 46);
    EXPECT_GE(item->height(), 56);
    y += item->height();
  }
  EXPECT_EQ(window.item("navigation_bar")->height(), 760 - 24);
  EXPECT_EQ(window.item("navigation_bar")->width(), 100);
}

TEST(Navigation, CurrentPageAndThemeShowInTheTabs) {
  Window window;
  struct Case {
    QString page;
    // Pages without a tab of their own, such as "update", must leave no tab marked; a tab that
    // kept its mark from the page before would show up here.
    const char* current;  // nullptr: none
  };
  const std::vector<Case> pages = {{"history", "history-button"}, {"home", "home-button"},
                                   {"snippets", "snippets-button"}, {"settings", "settings-button"},
                                   {"update", nullptr},           {"about", nullptr}};
  const std::vector<std::pair<const char*, QString>> plain = {
      {"history-button", "History"}, {"home-button", "Home"}, {"snippets-button", "Snippets"},
      {"settings-button", "Settings"}};
  for (const Case& test : pages) {
    SCOPED_TRACE(test.page.toStdString());
    window.main.facade().set_current_page(test.page.toStdString());
    settle();
    for (const auto& [tab, label] : plain) {
      // The names are compared as std::string because == on two char pointers would compare
      // addresses.
      const bool current = test.current != nullptr && std::string(tab) == test.current;
      EXPECT_EQ(window.item(tab)->property("primary").toBool(), current) << tab;
      EXPECT_EQ(window.item(tab)->property("accessible_label").toString(), current ? label + ", selected" : label);
    }
    // The theme tab performs an action and is not a page, so it is not marked on any of the pages
    // in the table.
    EXPECT_FALSE(window.item("theme-button")->property("primary").toBool());
  }
  // The label names the theme the click leads to, not the current one, and follows next_theme:
  // "dark" in lower case counts as not dark.
  for (const auto& [mode, label] : std::vector<std::pair<const char*, const char*>>{
           {"System", "Switch theme to Dark"}, {"Light", "Switch theme to Dark"}, {"Dark", "Switch theme to Light"},
           {"dark", "Switch theme to Dark"}}) {
    window.main.facade().set_theme_mode(mode);
    settle();
    EXPECT_EQ(window.item("theme-button")->property("accessible_label").toString(), QString::fromUtf8(label)) << mode;
  }
}

TEST(Navigation, TabClicksWriteTheWindow) {
  Window window;
  MainWindow& facade = window.main.facade();
  facade.set_current_page("history");
  settle();

  window.click("home-button");
  EXPECT_EQ(facade.get_current_page(), "home");
  EXPECT_EQ(facade.get_status_text(), "変換またはスマート定型文を選んでください。");
  // The page does not change on the second click, so a status line tied to the page change would
  // stay at "other". The click itself has to write the text. The same text is one of the idle ones
  // in the toast tests, so going home raises no notice.
  facade.set_status_text("other");
  window.click("home-button");
  EXPECT_EQ(facade.get_status_text(), "変換またはスマート定型文を選んでください。") << "again on the shown page";

  window.click("snippets-button");
  EXPECT_EQ(facade.get_current_page(), "snippets");
  window.click("history-button");
  EXPECT_EQ(facade.get_current_page(), "history");
  // The page tabs write the current page directly and raise no callback. The settings tab below is
  // the one that also asks the logic.
  EXPECT_TRUE(window.log.calls.empty());

  // The settings tab only asks for the page: the logic puts the saved values back over unsaved edits.
  facade.settings_page().set_saved_theme_name("Dark");
  // Saved and edited theme differ on purpose: if the click refilled the form from the saved
  // values, the name would turn to "Dark".
  facade.settings_page().set_theme_name("Light");
  window.click("settings-button");
  EXPECT_EQ(facade.get_current_page(), "settings");
  EXPECT_EQ(facade.settings_page().get_theme_name(), "Light") << "the form is the logic's to refill";
  EXPECT_EQ(window.log.calls, (Calls{"open_settings"}));
}

// The logic turns the theme over on the saved values (the palette command's own tests check the save).
TEST(Navigation, ThemeTabRunsThePalettesThemeCommand) {
  Window window;
  MainWindow& facade = window.main.facade();
  facade.settings_page().set_max_history_text("5");  // an unsaved edit
  window.click("theme-button");
  // The comparison covers the whole log, so it also shows that the click raised no save request of
  // its own.
  EXPECT_EQ(window.log.calls, (Calls{"command(system:theme)"}));
  EXPECT_EQ(facade.settings_page().get_max_history_text(), "5") << "the edit stays in the form";
}

TEST(Navigation, DialogsDisableTheTabsAndTheHelpHidesTheBar) {
  for (const char* flag : {"snippet_editor_visible", "license_dialog_visible"}) {
    SCOPED_TRACE(flag);
    // A new window for each flag keeps one dialog's state out of the other's case.
    Window window;
    window.set(flag, true);
    settle();
    // Three ways to reach a tab are tried while the dialog is up: the mouse, the focus and a
    // direct call of activate. None may change the page or raise a callback; the page is still the
    // "home" the window starts on.
    window.click("history-button");
    window.item("settings-button")->setProperty("focus", true);
    QMetaObject::invokeMethod(window.item("theme-button"), "activate");
    EXPECT_EQ(window.main.facade().get_current_page(), "home");
    EXPECT_TRUE(window.log.calls.empty());
  }
  Window window;
  window.set("shortcut_help_visible", true);
  settle();
  EXPECT_FALSE(window.item("history-button")->isVisible());
  // A raw point is clicked because the tab is not visible now. (50, 40) lies inside the place of
  // the history tab, which starts at (27, 24) and is 46 wide and at least 56 high, so a tab that
  // was merely drawn over would react.
  QTest::mouseClick(&window.main.window(), Qt::LeftButton, {}, QPoint(50, 40));
  settle();
  EXPECT_EQ(window.main.facade().get_current_page(), "home");
}

TEST(CompactNavigation, MenuButtonOpensAndClosesThePanel) {
  // 700 is below the 760 limit, so the window starts with the menu button instead of the bar.
  Window window(700, 760);
  EXPECT_EQ(window.scene_position("compact-menu-button"), QPointF(0, 0));
  EXPECT_EQ(window.item("compact-menu-button")->size(), QSizeF(28, 24));
  window.click("compact-menu-button");
  EXPECT_TRUE(window.root("compact_menu_open").toBool());
  ASSERT_TRUE(window.exists("compact_navigation_bar"));
  EXPECT_EQ(window.scene_position("compact_navigation_bar"), QPointF(0, 26));
  // The button's look does not follow the panel.
  EXPECT_FALSE(window.item("compact-menu-button")->property("primary").toBool());
  EXPECT_FALSE(window.item("compact-menu-button")->property("checked").toBool());
  window.click("compact-menu-button");
  EXPECT_FALSE(window.exists("compact_navigation_bar"));

  // The palette hides the panel; it comes back when the palette closes, its first entry holding the keys.
  window.click("compact-menu-button");
  // compact_menu_open is not touched here. The panel's existence depends on the palette as well,
  // which is why it can return without another click on the button.
  window.set("command_palette_visible", true);
  settle();
  EXPECT_FALSE(window.exists("compact_navigation_bar"));
  window.set("command_palette_visible", false);
  settle();
  ASSERT_TRUE(window.exists("compact_navigation_bar"));
  EXPECT_TRUE(window.item("history-button")->property("focused").toBool());
  // The button toggles, so the panel is closed here to let the next click open it from a known
  // state.
  window.click("compact-menu-button");

  // A dialog disables the button, not the entries of a panel that is open (the inline preview is one of
  // those dialogs and, unlike the others, does not cover the panel).
  window.click("compact-menu-button");
  ASSERT_TRUE(window.exists("compact_navigation_bar"));
  window.set("snippet_preview_visible", true);
  settle();
  // With the dialog up this click would close the panel if the button still worked; the flag
  // staying true shows that it does not. The entry clicked next is enabled, changes the page and
  // closes the panel.
  window.click("compact-menu-button");
  EXPECT_TRUE(window.root("compact_menu_open").toBool());
  window.click("snippets-button");
  EXPECT_EQ(window.main.facade().get_current_page(), "snippets");
  EXPECT_FALSE(window.root("compact_menu_open").toBool());
}

// The button is a stop of the Tab ring; the open panel holds the keys until Escape gives them back to it.
TEST(CompactNavigation, ThePanelHoldsTheKeysAndEscapeGivesThemBackToTheButton) {
  Window window(700, 760);
  const auto focused = [&](const char* name) { return window.item(name)->property("focused").toBool(); };
  // The first Tab from the root scope starts the ring at its first stop.
  window.key(Qt::Key_Tab);
  ASSERT_TRUE(focused("compact-menu-button"));
  // Return opens the panel here and Space does so further down; either way the focus goes straight
  // to the first entry.
  window.key(Qt::Key_Return);
  ASSERT_TRUE(window.exists("compact_navigation_bar"));
  EXPECT_TRUE(focused("history-button"));
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* lands_on;
  };
  // Each step starts where the one before ended. Down and Tab go forward, Up and Shift+Tab go
  // back, and both directions wrap between the settings and history entries. The separator between
  // snippets and theme is no stop. Shift+Tab can arrive as Backtab or as Tab with Shift, so both
  // forms are sent.
  const std::vector<Step> steps = {
      {Qt::Key_Down, {}, "home-button"},       {Qt::Key_Tab, {}, "snippets-button"},
      {Qt::Key_Down, {}, "theme-button"},      {Qt::Key_Tab, {}, "settings-button"},
      {Qt::Key_Tab, {}, "history-button"},     {Qt::Key_Up, {}, "settings-button"},
      {Qt::Key_Backtab, {}, "theme-button"},   {Qt::Key_Tab, Qt::ShiftModifier, "snippets-button"},
  };
  for (const Step& step : steps) {
    window.key(step.key, step.modifiers);
    EXPECT_TRUE(focused(step.lands_on)) << step.lands_on;
  }
  // A page key reaches nothing behind the panel.
  window.key(Qt::Key_1);
  EXPECT_EQ(window.log.calls, Calls{});
  window.key(Qt::Key_Escape);
  EXPECT_FALSE(window.exists("compact_navigation_bar"));
  EXPECT_TRUE(window.main.window().isVisible()) << "the menu's Escape also hid the window";
  EXPECT_TRUE(focused("compact-menu-button"));
  // The walk above ended on the snippets entry. After reopening, two steps down lead from history
  // to snippets again, which shows that the focus starts at the first entry and not where it was
  // left.
  window.key(Qt::Key_Space);
  ASSERT_TRUE(window.exists("compact_navigation_bar"));
  window.key(Qt::Key_Down);
  window.key(Qt::Key_Down);
  window.key(Qt::Key_Space);
  EXPECT_EQ(window.main.facade().get_current_page(), "snippets");
  EXPECT_FALSE(window.exists("compact_navigation_bar"));
}

TEST(CompactNavigation, EntriesCloseThePanelAndAct) {
  struct Case {
    const char* entry;
    const char* page;
    // The value the flag must have come to rest at after the click, not the one it may hold for a
    // moment in between.
    bool focus_list;
    Calls calls;
  };
  const std::vector<Case> cases = {
      // The history and snippets pages answer the request at once and lower the flag (their own tests check
      // the focus).
      {"history-button", "history", false, {}},
      {"home-button", "home", false, {}},
      {"snippets-button", "snippets", false, {}},
      {"theme-button", "about", false, {"command(system:theme)"}},
      {"settings-button", "settings", false, {"open_settings"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.entry);
    Window window(700, 760);
    MainWindow& facade = window.main.facade();
    // "about" is no entry's target, so each page entry has to cause a visible change, and the
    // theme entry shows that it leaves the page alone.
    facade.set_current_page("about");
    facade.set_status_text("kept");
    facade.settings_page().set_saved_theme_name("Dark");
    facade.settings_page().set_theme_name("Light");
    settle();
    // Set after the page change has settled, because a page change closes the menus and would take
    // the panel away again.
    window.set("compact_menu_open", true);
    settle();
    window.click(test.entry);
    EXPECT_FALSE(window.root("compact_menu_open").toBool());
    EXPECT_FALSE(window.exists("compact_navigation_bar"));
    EXPECT_EQ(facade.get_current_page(), test.page);
    // The pages answer the focus request from a short timer: give it its turn on a loaded machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return facade.get_focus_list_on_show() == test.focus_list; }, 15000));
    EXPECT_EQ(window.log.calls, test.calls);
    EXPECT_EQ(facade.get_status_text(), "kept") << "the home entry leaves the status line alone";
    EXPECT_EQ(facade.settings_page().get_theme_name(), "Light")
        << "the settings entry, like the full bar's, leaves the refill to the logic";
  }
}

TEST(CompactNavigation, EntriesStackInThePanel) {
  Window window(700, 760);
  window.main.facade().set_theme_mode("Dark");
  window.main.facade().set_current_page("settings");
  settle();  // the page change closes menus: the panel opens on the page
  window.set("compact_menu_open", true);
  settle();
  ASSERT_NE(window.item("history-button"), nullptr);
  // The panel begins at y 26, under the button, and has 8 inside its edge. Entries are 6 apart and
  // the separator counts as one with height 1, so the next position is y + height + 6.
  double y = 26 + 8;
  for (const char* entry : {"history-button", "home-button", "snippets-button", "compact_navigation_separator",
                            "theme-button", "settings-button"}) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(window.scene_position(entry), QPointF(8, y));
    EXPECT_EQ(window.item(entry)->width(), 204);
    y += window.item(entry)->height() + 6;
  }
  EXPECT_EQ(window.item("compact_navigation_separator")->height(), 1);
  // The visible text names the target theme just as the accessible name does: light while "Dark"
  // is on, dark for "System".
  EXPECT_EQ(window.item("theme-button")->property("text").toString(), QString::fromUtf8("ライト"));
  EXPECT_EQ(window.item("theme-button")->property("accessible_label").toString(), QStringLiteral("Switch theme to Light"));
  EXPECT_EQ(window.item("settings-button")->property("accessible_label").toString(), QStringLiteral("Settings, selected"));
  window.main.facade().set_theme_mode("System");
  settle();
  EXPECT_EQ(window.item("theme-button")->property("text").toString(), QString::fromUtf8("ダーク"));
}

// ---- row context menu -----------------------------------------------------------------------------

// A row's menu opens on the row's own page.
struct MenuWindow : Window {
  void show_page(const char* page) {
    // A page change closes menus, so it is skipped when the page is already right. That lets a
    // second open_history arrive while the first menu is still up, which
    // ActionsUseTheSubjectOfTheLatestOpening depends on.
    if (main.facade().get_current_page() == page) return;
    main.facade().set_current_page(page);
    settle();
  }
  void open_history(const QString& id, bool can_copy) {
    show_page("history");
    // The function is found by name and argument types at run time. A changed signature still
    // compiles here and shows up only as a menu that does not open.
    QMetaObject::invokeMethod(&main.window(), "show_history_context_menu", Q_ARG(int, 2), Q_ARG(QString, id),
                              Q_ARG(bool, can_copy), Q_ARG(double, 300.0));
    settle();
  }
  void open_snippet(const QString& id, bool has_content) {
    show_page("snippets");
    // text and content_preview differ so that the edit entry's test can tell which of them reaches
    // the editor; it has to be the full text. has_non_text_content is what the same test expects
    // back as snippet_editor_keep_content.
    const QVariantMap row{{"snippet_id", id},        {"title", "挨拶"},        {"group", "Work"},
                          {"memo", "memo"},          {"format_label", "Text"}, {"text", "こんにちは、世界"},
                          {"content_preview", "こん"}, {"has_text", true},      {"has_non_text_content", true},
                          {"has_content", has_content}};
    QMetaObject::invokeMethod(&main.window(), "show_snippet_context_menu", Q_ARG(int, 1), Q_ARG(QVariant, row),
                              Q_ARG(double, 300.0), Q_ARG(int, 190));
    settle();
  }
  void open(bool history, bool can_copy) {
    if (history)
      open_history("h1", can_copy);
    else
      open_snippet("s1", can_copy);
  }
  bool menu_open() { return exists("row-context-menu"); }
  // Measured from the menu's own corner, so the expected numbers do not depend on where the menu
  // opens.
  double y_in_menu(const char* name) { return item(name)->mapToItem(item("row-context-menu"), QPointF(0, 0)).y(); }
};

TEST(RowContextMenu, EntriesOfEachKind) {
  struct Entry {
    const char* id;
    double y;
    // A null text marks a separator: its height is checked and the text and label checks are
    // skipped.
    const char* text;
    const char* label;
  };
  struct Case {
    bool history;
    const char* panel_label;
    std::vector<Entry> entries;
  };
  // Entries are 38 high with 2 between neighbours, and the separators are 1 high: 6, 6 + 38 + 2 =
  // 46, 46 + 38 + 2 = 86, 86 + 1 + 2 = 89, and so on to 132. Both kinds share these positions; the
  // words differ, and the history menu's first two labels also name their keys.
  const std::vector<Case> cases = {
      {true,
       "History context menu",
       {{"context-menu-copy", 6, "コピーして閉じる", "コピーして閉じる, Enter"},
        {"context-menu-secondary", 46, "変換画面へ送る", "変換画面へ送る, Ctrl+Enter"},
        {"row_menu_separator_1", 86, nullptr, nullptr},
        {"context-menu-tertiary", 89, "ピン留めを切り替え", "ピン留めを切り替え"},
        {"row_menu_separator_2", 129, nullptr, nullptr},
        {"context-menu-delete", 132, "削除", "削除"}}},
      {false,
       "Snippet context menu",
       {{"context-menu-copy", 6, "コピーして閉じる", "コピーして閉じる"},
        {"context-menu-secondary", 46, "プレビュー", "プレビュー"},
        {"row_menu_separator_1", 86, nullptr, nullptr},
        {"context-menu-tertiary", 89, "編集", "編集"},
        {"row_menu_separator_2", 129, nullptr, nullptr},
        {"context-menu-delete", 132, "削除", "削除"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.panel_label);
    MenuWindow window;
    window.open(test.history, true);
    ASSERT_TRUE(window.menu_open());
    QQuickItem* panel = window.item("row-context-menu");
    EXPECT_EQ(panel->size(), QSizeF(230, 196));
    // y is the 300 given when opening; x leaves 1000 - 230 - 752 = 18 to the right edge.
    EXPECT_EQ(panel->mapToScene(QPointF(0, 0)), QPointF(752, 300));
    for (const Entry& entry : test.entries) {
      SCOPED_TRACE(entry.id);
      ASSERT_TRUE(window.exists(entry.id));
      EXPECT_EQ(window.y_in_menu(entry.id), entry.y);
      EXPECT_EQ(window.item(entry.id)->x(), 0) << "the column sits at x 6";
      EXPECT_EQ(window.item(entry.id)->width(), 218);
      if (entry.text == nullptr) {
        EXPECT_EQ(window.item(entry.id)->height(), 1);
        continue;
      }
      EXPECT_EQ(window.item(entry.id)->height(), 38);
      EXPECT_EQ(window.item(entry.id)->property("text").toString(), QString::fromUtf8(entry.text));
      EXPECT_EQ(window.item(entry.id)->property("accessible_label").toString(), QString::fromUtf8(entry.label));
    }
    EXPECT_TRUE(window.item("context-menu-copy")->property("primary").toBool()) << "highlight starts on copy";
    EXPECT_TRUE(window.item("context-menu-delete")->property("danger").toBool());
    // This item carries the id of the row the menu was opened for, so the menu's subject can be
    // read without running an entry.
    EXPECT_EQ(window.item("row-context-target-state")->property("text").toString(),
              QString::fromUtf8(test.history ? "h1" : "s1"));
  }
}

TEST(RowContextMenu, EntryClicksActAndClose) {
  struct Case {
    bool history;
    const char* entry;
    Calls calls;
    std::vector<std::pair<const char*, QVariant>> properties;
  };
  // The delete entries raise no callback. They fill the properties that open the confirmation, and
  // the logic hears of it after the user accepts there. Editing a snippet likewise only fills the
  // editor's properties and shows it.
  const std::vector<Case> cases = {
      {true, "context-menu-copy", {"copy_history(h1)"}, {}},
      {true, "context-menu-secondary", {"send_to_transform(h1)"}, {{"current_page", "home"}}},
      {true, "context-menu-tertiary", {"toggle_pin(h1)"}, {}},
      {true, "context-menu-delete", {}, {{"history_confirm_mode", "delete"}, {"history_confirm_item_id", "h1"}}},
      {false, "context-menu-copy", {"copy_snippet(s1,true)"}, {}},
      {false, "context-menu-secondary", {"preview_snippet(s1)"}, {}},
      {false,
       "context-menu-tertiary",
       {},
       {{"snippet_editor_id", "s1"},
        {"snippet_editor_title", QString::fromUtf8("挨拶")},
        {"snippet_editor_group", "Work"},
        {"snippet_editor_memo", "memo"},
        {"snippet_editor_content", QString::fromUtf8("こんにちは、世界")},
        {"snippet_editor_keep_content", true},
        {"snippet_editor_visible", true}}},
      {false, "context-menu-delete", {}, {{"snippet_delete_target_id", "s1"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << (test.history ? "history " : "snippet ") << test.entry);
    MenuWindow window;
    window.main.facade().set_current_page(test.history ? "history" : "snippets");
    settle();
    window.open(test.history, true);
    window.click(test.entry);
    EXPECT_EQ(window.log.calls, test.calls);
    for (const auto& [name, value] : test.properties) {
      EXPECT_EQ(window.root(name), value) << name;
    }
    EXPECT_FALSE(window.menu_open());
    // Item and flag are checked separately, because a menu that vanished with the flag still set
    // would leave the window believing that one is open.
    EXPECT_FALSE(window.root("context_menu_open").toBool());
  }
}

TEST(RowContextMenu, DisabledCopyIgnoresTheClick) {
  for (bool history : {true, false}) {
    MenuWindow window;
    window.open(history, false);
    EXPECT_FALSE(window.item("context-menu-copy")->isEnabled());
    // A click on the disabled entry leaves the menu open, whereas Enter on it closes the menu
    // without copying, as the key table shows.
    window.click("context-menu-copy");
    EXPECT_TRUE(window.log.calls.empty());
    EXPECT_TRUE(window.menu_open());
    EXPECT_TRUE(window.root("context_menu_open").toBool());
  }
}

TEST(RowContextMenu, KeyTable) {
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
  };
  struct Case {
    const char* name;
    bool history;
    bool can_copy;
    std::vector<Key> keys;
    Calls calls;
    bool open_after;
    int selected;  // checked while the menu stays open
  };
  // The key rules of navigation_rules_test.cpp, now through the real window. In "down wraps past a
  // disabled copy" the highlight starts on 0, Up takes it to 3, and Down passes over 0 and stops
  // at 1. Both Return and the keypad's Enter are sent, as they are different key codes.
  const std::vector<Case> cases = {
      {"down twice", true, true, {{Qt::Key_Down}, {Qt::Key_Down}}, {}, true, 2},
      {"up wraps to delete", true, true, {{Qt::Key_Up}}, {}, true, 3},
      {"down wraps past a disabled copy", false, false, {{Qt::Key_Up}, {Qt::Key_Down}}, {}, true, 1},
      {"up skips a disabled copy", true, false, {{Qt::Key_Down}, {Qt::Key_Up}}, {}, true, 3},
      {"enter on a disabled copy just closes", true, false, {{Qt::Key_Return}}, {}, false, 0},
      {"enter copies", true, true, {{Qt::Key_Enter}}, {"copy_history(h1)"}, false, 0},
      {"space runs the highlight", true, true, {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Space}}, {"toggle_pin(h1)"}, false, 0},
      {"c copies from any highlight", true, true, {{Qt::Key_Up}, {Qt::Key_C}}, {"copy_history(h1)"}, false, 0},
      {"shift+c copies a snippet", false, true, {{Qt::Key_C, Qt::ShiftModifier}}, {"copy_snippet(s1,true)"}, false, 0},
      {"c without copy stays open", true, false, {{Qt::Key_Down}, {Qt::Key_C}}, {}, true, 1},
      {"t sends a history item", true, true, {{Qt::Key_T}}, {"send_to_transform(h1)"}, false, 0},
      {"t on a snippet stays open", false, true, {{Qt::Key_T}}, {}, true, 0},
      {"ctrl+enter sends whatever is highlighted", true, true, {{Qt::Key_Up}, {Qt::Key_Return, Qt::ControlModifier}},
       {"send_to_transform(h1)"}, false, 0},
      {"ctrl+enter on a snippet runs the highlight", false, true, {{Qt::Key_Down}, {Qt::Key_Return, Qt::ControlModifier}},
       {"preview_snippet(s1)"}, false, 0},
      {"escape closes", true, true, {{Qt::Key_Escape}}, {}, false, 0},
      {"other keys change nothing", true, true, {{Qt::Key_X}, {Qt::Key_Tab}, {Qt::Key_Delete}, {Qt::Key_1}}, {}, true, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    MenuWindow window;
    window.open(test.history, test.can_copy);
    for (const Key& key : test.keys) window.key(key.key, key.modifiers);
    Calls calls;  // a rejected key may travel on to the window's own key layer; only menu actions count
    for (const std::string& call : window.log.calls) {
      // rfind with position 0 can match at the start alone, so this is a prefix test that does not
      // search the rest of the string.
      if (call.rfind("key_to_logic", 0) != 0) calls.push_back(call);
    }
    EXPECT_EQ(calls, test.calls);
    EXPECT_EQ(window.menu_open(), test.open_after);
    EXPECT_EQ(window.root("context_menu_open").toBool(), test.open_after);
    if (test.open_after) {
      EXPECT_EQ(window.root("context_menu_selected_index").toInt(), test.selected);
    }
  }
}

TEST(RowContextMenu, SendingToTheTransformPageSwitchesToHome) {
  MenuWindow window;
  window.main.facade().set_current_page("history");
  settle();
  window.open_history("h7", true);
  window.key(Qt::Key_T);
  // The log's handler merely notes the request and changes nothing, so the switch to "home" has to
  // come from the window itself.
  EXPECT_EQ(window.main.facade().get_current_page(), "home");
  EXPECT_EQ(window.log.calls, (Calls{"send_to_transform(h7)"}));
}

TEST(RowContextMenu, ActionsUseTheSubjectOfTheLatestOpening) {
  MenuWindow window;
  window.open_history("first", true);
  window.open_history("second", true);
  // The second opening has to replace the first menu. Two menus on top of each other would look
  // right, and a key could then still act on "first".
  ASSERT_EQ(window.main.window().findChildren<QQuickItem*>(QStringLiteral("row-context-menu")).size(), 1);
  window.key(Qt::Key_Return);
  EXPECT_EQ(window.log.calls, (Calls{"copy_history(second)"}));
}

// ---- confirmation dialogs -------------------------------------------------------------------------

struct DialogCase {
  const char* name;
  const char* property;
  const char* value;
  const char* frame;
  const char* frame_label;
  const char* message_id;
  const char* message;
  const char* cancel;
  const char* accept;
  const char* accept_text;
  double max_width;
  Calls accept_calls;
};

const std::vector<DialogCase>& dialog_cases() {
  // Built on first use and kept until the program ends, so pointers to its elements, as
  // NamesWhatGoes holds them, stay valid.
  static const std::vector<DialogCase> cases = {
      {"history delete", "history_confirm_mode", "delete", "history-confirm-dialog", "Confirm deleting history item",
       "history-confirm-message", "この履歴を削除しますか？", "history-confirm-cancel", "history-confirm-accept", "実行",
       430, {"delete_history(h1)"}},
      {"history clear", "history_confirm_mode", "clear", "history-confirm-dialog", "Confirm clearing unpinned history",
       "history-confirm-message", "ピン留めされていない履歴をすべて消去しますか？", "history-confirm-cancel",
       "history-confirm-accept", "実行", 430, {"clear_unpinned"}},
      {"snippet delete", "snippet_delete_target_id", "s1", "snippet-delete-dialog", "Confirm deleting snippet",
       "snippet-delete-message", "この定型文を削除しますか？", "snippet-delete-cancel", "snippet-delete-confirm", "削除",
       400, {"delete_snippet(s1)"}},
  };
  return cases;
}

// Opens the dialog of one case with a history row and a snippet row already in place, since the
// dialog takes the name it shows from the rows. The history id is set for the snippet dialog too;
// AcceptCallsOnceThenCloses uses that to check that this dialog leaves it alone.
struct DialogWindow : Window {
  explicit DialogWindow(const DialogCase& test, int width = 1000) : Window(width, 760) {
    HistoryRowData history_row;
    history_row.item_id = "h1";
    // The first line holds just spaces, so the name shown must be the second line. This is
    // subject_line's rule seen through the dialog.
    history_row.preview_text = "  \n会議メモ\n二行目";
    history_row.title = "クリップボード取得";  // every captured row's: it names no row
    main.facade().history_page().set_history_rows({history_row});
    SnippetRowData snippet_row;
    snippet_row.snippet_id = "s1";
    snippet_row.title = "挨拶";
    main.facade().snippets_page().set_snippet_rows({snippet_row});
    set("history_confirm_item_id", "h1");
    set(test.property, test.value);
    settle();
    // The focus timer puts the focus on cancel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item(test.cancel) && item(test.cancel)->property("focused").toBool(); }, 15000));
  }
  bool open(const DialogCase& test) { return exists(test.frame); }
};

TEST(ConfirmDialog, TextsIdsAndSize) {
  for (const DialogCase& test : dialog_cases()) {
    SCOPED_TRACE(test.name);
    DialogWindow window(test);
    ASSERT_TRUE(window.open(test));
    QQuickItem* frame = window.item(test.frame);
    EXPECT_EQ(frame->width(), test.max_width);
    // For a maximum of 430 this is (1000 - 430) / 2 = 285, the number the geometry table has for
    // the same window.
    EXPECT_EQ(frame->x(), (1000 - test.max_width) / 2);
    EXPECT_GE(frame->height(), 170);
    EXPECT_EQ(window.item(test.message_id)->property("text").toString(), QString::fromUtf8(test.message));
    EXPECT_EQ(window.item(test.cancel)->property("text").toString(), QString::fromUtf8("キャンセル"));
    EXPECT_EQ(window.item(test.accept)->property("text").toString(), QString::fromUtf8(test.accept_text));
    EXPECT_TRUE(window.item(test.accept)->property("primary").toBool());
    EXPECT_EQ(window.item(test.cancel)->width(), 100);
    EXPECT_LT(window.item(test.cancel)->x(), window.item(test.accept)->x());
    // Maps the right edge of the 100 wide button into the frame: it ends 30 before the frame's
    // right edge, at 400 in a frame of 430.
    EXPECT_EQ(window.item(test.accept)->mapToItem(frame, QPointF(100, 0)).x(), frame->width() - 22 - 8);
  }
}

TEST(ConfirmDialog, NamesWhatGoes) {
  // Clearing concerns many rows and so has no single name: the line must be empty and also hidden,
  // or it would leave a gap under the message.
  const std::vector<std::pair<const DialogCase*, const char*>> cases = {
      {&dialog_cases()[0], "会議メモ"}, {&dialog_cases()[1], ""}, {&dialog_cases()[2], "挨拶"}};
  for (const auto& [test, subject] : cases) {
    SCOPED_TRACE(test->name);
    DialogWindow window(*test);
    QQuickItem* line = window.item("confirm_dialog_subject");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), QString::fromUtf8(subject));
    EXPECT_EQ(line->isVisible(), std::string(subject) != "");
    // The name comes from whatever was copied. As plain text, markup in it is shown as characters
    // and not rendered.
    EXPECT_EQ(line->property("textFormat").toInt(), int(Qt::PlainText));
  }
}

TEST(ConfirmDialog, AcceptCallsOnceThenCloses) {
  for (const DialogCase& test : dialog_cases()) {
    SCOPED_TRACE(test.name);
    DialogWindow window(test);
    window.click(test.accept);
    // Comparing the whole log shows that the callback came exactly once and with the right id.
    EXPECT_EQ(window.log.calls, test.accept_calls);
    EXPECT_FALSE(window.open(test));
    // The property that opened the dialog is emptied, which is what closes it. The history dialogs
    // clear their item id as well; the snippet dialog must leave that at "h1".
    EXPECT_EQ(window.root(test.property).toString(), QString());
    EXPECT_EQ(window.root("history_confirm_item_id").toString(), test.property == std::string("snippet_delete_target_id")
                                                                    ? QStringLiteral("h1") : QString());
  }
}

TEST(ConfirmDialog, CancelEscapeReturnAndTheBackdropCallNothing) {
  for (const DialogCase& test : dialog_cases()) {
    SCOPED_TRACE(test.name);
    {
      DialogWindow window(test);
      // The point is well outside the centred frame. The click must neither close the dialog nor
      // reach what lies behind it.
      QTest::mouseClick(&window.main.window(), Qt::LeftButton, {}, QPoint(20, 700));  // the backdrop
      settle();
      EXPECT_TRUE(window.open(test));
      window.click(test.cancel);
      EXPECT_FALSE(window.open(test));
      EXPECT_TRUE(window.log.calls.empty());
    }
    {
      DialogWindow window(test);
      // Escape closes the dialog without accepting, whichever of the three it is.
      window.key(Qt::Key_Escape);
      EXPECT_FALSE(window.open(test));
      EXPECT_TRUE(window.log.calls.empty());
    }
    {
      DialogWindow window(test);
      window.key(Qt::Key_Return);  // the focus starts on cancel
      EXPECT_FALSE(window.open(test));
      EXPECT_TRUE(window.log.calls.empty());
    }
  }
}

TEST(ConfirmDialog, TabTogglesBetweenTheButtons) {
  const DialogCase& test = dialog_cases()[0];
  DialogWindow window(test);
  auto focused = [&](const char* name) { return window.item(name)->property("focused").toBool(); };
  // With two buttons, forward and backward both mean the other one. The focus starts on cancel,
  // which the constructor has waited for, so the first Tab must reach accept. Leaving the ring
  // would show as neither button being focused.
  window.key(Qt::Key_Tab);
  EXPECT_TRUE(focused(test.accept));
  window.key(Qt::Key_Tab);
  EXPECT_TRUE(focused(test.cancel));
  window.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(focused(test.accept));
  window.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(focused(test.cancel));
  window.key(Qt::Key_Tab);
  // Space presses the focused button. After one more Tab that is accept, so the focus shown and
  // the button that acts are the same.
  window.key(Qt::Key_Space);
  EXPECT_EQ(window.log.calls, test.accept_calls);
}

TEST(ConfirmDialog, NarrowWindowsGiveNarrowerFrames) {
  for (const DialogCase& test : dialog_cases()) {
    SCOPED_TRACE(test.name);
    DialogWindow window(test);
    window.main.facade().set_window_available_width(300);
    window.main.window().resize(420, 760);
    settle();
    // Stops here if the window did not take the new width, since the numbers below would then be
    // compared with another window. At 420 the frame is 420 - 32 = 388 wide, which is under all
    // the maximum widths, so the three dialogs give the same result.
    ASSERT_EQ(window.main.window().width(), 420);
    EXPECT_EQ(window.item(test.frame)->width(), 388);
    EXPECT_EQ(window.item(test.frame)->x(), 16);
  }
}

// ---- notification toast ---------------------------------------------------------------------------

TEST(NotificationToast, ShowsEachNewMessageOnce) {
  Window window;
  MainWindow& facade = window.main.facade();
  // The toast's item exists just while a notice is up, so its existence is the thing to ask for.
  auto shown = [&] { return window.exists("notification_toast"); };
  facade.set_status_text("Saved.");
  settle();
  ASSERT_TRUE(shown());
  EXPECT_EQ(window.item("notification_message")->property("text").toString(), QString::fromUtf8("保存しました。"));
  window.click("notification-close");
  EXPECT_FALSE(shown());
  // Closing the notice does not clear the status text, so this write changes nothing and must not
  // bring the notice back.
  facade.set_status_text("Saved.");
  settle();
  EXPECT_FALSE(shown()) << "the same text again is no change";
  facade.set_status_text("Copied.");
  settle();
  EXPECT_TRUE(shown());
  EXPECT_EQ(window.item("notification_message")->property("text").toString(), QStringLiteral("Copied.")) << "unknown text as is";
  facade.set_current_page("history");
  settle();
  EXPECT_FALSE(shown()) << "a page change hides it";
  facade.set_status_text("Deleted.");
  settle();
  EXPECT_TRUE(shown());
  // The idle texts and the empty one are prompts and not news. "Another." goes first each time, so
  // that there is a notice to take down and the idle text is a real change.
  for (const char* idle : {"変換またはスマート定型文を選んでください。", "", "メニューから操作を選んでください。"}) {
    facade.set_status_text("Another.");
    settle();
    facade.set_status_text(idle);
    settle();
    EXPECT_FALSE(shown()) << idle;
  }
}

// A message that comes while the notice is still up for an older one gets the whole time from its own arrival.
TEST(NotificationToast, ASecondMessageGetsTheWholeTimeFromItsArrival) {
  Window window;
  // The timer is shortened through its own object, so the test does not have to wait for the full
  // time a user sees.
  QObject* timer = window.main.object("notification_timer");
  ASSERT_NE(timer, nullptr);
  // The notice's time is the behaviour, so the waits are timed; the second message comes well within the
  // first's time and the check falls well within the second's, which leaves room for a slow turn.
  constexpr int kShownMs = 1000;
  timer->setProperty("interval", kShownMs);
  QElapsedTimer since_first;
  window.main.facade().set_status_text("First.");
  since_first.start();
  settle();
  ASSERT_TRUE(window.exists("notification_toast"));
  // Waits for what is left of the first half second and not for a fixed time, because settling has
  // already used some of it.
  QTest::qWait(std::max(0, kShownMs / 2 - static_cast<int>(since_first.elapsed())));
  window.main.facade().set_status_text("Second.");
  QElapsedTimer since_second;
  since_second.start();
  settle();
  ASSERT_TRUE(window.exists("notification_toast"));
  EXPECT_EQ(window.item("notification_message")->property("text").toString(), QStringLiteral("Second."));
  // By now about 1100 ms have passed since the first message and about 600 since the second. A
  // timer that was not restarted would have fired at 1000; a restarted one has roughly 400 left.
  QTest::qWait(std::max(0, kShownMs + 100 - static_cast<int>(since_first.elapsed())));  // past the first's time
  settle();
  // The state is read before the clock. If less than 1000 ms have passed at the check below, then
  // less had passed at the reading too, so a missing notice cannot be blamed on a slow machine.
  const bool shown = window.exists("notification_toast");
  ASSERT_LT(since_second.elapsed(), kShownMs) << "too slow a turn to tell the two times apart";
  EXPECT_TRUE(shown) << "the first message's time ended the second";
  // The other half of the rule: the restarted time does run out, and the notice goes by itself.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    settle();
    return !window.exists("notification_toast");
  }, 15000));
}

TEST(NotificationToast, SitsBottomRightAndGrowsUpwards) {
  struct Case {
    int width;
    double x, frame_width;
  };
  for (const Case& test : {Case{1000, 544, 440}, Case{420, 16, 388}}) {
    SCOPED_TRACE(test.width);
    Window window;
    window.main.facade().set_window_available_width(300);
    window.main.window().resize(test.width, 760);
    window.main.facade().set_status_text("Saved.");
    settle();
    QQuickItem* toast = window.item("notification_toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->x(), test.x);
    EXPECT_EQ(toast->width(), test.frame_width);
    // The lower edge is the fixed one, 16 above the window's bottom. Checking y + height instead
    // of y keeps the test independent of the font's line height.
    EXPECT_EQ(toast->y() + toast->height(), 760 - 16);
    const double one_line = toast->height();
    // The text is far too long for one line and has a 300 letter word in it, so it must be wrapped
    // inside the word too. The frame may grow in height alone, with the lower edge staying at 744.
    window.main.facade().set_status_text(std::string(40, ' ') + "word " + std::string(300, 'x') + " and more words");
    settle();
    EXPECT_GT(toast->height(), one_line);
    EXPECT_EQ(toast->y() + toast->height(), 760 - 16);
    EXPECT_EQ(window.item("notification-close")->width(), 32);
    // The button is 32 wide, so starting 44 before the frame's right edge leaves 12 beside it.
    EXPECT_EQ(window.item("notification-close")->x(), toast->width() - 44);
  }
}

// ---- history tooltip ------------------------------------------------------------------------------

struct TooltipWindow : Window {
  TooltipWindow() : Window(1000, 800) {}
  void show(const QString& id, const QString& text, bool has_image = false, const QString& state = "none",
            int row = 0, double scroll = 0, const QImage& image = {}) {
    // The logic answers the tooltip's request with the item's text, as it does once it has read it.
    main.facade().history_page().on_history_tooltip_requested(
        [page = main.facade().history_page(), id = id.toStdString(), text = text.toStdString()](const std::string& asked) mutable {
          // The text is written before the id, so whoever compares the id finds the matching text
          // already there. A request for another row is answered with an empty text.
          page.set_history_tooltip_detail_text(asked == id ? text : std::string());
          page.set_history_tooltip_detail_item_id(asked);
        });
    QMetaObject::invokeMethod(&main.window(), "show_history_tooltip", Q_ARG(QString, id), Q_ARG(bool, has_image),
                              Q_ARG(QVariant, QVariant::fromValue(image)), Q_ARG(QString, state), Q_ARG(int, row),
                              Q_ARG(double, scroll));
    settle();
  }
  // Tells the window that the pointer has left the row with this id. The tooltip may stay a little
  // longer, so tests for its going wait for it.
  void release(const QString& id) {
    QMetaObject::invokeMethod(&main.window(), "release_history_tooltip", Q_ARG(QString, id));
    settle();
  }
  bool shown() { return exists("history-content-tooltip"); }
};

TEST(HistoryTooltip, PlacedNextToTheRow) {
  TooltipWindow window;
  window.show("a", "text", false, "none", 0, 0);
  // The pointer is kept through the next two calls of show(), so the same box has to be moved from
  // row to row and not be built anew.
  QQuickItem* box = window.item("history_tooltip_box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->position(), QPointF(280, 184));
  EXPECT_EQ(box->size(), QSizeF(500, 300));
  window.show("b", "text", false, "none", 20, -300);  // row_top 450: fits below (484 + 300 <= 792)
  EXPECT_EQ(box->position(), QPointF(280, 484));
  window.show("c", "text", false, "none", 20, 0);  // row_top 750: above
  EXPECT_EQ(box->position(), QPointF(280, 446));
}

TEST(HistoryTooltip, ShowsTextImageOrState) {
  struct Case {
    bool has_image;
    const char* state;
    const char* child;
    const char* state_text;
  };
  // Without an image the state plays no part and the text is shown. With one, "ready" shows the
  // picture, "pending" says that it is loading, and other values, the empty one included, say that
  // it cannot be shown.
  const std::vector<Case> cases = {
      {false, "ready", "history_tooltip_content_text", nullptr},
      {false, "pending", "history_tooltip_content_text", nullptr},
      {true, "ready", "history-image-tooltip", nullptr},
      {true, "pending", "history-image-tooltip-state", "画像を読み込んでいます"},
      {true, "unavailable", "history-image-tooltip-state", "画像を表示できません"},
      {true, "none", "history-image-tooltip-state", "画像を表示できません"},
      {true, "", "history-image-tooltip-state", "画像を表示できません"},
  };
  const char* children[] = {"history_tooltip_content_text", "history-image-tooltip", "history-image-tooltip-state"};
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.has_image << " " << test.state);
    TooltipWindow window;
    window.show("a", "some text", test.has_image, test.state, 0, 0, image);
    for (const char* child : children) {
      // Checks all three children, so that the right one is there and the other two are not.
      EXPECT_EQ(window.exists(child), std::string(child) == test.child) << child;
    }
    if (test.state_text != nullptr) {
      EXPECT_EQ(window.item(test.child)->property("text").toString(), QString::fromUtf8(test.state_text));
    }
    if (std::string(test.child) == "history_tooltip_content_text") {
      EXPECT_EQ(window.item(test.child)->property("text").toString(), QStringLiteral("some text"));
      // The box is 500 x 300. The text leaves 12 at each side and 20 of the height; the picture
      // leaves 24 of both, which gives 476 x 276.
      EXPECT_EQ(window.item(test.child)->size(), QSizeF(476, 280));
      EXPECT_EQ(window.item(test.child)->property("textFormat").toInt(), int(Qt::PlainText));
    }
    if (std::string(test.child) == "history-image-tooltip") {
      EXPECT_EQ(window.item(test.child)->size(), QSizeF(476, 276));
      // The picture has to come through the window's properties with its pixels unchanged.
      EXPECT_EQ(window.item(test.child)->property("image").value<QImage>(), image);
    }
  }
}

TEST(HistoryTooltip, HidesSixtyMillisecondsAfterItsOwnRowIsLeft) {
  TooltipWindow window;
  window.show("a", "A");
  // Leave and enter events of neighbouring rows can arrive in either order. A leave that names
  // another row must not start the hiding of the tooltip shown now.
  window.release("other");
  EXPECT_FALSE(window.root("history_tooltip_hide_pending").toBool()) << "a late leave of another row";
  window.release("a");
  // Showing the next row has to cancel the hiding started for "a"; otherwise that timer would take
  // away the tooltip of "b".
  window.show("b", "B");  // the next row within 60 ms
  test::settle_windows();  // the hide timer was stopped, or has fired
  EXPECT_TRUE(window.shown());
  // This property holds the row's id, "b", and not the text "B", whatever its name suggests.
  EXPECT_EQ(window.root("history_tooltip_text").toString(), QStringLiteral("b"));
  window.release("b");
  EXPECT_TRUE(QTest::qWaitFor([&] {
    settle();
    return !window.shown();
  }, 15000));
}

TEST(HistoryTooltip, OpeningARowMenuHidesItAtOnce) {
  TooltipWindow window;
  window.show("a", "A");
  QMetaObject::invokeMethod(&window.main.window(), "show_history_context_menu", Q_ARG(int, 0),
                            Q_ARG(QString, QStringLiteral("a")), Q_ARG(bool, true), Q_ARG(double, 300.0));
  settle();
  // Looked at straight after settling, without a wait: the menu must not open with the tooltip
  // still waiting for its hide timer.
  EXPECT_FALSE(window.shown());
}

TEST(HistoryTooltip, AHugeTextIsCapped) {
  TooltipWindow window;
  window.show("a", QString(5'000'000, QChar('x')));
  const QString shown = window.item("history_tooltip_content_text")->property("text").toString();
  // 4000 units of text and the ellipsis. The root property is capped too, so the five million
  // characters are not handed on to the text item.
  EXPECT_EQ(shown.size(), 4001);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_EQ(window.root("history_tooltip_format_text").toString().size(), 4001);
}

// ---- what assistive technology sees ---------------------------------------------------------------

QAccessibleInterface* accessible(Window& window, const char* name) {
  QQuickItem* item = window.item(name);
  return item != nullptr ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

TEST(NavigationAccessibility, RolesAndNames) {
  struct Case {
    // Names the state the window is brought into before the lookup; "bar" needs no preparation
    // because the window starts that way.
    const char* setup;
    const char* id;
    QAccessible::Role role;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"bar", "home-button", QAccessible::Button, "Home, selected"},
      {"bar", "history-button", QAccessible::Button, "History"},
      {"bar", "theme-button", QAccessible::Button, "Switch theme to Dark"},
      {"compact", "compact-menu-button", QAccessible::Button, "Navigation menu"},
      {"menu", "row-context-menu", QAccessible::Grouping, "History context menu"},
      {"menu", "row-context-target-state", QAccessible::StaticText, "h1"},
      {"menu", "context-menu-secondary", QAccessible::Button, "変換画面へ送る, Ctrl+Enter"},
      {"dialog", "history-confirm-dialog", QAccessible::Grouping, "Confirm clearing unpinned history"},
      {"dialog", "history-confirm-message", QAccessible::StaticText, "ピン留めされていない履歴をすべて消去しますか？"},
      {"dialog", "history-confirm-accept", QAccessible::Button, "実行"},
      {"toast", "notification-close", QAccessible::Button, "通知を閉じる"},
      {"toast", "notification_message", QAccessible::StaticText, "Saved!"},
      {"tooltip", "history-content-tooltip", QAccessible::Grouping, "履歴画像プレビュー"},
      {"tooltip", "history-image-tooltip-state", QAccessible::StaticText, "画像を読み込んでいます"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.id);
    const std::string setup = test.setup;
    // MenuWindow is used for all rows, as it has the plain window's functions as well and can open
    // a menu.
    MenuWindow window;
    if (setup == "compact") window.main.facade().settings_page().set_saved_compact_mode(true);
    if (setup == "menu") window.open_history("h1", true);
    if (setup == "dialog") window.set("history_confirm_mode", "clear");
    // "Saved!" is not the "Saved." that the fixture translates, so the accessible name is expected
    // unchanged.
    if (setup == "toast") window.main.facade().set_status_text("Saved!");
    if (setup == "tooltip") {
      // No picture is passed and the state is "pending", so the tooltip has to show its loading
      // text, which is one of the nodes in the table.
      QMetaObject::invokeMethod(&window.main.window(), "show_history_tooltip", Q_ARG(QString, QStringLiteral("h1")),
                                Q_ARG(bool, true), Q_ARG(QVariant, QVariant()),
                                Q_ARG(QString, QStringLiteral("pending")), Q_ARG(int, 0), Q_ARG(double, 0.0));
    }
    settle();
    QAccessibleInterface* node = accessible(window, test.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), test.role);
    EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(test.name));
  }
}

TEST(NavigationAccessibility, PressActsLikeAClickAndNothingWhileDisabled) {
  Window window;
  // The interface is fetched once and used through both halves, as a screen reader would keep it
  // while the button is disabled and enabled again.
  QAccessibleInterface* snippets = accessible(window, "snippets-button");
  ASSERT_NE(snippets, nullptr);
  window.set("snippet_preview_visible", true);
  settle();
  EXPECT_FALSE(snippets->state().focusable) << "reported as not usable";
  // The press comes through the accessible interface and not from the mouse, so the button itself
  // has to refuse it while the preview is up. The same press below works once the flag is down,
  // which shows that the flag was what stopped it.
  snippets->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  EXPECT_EQ(window.main.facade().get_current_page(), "home");
  window.set("snippet_preview_visible", false);
  settle();
  snippets->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  EXPECT_EQ(window.main.facade().get_current_page(), "snippets");
}

}  // namespace
}  // namespace rararodar
