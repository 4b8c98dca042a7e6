// The command palette and the keyboard help driven through the window facade: the palette's keys and
// wrap, its search edits and hint line, the help's lines with and without hotkeys, and both overlays
// in both schemes against goldens. RARARODAR_UPDATE_GOLDENS=1 rewrites the goldens.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "offscreen_window.h"
#include "ui/keys_holder.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

CommandPaletteEntryData entry(std::string id, std::string title, std::string kind, bool enabled = true) {
  return {std::move(kind), "説明", std::move(id), std::move(title), enabled};
}

std::vector<CommandPaletteEntryData> sample_entries() {
  return {entry("navigation:home", "変換画面へ移動", "Navigation"),
          entry("snippet:s1", "Address", "Snippet", false),
          entry("system:theme", "テーマ切り替え", "System"),
          entry("transformation:text.json.format", "Format JSON", "Transformation")};
}

struct OverlayWindow {
  explicit OverlayWindow(SystemColorScheme scheme = SystemColorScheme::light) : main(scheme, 1000, 760) {
    main.facade().on_localize_text([](const std::string& text) { return text; });
    main.facade().on_execute_command_requested([this](const std::string& id) { executed.push_back(id); });
    // The page behind the palette: on the home page "enter" runs the selected transformation.
    main.facade().on_shortcut_key_pressed([this](const std::string& name, bool, bool, bool) {
      if (name.empty()) return false;  // a modifier key on its own
      keys_to_page.push_back(name);
      return true;
    });
    main.facade().command_palette().on_command_palette_query_changed([this](const std::string& query) {
      queries.push_back(query);
      // Stands in for the logic: one entry per keystroke left, none for "zz".
      main.facade().command_palette().set_command_palette_entries(query == "zz" ? std::vector<CommandPaletteEntryData>{}
                                                              : sample_entries());
      main.facade().command_palette().set_command_palette_status_text(query == "zz" ? "No matching commands."
                                                                  : "Use Up/Down, Home/End, Enter, or Escape.");
      main.facade().command_palette().set_command_palette_selected_index(query == "zz" ? -1 : 0);
    });
    settle();
  }
  void settle() { main.settle_with_frame(); }
  void open_palette() {
    main.facade().command_palette().set_command_palette_visible(true);
    test::settle_windows();
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&main.window(), key, modifiers);
    settle();
  }
  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  QString text_of(const char* name) {
    QQuickItem* found = item(name);
    return found ? found->property("text").toString() : QStringLiteral("<missing>");
  }
  int selected() { return main.facade().command_palette().get_command_palette_selected_index(); }

  OffscreenMainWindow main;
  std::vector<std::string> executed;
  std::vector<std::string> queries;
  std::vector<std::string> keys_to_page;
};

TEST(CommandPaletteOverlay, KeysMoveAndWrapTheSelectionAndReturnRunsOnlyEnabledRows) {
  OverlayWindow w;
  w.main.facade().command_palette().set_command_palette_entries(sample_entries());
  w.main.facade().command_palette().set_command_palette_selected_index(0);
  w.open_palette();
  ASSERT_NE(w.item("command-palette-dialog"), nullptr);
  QQuickItem* search = w.item("command-palette-search");
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->hasActiveFocus());

  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expected;
  };
  const std::vector<Step> steps{
      {Qt::Key_Up, {}, 3},    {Qt::Key_Down, {}, 0},  {Qt::Key_Down, Qt::ShiftModifier, 1},
      {Qt::Key_End, Qt::ControlModifier, 3}, {Qt::Key_Home, {}, 0}, {Qt::Key_Down, {}, 1},
  };
  for (const Step& step : steps) {
    w.key(step.key, step.modifiers);
    EXPECT_EQ(w.selected(), step.expected) << "key " << step.key;
  }
  // Row 1 is disabled: Return runs nothing, neither there nor on the page behind, and the palette stays.
  w.key(Qt::Key_Return);
  EXPECT_TRUE(w.executed.empty());
  EXPECT_TRUE(w.keys_to_page.empty());
  EXPECT_TRUE(w.main.facade().command_palette().get_command_palette_visible());
  EXPECT_EQ(w.selected(), 1);
  QQuickItem* option = w.item("command-palette-option-snippet:s1");
  ASSERT_NE(option, nullptr);
  EXPECT_TRUE(option->property("primary").toBool());
  EXPECT_TRUE(option->property("accessible_label").toString().endsWith(", selected"));
  EXPECT_EQ(w.item("command-palette-option-navigation:home")->property("accessible_label").toString(),
            QString::fromUtf8("変換画面へ移動, Navigation, 説明"));

  w.key(Qt::Key_Down);
  w.key(Qt::Key_Return);
  EXPECT_EQ(w.executed, (std::vector<std::string>{"system:theme"}));
  EXPECT_FALSE(w.main.facade().command_palette().get_command_palette_visible()) << "closed whatever the handler did";

  w.open_palette();
  EXPECT_EQ(w.selected(), 0) << "every opening starts on the first row";
  w.key(Qt::Key_Escape);
  EXPECT_FALSE(w.main.facade().command_palette().get_command_palette_visible());
}

// A hotkey asks who holds the keys: the palette alone yields to it (it holds no work a hotkey could lose);
// a dialog or the help, also over or beside the palette, keeps them and only has the window raised.
TEST(CommandPaletteOverlay, ThePaletteAloneLetsAHotkeyThroughOtherSurfacesHoldTheKeys) {
  const struct {
    const char* name;
    bool palette;
    const char* other;  // a window property that opens another surface, or none
    bool held;
  } cases[] = {
      {"nothing open", false, nullptr, false},
      {"the palette", true, nullptr, false},
      {"the help", false, "shortcut_help_visible", true},
      {"the licence dialog", false, "license_dialog_visible", true},
      {"the palette under the licence dialog", true, "license_dialog_visible", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    OverlayWindow w;
    if (test.palette) w.open_palette();
    if (test.other != nullptr) w.main.set_root_property(test.other, true);
    test::settle_windows();
    EXPECT_EQ(window_holding_keys(w.main.window(), w.main.facade()), test.held ? &w.main.window() : nullptr);
  }
}

TEST(CommandPaletteOverlay, EditsRequeryAndTheHintFollowsTheRows) {
  OverlayWindow w;
  w.open_palette();
  w.queries.clear();
  test::type_text(w.main.window(), QStringLiteral("zz"));
  w.settle();
  EXPECT_EQ(w.queries, (std::vector<std::string>{"z", "zz"}));
  EXPECT_EQ(w.main.root_property("command_palette_query").toString(), QStringLiteral("zz"));
  EXPECT_EQ(w.text_of("command-palette-state"), QString::fromUtf8("一致するコマンドはありません"));
  for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End}) {
    w.key(key);
    EXPECT_EQ(w.selected(), -1);
  }
  w.key(Qt::Key_Return);
  w.key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(w.executed.empty());
  EXPECT_TRUE(w.keys_to_page.empty()) << "no Return reaches the page behind";
  EXPECT_TRUE(w.main.facade().command_palette().get_command_palette_visible());
  EXPECT_EQ(w.main.root_property("command_palette_query").toString(), QStringLiteral("zz"));

  w.key(Qt::Key_Backspace);
  EXPECT_EQ(w.text_of("command-palette-state"), QStringLiteral("Use Up/Down, Home/End, Enter, or Escape."));
  EXPECT_EQ(w.selected(), 0);
}

// A reopened palette shows the kept search text selected: typing starts a new search, not a longer one.
TEST(CommandPaletteOverlay, AReopenedPaletteKeepsItsTextSelectedSoTypingReplacesIt) {
  OverlayWindow w;
  w.open_palette();
  test::type_text(w.main.window(), QStringLiteral("nav"));
  w.settle();
  w.key(Qt::Key_Escape);
  ASSERT_FALSE(w.main.facade().command_palette().get_command_palette_visible());
  w.open_palette();
  QQuickItem* search = w.item("command-palette-search");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->property("text").toString(), QStringLiteral("nav"));
  EXPECT_EQ(search->property("selectedText").toString(), QStringLiteral("nav"));
  w.queries.clear();
  test::type_text(w.main.window(), QStringLiteral("the"));
  w.settle();
  EXPECT_EQ(w.main.root_property("command_palette_query").toString(), QStringLiteral("the"));
  EXPECT_EQ(w.queries, (std::vector<std::string>{"t", "th", "the"}));
}

TEST(CommandPaletteOverlay, RowClickSelectsAndRunsThatRow) {
  OverlayWindow w;
  w.main.facade().command_palette().set_command_palette_entries(sample_entries());
  w.main.facade().command_palette().set_command_palette_selected_index(0);
  w.open_palette();
  QQuickItem* row = w.item("command-palette-option-transformation:text.json.format");
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(&w.main.window(), Qt::LeftButton, {}, row->mapToScene(QPointF(20, 20)).toPoint());
  w.settle();
  EXPECT_EQ(w.executed, (std::vector<std::string>{"transformation:text.json.format"}));
  EXPECT_EQ(w.selected(), 3);
  EXPECT_FALSE(w.main.facade().command_palette().get_command_palette_visible());
}

// A row half under the list's lower edge runs on a click on the half that shows: nothing unseen lies along
// that edge.
TEST(CommandPaletteOverlay, ARowAtTheListsLowerEdgeRunsOnAClickOnItsVisiblePart) {
  OverlayWindow w;
  std::vector<CommandPaletteEntryData> entries;
  for (int i = 0; i < 30; ++i) entries.push_back(entry("system:row" + std::to_string(i), "Row", "System"));
  w.open_palette();  // opening asks for the rows of the empty query: these stand in for its answer
  w.main.facade().command_palette().set_command_palette_entries(entries);
  w.main.facade().command_palette().set_command_palette_selected_index(0);
  w.settle();
  QQuickItem* list = w.item("command-palette-results");
  ASSERT_NE(list, nullptr);
  // The first row from the top that runs past the edge, scrolled so that its lower half lies under it.
  const double edge_in_content = list->property("contentY").toDouble() + list->height();
  const int index = int(edge_in_content / 56);
  list->setProperty("contentY", index * 56 + 28 - list->height());
  w.settle();
  const std::string id = "system:row" + std::to_string(index);
  QQuickItem* row = w.item(("command-palette-option-" + id).c_str());
  ASSERT_NE(row, nullptr);
  const double edge = list->mapToScene(QPointF(0, list->height())).y();
  ASSERT_LT(row->mapToScene(QPointF(0, 0)).y(), edge - 20);
  ASSERT_GT(row->mapToScene(QPointF(0, row->height())).y(), edge);
  test::click_just_above_lower_edge(w.main.window(), list);
  w.settle();
  EXPECT_EQ(w.executed, (std::vector<std::string>{id}));
}

TEST(CommandPaletteOverlay, AClickOnThePanelMovesTheFocusAndASecondOneCloses) {
  OverlayWindow w;
  w.main.facade().command_palette().set_command_palette_entries(sample_entries());
  w.open_palette();
  QQuickItem* title = w.item("command_palette_title");
  ASSERT_NE(title, nullptr);
  const QPoint on_title = title->mapToScene(QPointF(5, 5)).toPoint();
  QTest::mouseClick(&w.main.window(), Qt::LeftButton, {}, on_title);
  w.settle();
  ASSERT_TRUE(w.main.facade().command_palette().get_command_palette_visible());
  ASSERT_NE(w.item("command-palette-search"), nullptr);
  EXPECT_FALSE(w.item("command-palette-search")->hasActiveFocus());
  w.key(Qt::Key_Down);
  EXPECT_EQ(w.selected(), 1) << "the arrows keep working through the window's key handling";
  QTest::mouseClick(&w.main.window(), Qt::LeftButton, {}, on_title);
  w.settle();
  EXPECT_FALSE(w.main.facade().command_palette().get_command_palette_visible());
}

TEST(CommandPaletteOverlay, PanelGeometryFollowsTheArea) {
  OverlayWindow w;
  w.open_palette();
  QQuickItem* panel = w.item("command-palette-panel");
  ASSERT_NE(panel, nullptr);
  // 1000 wide window, 100 navigation column: a 900 wide area keeps the panel at 600, centred.
  EXPECT_EQ(panel->width(), 600);
  EXPECT_EQ(panel->x(), 150);
  EXPECT_EQ(panel->height(), 520);
  // A narrow window keeps 20 on each side of the panel, a low one 40 above and below it.
  w.main.window().resize(600, 500);
  w.settle();
  const double area = w.main.root_property("page_area_width").toDouble();
  ASSERT_LT(area, 640);
  EXPECT_EQ(panel->width(), area - 40);
  EXPECT_EQ(panel->x(), 20);
  EXPECT_EQ(panel->height(), 396);
  EXPECT_EQ(panel->y(), 40);
  EXPECT_GE(w.item("command-palette-results")->height(), 50);
}

TEST(ShortcutHelpOverlay, LinesShowSavedHotkeysAndThePageKeys) {
  OverlayWindow w;
  w.main.facade().set_current_page("home");
  w.main.facade().settings_page().set_saved_hotkey_main_text("Ctrl + Shift + V");
  w.main.facade().set_shortcut_help_visible(true);
  w.settle();
  ASSERT_NE(w.item("shortcut-help-dialog"), nullptr);
  EXPECT_EQ(w.text_of("shortcut-help-global-main"), QString::fromUtf8("Ctrl + Shift + V    メイン画面を表示 (グローバル)"));
  EXPECT_EQ(w.text_of("shortcut-help-global-history"), QString::fromUtf8("未設定    履歴画面を表示 (グローバル)"));
  EXPECT_EQ(w.text_of("shortcut-help-global-command-palette"), QString::fromUtf8("未設定    コマンドパレット (グローバル)"));

  struct PageCase {
    const char* page;
    const char* navigation;
    const char* actions;
  };
  const std::vector<PageCase> pages{
      {"home", "↑ / ↓、Home / End    変換を選択", "Enter / 1～9 / P    実行・即時実行・ピン留め"},
      {"history", "↑ / ↓、Home / End    履歴を選択", "Enter / Ctrl+C / Delete / Ctrl+Z / P    コピー・削除・Undo・ピン留め"},
      {"snippets", "↑ / ↓、Home / End    定型文を選択", "Enter / Ctrl+C / Delete / Ctrl+Z    コピー・削除・Undo"},
      {"settings", "<missing>", "Tab / Shift+Tab / Space    設定項目の移動・操作"},
      {"about", "<missing>", "<missing>"},
      {"Home", "<missing>", "<missing>"},
  };
  for (const PageCase& c : pages) {
    w.main.facade().set_current_page(c.page);
    w.settle();
    EXPECT_EQ(w.text_of("shortcut-help-page-navigation"), QString::fromUtf8(c.navigation)) << c.page;
    EXPECT_EQ(w.text_of("shortcut-help-page-actions"), QString::fromUtf8(c.actions)) << c.page;
  }
  // The list ends right below the Escape line when no page line is present.
  QQuickItem* lines = w.item("shortcut_help_lines");
  QQuickItem* escape = w.item("shortcut-help-escape");
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(escape, nullptr);
  EXPECT_EQ(lines->height(), escape->y() + escape->height());
}

TEST(ShortcutHelpOverlay, CloseReturnsToThePaletteOnlyWhenOpenedFromIt) {
  for (const bool from_palette : {true, false}) {
    OverlayWindow w;
    w.main.facade().set_shortcut_help_from_palette(from_palette);
    w.main.facade().set_shortcut_help_visible(true);
    test::settle_windows();
    QQuickItem* close = w.item("shortcut-help-close");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->hasActiveFocus() || close->findChild<QQuickItem*>() != nullptr);
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.main.facade().get_shortcut_help_visible());
    EXPECT_FALSE(w.main.facade().get_shortcut_help_from_palette());
    EXPECT_EQ(w.main.facade().command_palette().get_command_palette_visible(), from_palette);
  }
}

// The theme "System" on a dark desktop: the panels took the light fill under the window's white text.
TEST(PaletteOverlayColours, PanelsFollowTheEffectiveSchemeAlsoInTheSystemTheme) {
  const struct {
    SystemColorScheme desktop;
    int written;
    QColor fill;
  } cases[] = {{SystemColorScheme::dark, 0, QColor(0x20, 0x20, 0x20)},
               {SystemColorScheme::light, 0, QColor(0xF0, 0xF0, 0xF0)},
               {SystemColorScheme::light, 1, QColor(0x20, 0x20, 0x20)},
               {SystemColorScheme::dark, 2, QColor(0xF0, 0xF0, 0xF0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    OverlayWindow w(c.desktop);
    w.main.loaded.palette->set_palette_color_scheme(c.written);
    w.open_palette();
    QQuickItem* palette = w.item("command-palette-panel");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->property("color").value<QColor>(), c.fill);
    w.main.facade().command_palette().set_command_palette_visible(false);
    w.main.facade().set_shortcut_help_visible(true);
    w.settle();
    QQuickItem* help = w.item("shortcut_help_panel");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->property("color").value<QColor>(), c.fill);
  }
}

void check_goldens(bool dark) {
  const char* suffix = dark ? "dark" : "light";
  {
    OverlayWindow w(dark ? SystemColorScheme::dark : SystemColorScheme::light);
    w.main.facade().command_palette().set_command_palette_entries(sample_entries());
    w.main.facade().command_palette().set_command_palette_status_text("Use Up/Down, Home/End, Enter, or Escape.");
    w.open_palette();
    w.main.facade().command_palette().set_command_palette_selected_index(2);
    test::settle_windows();
    test::compare_with_golden(w.main.window().grabWindow(), QStringLiteral("command_palette_%1").arg(suffix));
  }
  {
    OverlayWindow w(dark ? SystemColorScheme::dark : SystemColorScheme::light);
    w.main.facade().set_current_page("history");
    w.main.facade().settings_page().set_saved_hotkey_main_text("Ctrl+Shift+V");
    w.main.facade().set_shortcut_help_visible(true);
    test::settle_windows();
    test::compare_with_golden(w.main.window().grabWindow(), QStringLiteral("shortcut_help_%1").arg(suffix));
  }
}

TEST(PaletteOverlayGoldens, Light) { check_goldens(false); }
TEST(PaletteOverlayGoldens, Dark) { check_goldens(true); }

}  // namespace
}  // namespace rararodar
