#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/window/keyboard_handlers.h"
#include "ui/list_key_table.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

TEST(ShortcutKeys, ListNavigationTable) {
  struct Case {
    const char* key;
    bool control, alt;
    int32_t current, count;
    std::optional<int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"up", false, false, 0, 3, 2},      {"up", false, false, -1, 3, 2},  {"up", false, false, 2, 3, 1},
      {"down", false, false, -1, 3, 0},   {"down", false, false, 1, 3, 2}, {"down", false, false, 2, 3, 0},
      {"home", false, false, 2, 3, 0},    {"end", false, false, 0, 3, 2},  {"3", false, false, 0, 3, 2},
      {"4", false, false, 0, 3, std::nullopt}, {"0", false, false, 0, 3, std::nullopt},
      {"1", true, false, 0, 3, std::nullopt},  {"m", false, true, 2, 3, 0}, {"M", false, true, 2, 3, 0},
      {"m", false, false, 2, 3, std::nullopt}, {"down", false, false, 0, 0, std::nullopt},
      {"x", false, false, 0, 3, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigate_list_index(c.key, c.control, c.alt, c.current, c.count), c.expected)
        << c.key << " ctrl " << c.control << " alt " << c.alt << " at " << c.current << " of " << c.count;
  }
}

class ShortcutKeysOnWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensure_offscreen_application();
    window_.on_copy_history_item_requested([this](const std::string& id) { calls_.push_back("copy " + id); });
    window_.on_send_history_to_transform_requested(
        [this](const std::string& id) { calls_.push_back("transform " + id); });
    window_.on_copy_history_result_requested([this](const std::string& id) { calls_.push_back("result " + id); });
    window_.on_toggle_history_pin_requested([this](const std::string& id) { calls_.push_back("pin " + id); });
    window_.on_undo_history_delete_requested([this] { calls_.push_back("undo"); });
    window_.on_run_transformation_requested([this](const std::string& id, const std::string& text, bool loaded) {
      calls_.push_back("run " + id + " " + text + (loaded ? " loaded" : ""));
    });
    window_.on_toggle_transformation_pin_requested(
        [this](const std::string& id) { calls_.push_back("pin-transformation " + id); });
  }

  static HistoryRowData history_row(std::string id, bool source, bool result) {
    HistoryRowData row;
    row.item_id = std::move(id);
    row.has_source_data = source;
    row.has_result_data = result;
    return row;
  }

  bool press(std::string_view key, bool control = false, bool alt = false) {
    return handle_shortcut_key(window_, key, control, alt);
  }

  MainWindowProperties properties_;
  MainWindow window_{&properties_};
  std::vector<std::string> calls_;
};

TEST_F(ShortcutKeysOnWindow, HistoryKeysActOnTheSelectedRowByItsContent) {
  window_.set_current_page("history");
  window_.set_history_rows({history_row("a", true, false), history_row("b", false, true), history_row("c", false, false)});
  struct Case {
    int32_t selected;
    const char* key;
    bool control;
    bool handled;
    const char* call;  // empty: none
  };
  const std::vector<Case> cases = {
      {-1, "enter", false, true, "copy a"},      {1, "enter", false, true, "copy b"},
      {2, "enter", false, false, ""},            {0, "enter", true, true, "transform a"},
      {1, "c", true, true, "result b"},          {2, "C", true, false, ""},
      {9, "p", false, true, "pin c"},            {0, "z", true, true, "undo"},
      {0, "x", false, false, ""},                {0, "c", false, false, ""},
  };
  for (const auto& c : cases) {
    calls_.clear();
    window_.set_current_page("history");
    window_.set_history_selected_index(c.selected);
    EXPECT_EQ(press(c.key, c.control), c.handled) << c.key << " at " << c.selected;
    EXPECT_EQ(calls_, c.call[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.call})
        << c.key << " at " << c.selected;
  }
  // Ctrl+Enter moves to the home page with the item; Ctrl+C stays.
  window_.set_history_selected_index(0);
  ASSERT_TRUE(press("enter", true));
  EXPECT_EQ(window_.get_current_page(), "home");
  window_.set_current_page("history");
  ASSERT_TRUE(press("c", true));
  EXPECT_EQ(window_.get_current_page(), "history");

  ASSERT_TRUE(press("delete"));
  EXPECT_EQ(window_.get_history_confirm_mode(), "delete");
  EXPECT_EQ(window_.get_history_confirm_item_id(), "a");

  ASSERT_TRUE(press("up"));
  EXPECT_EQ(window_.get_history_selected_index(), 2);
}

TEST_F(ShortcutKeysOnWindow, EmptyHistoryOnlyUndoes) {
  window_.set_current_page("history");
  EXPECT_FALSE(press("enter"));
  EXPECT_FALSE(press("down"));
  EXPECT_TRUE(press("z", true));
  EXPECT_EQ(calls_, std::vector<std::string>{"undo"});
}

TEST_F(ShortcutKeysOnWindow, HomeDigitsSelectAndRunEnterRunsPTogglesThePin) {
  window_.set_current_page("home");
  EXPECT_FALSE(press("enter"));  // no list yet
  TransformationChoiceData first, second;
  first.transformation_id = "text.case.upper";
  second.transformation_id = "text.case.lower";
  window_.set_transformation_choices({first, second});
  window_.set_transform_input_text("abc");
  window_.set_selected_transformation_id("");
  EXPECT_FALSE(press("p"));
  EXPECT_FALSE(press("enter"));

  EXPECT_TRUE(press("2"));
  EXPECT_EQ(window_.get_transformation_selected_index(), 1);
  EXPECT_EQ(window_.get_transformation_scroll_index(), 1);
  EXPECT_EQ(window_.get_selected_transformation_id(), "text.case.lower");
  EXPECT_TRUE(press("down"));
  EXPECT_EQ(window_.get_selected_transformation_id(), "text.case.upper");
  EXPECT_TRUE(press("enter"));
  EXPECT_TRUE(press("P", true));
  EXPECT_FALSE(press("q"));
  EXPECT_EQ(calls_, (std::vector<std::string>{"run text.case.lower abc", "run text.case.upper abc",
                                              "pin-transformation text.case.upper"}));
}

TEST_F(ShortcutKeysOnWindow, OtherPagesAndAGoneWindowHandleNothing) {
  window_.set_current_page("settings");
  window_.set_history_rows({history_row("a", true, false)});
  EXPECT_FALSE(press("enter"));
  // The snippets page's keys are its own handlers' (snippet_keys.h), not this table's.
  window_.set_current_page("snippets");
  SnippetRowData snippet;
  snippet.snippet_id = "s1";
  snippet.has_content = true;
  window_.set_snippet_rows({snippet});
  EXPECT_FALSE(press("enter"));
  MainWindow gone;
  EXPECT_FALSE(handle_shortcut_key(gone, "enter", false, false));
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace rararodar
