// The navigation bar, the compact menu, the row context menu, the delete confirmations, the toast and
// the history tooltip, driven through the real window: clicks and keys in, callbacks and properties out.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// Lets reactions run and removed slot instances really go.
void settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Every callback these components raise, written down in order as "name(arguments)".
struct CallLog {
  explicit CallLog(MainWindow& facade) {
    facade.on_open_settings_requested([this] { calls.push_back("open_settings"); });
    facade.on_save_settings_requested([this](const SaveSettingsRequest& request) {
      calls.push_back("save_settings(" + request.theme + ")");
      saved.push_back(request);
    });
    facade.on_copy_history_item_requested([this](const std::string& id) { calls.push_back("copy_history(" + id + ")"); });
    facade.on_send_history_to_transform_requested(
        [this](const std::string& id) { calls.push_back("send_to_transform(" + id + ")"); });
    facade.on_toggle_history_pin_requested([this](const std::string& id) { calls.push_back("toggle_pin(" + id + ")"); });
    facade.on_copy_snippet_requested([this](const std::string& id, bool paste) {
      calls.push_back("copy_snippet(" + id + (paste ? ",true)" : ",false)"));
    });
    facade.on_preview_snippet_requested([this](const std::string& id) { calls.push_back("preview_snippet(" + id + ")"); });
    facade.on_delete_history_item_requested([this](const std::string& id) { calls.push_back("delete_history(" + id + ")"); });
    facade.on_clear_unpinned_history_requested([this] { calls.push_back("clear_unpinned"); });
    facade.on_delete_snippet_requested([this](const std::string& id) { calls.push_back("delete_snippet(" + id + ")"); });
    facade.on_shortcut_key_pressed([this](const std::string& name, bool, bool, bool) {
      calls.push_back("key_to_logic(" + name + ")");
      return false;
    });
  }
  std::vector<std::string> calls;
  std::vector<SaveSettingsRequest> saved;
};

struct Window {
  explicit Window(int width = 1000, int height = 760, SystemColorScheme scheme = SystemColorScheme::light)
      : main(scheme, width, height), log(main.facade()) {
    main.facade().on_localize_text([](const std::string& text) { return text == "Saved." ? "保存しました。" : text; });
    main.window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    settle();
  }
  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  QVariant root(const char* name) { return main.root_property(name); }
  void set(const char* name, const QVariant& value) { main.set_root_property(name, value); }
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
  QPointF scene_position(const char* name) { return item(name)->mapToScene(QPointF(0, 0)); }
  bool exists(const char* name) { return item(name) != nullptr; }

  OffscreenMainWindow main;
  CallLog log;
};

using Calls = std::vector<std::string>;

// ---- navigation bar and compact menu -------------------------------------------------------------

TEST(Navigation, LayoutSwitchesAtSevenHundredSixtyPixels) {
  struct Case {
    int width;
    bool saved_compact;
    bool bar;
  };
  for (const Case& test : {Case{760, false, true}, Case{759, false, false}, Case{1000, true, false}}) {
    SCOPED_TRACE(testing::Message() << test.width << (test.saved_compact ? " compact setting" : ""));
    Window window(test.width, 760);
    window.main.facade().set_saved_compact_mode(test.saved_compact);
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
      const bool current = test.current != nullptr && std::string(tab) == test.current;
      EXPECT_EQ(window.item(tab)->property("primary").toBool(), current) << tab;
      EXPECT_EQ(window.item(tab)->property("accessible_label").toString(), current ? label + ", selected" : label);
    }
    EXPECT_FALSE(window.item("theme-button")->property("primary").toBool());
  }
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
  facade.set_status_text("other");
  window.click("home-button");
  EXPECT_EQ(facade.get_status_text(), "変換またはスマート定型文を選んでください。") << "again on the shown page";

  window.click("snippets-button");
  EXPECT_EQ(facade.get_current_page(), "snippets");
  window.click("history-button");
  EXPECT_EQ(facade.get_current_page(), "history");
  EXPECT_TRUE(window.log.calls.empty());

  // The settings tab puts the saved values back over unsaved edits before it asks for the page.
  facade.set_saved_theme_name("Dark");
  facade.set_theme_name("Light");
  facade.set_saved_max_history_text("300");
  facade.set_max_history_text("5");
  facade.set_saved_auto_paste_mode("Never");
  facade.set_auto_paste_mode("Always");
  facade.set_saved_hotkey_main_text("Ctrl+Shift+V");
  facade.set_hotkey_main_text("Ctrl+X");
  facade.set_hotkey_capture_field("history");
  window.click("settings-button");
  EXPECT_EQ(facade.get_current_page(), "settings");
  EXPECT_EQ(facade.get_theme_name(), "Dark");
  EXPECT_EQ(facade.get_max_history_text(), "300");
  EXPECT_EQ(facade.get_auto_paste_mode(), "Never");
  EXPECT_EQ(facade.get_hotkey_main_text(), "Ctrl+Shift+V");
  EXPECT_EQ(facade.get_hotkey_capture_field(), "theme");
  EXPECT_EQ(facade.get_settings_edit_value(), "Dark");
  EXPECT_EQ(window.log.calls, (Calls{"open_settings"}));
}

TEST(Navigation, ThemeTabSavesTheSavedSnapshotWithTheThemeTurned) {
  Window window;
  MainWindow& facade = window.main.facade();
  facade.set_saved_max_history_text("300");
  facade.set_max_history_text("5");  // an unsaved edit: not sent
  facade.set_saved_hotkey_command_palette_text("Ctrl+K");
  facade.set_saved_compact_mode(false);
  facade.set_saved_widget_for_image(true);
  facade.set_saved_window_height_text("700");
  facade.set_content_font_family("Noto Sans");
  for (const auto& [mode, next] : std::vector<std::pair<std::string, std::string>>{
           {"System", "Dark"}, {"Dark", "Light"}, {"Light", "Dark"}}) {
    facade.set_theme_mode(mode);
    settle();
    window.click("theme-button");
    ASSERT_FALSE(window.log.saved.empty());
    const SaveSettingsRequest& request = window.log.saved.back();
    EXPECT_EQ(request.theme, next) << mode;
    EXPECT_EQ(request.max_history, "300");
    EXPECT_EQ(request.palette_hotkey, "Ctrl+K");
    EXPECT_TRUE(request.widget_for_image);
    EXPECT_EQ(request.window_height, "700");
    EXPECT_EQ(request.font_family, "Noto Sans");
  }
  EXPECT_EQ(window.log.saved.size(), 3u);
  EXPECT_EQ(facade.get_max_history_text(), "5") << "the edit stays in the form";
}

TEST(Navigation, DialogsDisableTheTabsAndTheHelpHidesTheBar) {
  for (const char* flag : {"snippet_editor_visible", "license_dialog_visible"}) {
    SCOPED_TRACE(flag);
    Window window;
    window.set(flag, true);
    settle();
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
  QTest::mouseClick(&window.main.window(), Qt::LeftButton, {}, QPoint(50, 40));
  settle();
  EXPECT_EQ(window.main.facade().get_current_page(), "home");
}

TEST(CompactNavigation, MenuButtonOpensAndClosesThePanel) {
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

  // The palette and the help remove the panel but keep it open; widening does too.
  window.click("compact-menu-button");
  window.set("command_palette_visible", true);
  settle();
  EXPECT_FALSE(window.exists("compact_navigation_bar"));
  window.set("command_palette_visible", false);
  settle();
  EXPECT_TRUE(window.exists("compact_navigation_bar"));

  // A dialog disables the button, not the entries of a panel that is open.
  window.set("snippet_input_dialog_visible", true);
  settle();
  window.click("compact-menu-button");
  EXPECT_TRUE(window.root("compact_menu_open").toBool());
  window.click("snippets-button");
  EXPECT_EQ(window.main.facade().get_current_page(), "snippets");
  EXPECT_FALSE(window.root("compact_menu_open").toBool());
}

TEST(CompactNavigation, EntriesCloseThePanelAndAct) {
  struct Case {
    const char* entry;
    const char* page;
    bool focus_list;
    Calls calls;
  };
  const std::vector<Case> cases = {
      {"history-button", "history", true, {}},
      {"home-button", "home", false, {}},
      {"snippets-button", "snippets", true, {}},
      {"theme-button", "about", false, {"save_settings(Dark)"}},
      {"settings-button", "settings", false, {"open_settings"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.entry);
    Window window(700, 760);
    MainWindow& facade = window.main.facade();
    facade.set_current_page("about");
    facade.set_status_text("kept");
    facade.set_saved_theme_name("Dark");
    facade.set_theme_name("Light");
    settle();
    window.set("compact_menu_open", true);
    settle();
    window.click(test.entry);
    EXPECT_FALSE(window.root("compact_menu_open").toBool());
    EXPECT_FALSE(window.exists("compact_navigation_bar"));
    EXPECT_EQ(facade.get_current_page(), test.page);
    EXPECT_EQ(facade.get_focus_list_on_show(), test.focus_list);
    EXPECT_EQ(window.log.calls, test.calls);
    EXPECT_EQ(facade.get_status_text(), "kept") << "the home entry leaves the status line alone";
    EXPECT_EQ(facade.get_theme_name(), "Light") << "the settings entry does not refill the form";
  }
}

TEST(CompactNavigation, EntriesStackInThePanel) {
  Window window(700, 760);
  window.main.facade().set_theme_mode("Dark");
  window.main.facade().set_current_page("settings");
  window.set("compact_menu_open", true);
  settle();
  double y = 26 + 8;
  for (const char* entry : {"history-button", "home-button", "snippets-button", "compact_navigation_separator",
                            "theme-button", "settings-button"}) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(window.scene_position(entry), QPointF(8, y));
    EXPECT_EQ(window.item(entry)->width(), 204);
    y += window.item(entry)->height() + 6;
  }
  EXPECT_EQ(window.item("compact_navigation_separator")->height(), 1);
  EXPECT_EQ(window.item("theme-button")->property("text").toString(), QString::fromUtf8("ライト"));
  EXPECT_EQ(window.item("theme-button")->property("accessible_label").toString(), QStringLiteral("Switch theme to Light"));
  EXPECT_EQ(window.item("settings-button")->property("accessible_label").toString(), QStringLiteral("Settings, selected"));
  window.main.facade().set_theme_mode("System");
  settle();
  EXPECT_EQ(window.item("theme-button")->property("text").toString(), QString::fromUtf8("ダーク"));
}

}  // namespace
}  // namespace rararodar
