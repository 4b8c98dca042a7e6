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
  // The history and snippets pages' keys are their own handlers' (history_keys.h, snippet_keys.h).
  window_.set_current_page("history");
  EXPECT_FALSE(press("enter"));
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
