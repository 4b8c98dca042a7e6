// Where the keyboard focus goes in the real program, driven by keys alone: back to the control that opened a
// dialog when the dialog closes, round to the navigation bar after a page's last control, never onto a
// control scrolled out of sight, into and out of the compact navigation menu, back to a hotkey's record
// button after a recording, and what the palette runs or yields to when it opens again or a page hotkey
// comes. RARARODAR_SCREENSHOT_DIR keeps the screenshots for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/journeys/settings_journey.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSnippetId = "00000001-0000-4000-8000-000000000001";

class FocusJourney : public SettingsJourney {
 protected:
  void type(const std::string& text) {
    EXPECT_TRUE(type_into_focus(text)) << "the focused control shows \"" << control_text("focused-control") << "\"";
  }
  // One text snippet that asks for an input before it is copied.
  void store_snippet() {
    std::filesystem::create_directories(data());
    const nlohmann::json item{{"Id", kSnippetId},
                              {"Title", "Greeting"},
                              {"Group", "Work"},
                              {"CreatedAt", "2026-03-04T05:06:07.089"},
                              {"UpdatedAt", "2026-03-04T05:06:07.089"},
                              {"Memo", ""},
                              {"Content", {{"TextData", "Hello {{INPUT:name}}"}, {"Formats", 1}, {"DataType", 1}}}};
    std::ofstream(data() / "snippets.json") << nlohmann::json::array({item}).dump(2);
  }
  void show_page(const std::string& hotkey, const std::string& showing) {
    activate();
    press(hotkey);
    ASSERT_TRUE(wait_for([&] { return shown(showing); }, 20s)) << hotkey << ": " << shot("page-not-shown.png");
    ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  }
  // The control that has the keys now, as the program reports it; `name` is the innermost name of the
  // program's own (not a part of a shared control, "app_...").
  std::optional<ControlRect> focused(std::string& name) {
    const auto answer = nlohmann::json::parse(ask_socket(control_socket(), "focused-control"), nullptr, false);
    if (!answer.is_object() || answer.value("found", false) != true) return std::nullopt;
    std::stringstream path(answer.value("object_path", ""));
    name.clear();
    while (std::getline(path, name, '/') && name.starts_with("app_")) name.clear();
    return control_rect_of(answer);
  }
  static ControlRect control_rect_of(const nlohmann::json& answer) {
    const auto rect_of = [](const nlohmann::json& value) {
      return ScreenRect{value.value("x", 0), value.value("y", 0), value.value("width", 0), value.value("height", 0)};
    };
    return ControlRect{rect_of(answer), rect_of(answer.value("view", nlohmann::json::object())),
                       answer.value("visible", false), answer.value("enabled", false), std::nullopt, true};
  }
  // Presses `key` `times` times; after each the control with the keys must be one the user can see, once
  // its view has settled. Answers the names of the controls that had the keys, in order.
  std::vector<std::string> keys_stay_in_view(const std::string& key, int times) {
    std::vector<std::string> names;
    for (int step = 1; step <= times; ++step) {
      press(key);
      std::string name;
      std::optional<ControlRect> control;
      const bool seen = wait_for([&] { return (control = focused(name)) && control->in_view(); }, 3s);
      names.push_back(name);
      EXPECT_TRUE(seen) << key << " " << step << " left the keys on \"" << name << "\" out of sight"
                        << (control ? "" : " (none)") << ": " << shot("focus-out-of-view.png");
      if (!seen) break;
    }
    return names;
  }
  // Opens the dialog from `opener` with Return, closes it with `closing` and checks the keys come back.
  void opener_gets_keys_back(const std::string& opener, const std::string& in_dialog, const std::string& closing) {
    ASSERT_TRUE(tab_to(opener)) << opener << " not reached: " << shot("opener-not-reached.png");
    press("Return");
    ASSERT_TRUE(gets_keys(in_dialog)) << in_dialog << " did not take the keys: " << shot("dialog-no-keys.png");
    press(closing);
    EXPECT_TRUE(wait_for([&] { return !shown(in_dialog); })) << shot("dialog-stays.png");
    EXPECT_TRUE(gets_keys(opener)) << "the keys did not come back to " << opener << ": " << shot("keys-lost.png");
  }
};

TEST_F(FocusJourney, TheHistoryClearQuestionGivesTheKeysBackToItsButton) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("kept words"));
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  window_ = first_line(program_window_ids(true));
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  ASSERT_NO_FATAL_FAILURE(opener_gets_keys_back("history-clear-request", "history-confirm-cancel", "Escape"));
}

TEST_F(FocusJourney, SnippetQuestionsGiveTheKeysBackToTheRowMenuButton) {
  store_snippet();
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(show_page("ctrl+shift+s", std::string("snippet-row-") + kSnippetId));
  const std::string menu_button = std::string("snippet-menu-") + kSnippetId;

  // The input asked before the copy: its menu entry, then Escape.
  ASSERT_TRUE(tab_to(menu_button)) << shot("snippet-menu-not-reached.png");
  press("Return");
  ASSERT_TRUE(wait_for([&] { return shown("row-context-menu"); })) << shot("snippet-menu-not-open.png");
  press("Return");  // its first entry: コピーして閉じる
  ASSERT_TRUE(gets_keys("snippet-input-value")) << shot("snippet-input-no-keys.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("snippet-input-value"); })) << shot("snippet-input-stays.png");
  EXPECT_TRUE(gets_keys(menu_button)) << "after the input dialog: " << shot("snippet-input-keys-lost.png");

  // The delete question, cancelled.
  ASSERT_TRUE(tab_to(menu_button));
  press("Return");
  ASSERT_TRUE(wait_for([&] { return shown("row-context-menu"); })) << shot("snippet-menu-not-open.png");
  for (int entry = 0; entry < 3; ++entry) press("Down");  // past プレビュー and 編集 to 削除
  press("Return");
  ASSERT_TRUE(gets_keys("snippet-delete-cancel")) << shot("snippet-delete-no-keys.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("snippet-delete-cancel"); })) << shot("snippet-delete-stays.png");
  EXPECT_TRUE(gets_keys(menu_button)) << "after the delete question: " << shot("snippet-delete-keys-lost.png");
  EXPECT_TRUE(shown(std::string("snippet-row-") + kSnippetId)) << "the cancelled question deleted the snippet";
}

TEST_F(FocusJourney, NetworkDestinationDialogsGiveTheKeysBackToTheirOpeners) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("network-policy-add"));

  // A new destination saved by keys.
  ASSERT_TRUE(tab_to("network-policy-add")) << shot("network-add-not-reached.png");
  press("Return");
  ASSERT_TRUE(gets_keys("network-policy-name")) << shot("network-editor-no-keys.png");
  type("Loopback");
  press("Tab");
  ASSERT_TRUE(gets_keys("network-policy-url"));
  type("https://127.0.0.2/*");
  ASSERT_TRUE(tab_to("network-policy-save", 6));
  press("Return");
  EXPECT_TRUE(wait_for([&] { return !shown("network-policy-editor"); })) << shot("network-editor-stays.png");
  EXPECT_TRUE(gets_keys("network-policy-add")) << "after 保存: " << shot("network-save-keys-lost.png");

  // A row's edit button, Escape; its delete button, the question cancelled.
  ASSERT_NO_FATAL_FAILURE(opener_gets_keys_back("network-policy-edit-0", "network-policy-name", "Escape"));
  ASSERT_NO_FATAL_FAILURE(opener_gets_keys_back("network-policy-delete-0", "policy-delete-cancel", "Escape"));
}

TEST_F(FocusJourney, TabComesRoundToTheNavigationBarOnEveryPage) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  for (const char* copied : {"first words", "second words"}) {
    ASSERT_NO_FATAL_FAILURE(copy_and_wait(copied));
  }
  // After the page's last control the navigation bar comes next: its first button within a round of Tabs.
  const auto comes_round = [&](const std::string& page) {
    EXPECT_TRUE(tab_to("history-button", 150)) << "Tab stopped on the " << page << " page: " << shot("tab-stuck.png");
  };
  ASSERT_NO_FATAL_FAILURE(show_page("ctrl+shift+alt+v", "history-clear-request"));
  ASSERT_TRUE(tab_to("history-clear-request", 10));
  comes_round("history");

  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("settings-open-about"));
  ASSERT_TRUE(tab_to("settings-open-about", 150)) << shot("about-button-not-reached.png");
  press("Tab");
  comes_round("settings");

  ASSERT_TRUE(tab_to("settings-open-about", 150)) << shot("about-button-not-reached.png");
  press("Return");
  ASSERT_TRUE(wait_for([&] { return shown("about-licenses"); })) << shot("about-not-shown.png");
  ASSERT_TRUE(tab_to("about-licenses", 20));
  comes_round("about");
}

TEST_F(FocusJourney, ShiftTabThroughTheMacroEditorScrollsEachControlIntoView) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("macro-add"));
  ASSERT_TRUE(tab_to("macro-add")) << shot("macro-add-not-reached.png");
  press("Return");
  ASSERT_TRUE(gets_keys("macro-name")) << shot("macro-editor-no-keys.png");
  ASSERT_TRUE(press_until("shift+Tab", "macro-save", 6)) << shot("macro-save-not-reached.png");
  const auto names = keys_stay_in_view("shift+Tab", 12);
  // The review box takes the keys only once a check has passed; the reference button is always there.
  EXPECT_NE(std::find(names.begin(), names.end(), "macro-host-api-help"), names.end())
      << "the reference button never had the keys: " << testing::PrintToString(names);

  // The instruction is prose: Tab moves on from it and types nothing.
  ASSERT_TRUE(press_until("shift+Tab", "macro-ai-request", 20)) << shot("macro-ai-request-not-reached.png");
  type("make");
  press("Tab");
  EXPECT_TRUE(gets_keys("macro-ai-generate")) << shot("macro-ai-request-tab.png");
  EXPECT_EQ(control_text("macro-ai-request"), "make");
}

// Tab walks each row's pin and menu button, newest row first, every one scrolled into view, also past the rows
// the list made for its view; Shift+Tab walks them back in the opposite order.
TEST_F(FocusJourney, TabAndShiftTabWalkThirtyHistoryRowsInOrderEachScrolledIntoView) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  for (int copy = 1; copy <= 30; ++copy) {
    ASSERT_NO_FATAL_FAILURE(copy_and_wait("row " + std::to_string(copy)));
  }
  std::vector<std::string> stops;
  for (int copy = 30; copy >= 1; --copy) {
    const std::string id = stored_history_id("row " + std::to_string(copy));
    stops.push_back("history-pin-" + id);
    stops.push_back("history-menu-" + id);
  }
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  window_ = first_line(program_window_ids(true));
  (void)run({"xdotool", "windowsize", "--sync", window_, "1000", "700"});
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  ASSERT_TRUE(tab_to("history-undo", 10)) << shot("history-undo-not-reached.png");
  EXPECT_EQ(keys_stay_in_view("Tab", 60), stops);
  stops.pop_back();
  std::ranges::reverse(stops);
  EXPECT_EQ(keys_stay_in_view("shift+Tab", 59), stops);
}

// The snippet list's rows too: Tab walks their menu buttons one row after the other, each scrolled into view,
// and Shift+Tab walks them back.
TEST_F(FocusJourney, TabAndShiftTabWalkFortySnippetRowsEachScrolledIntoView) {
  std::filesystem::create_directories(data());
  nlohmann::json snippets = nlohmann::json::array();
  for (int at = 1; at <= 40; ++at) {
    char id[40];
    std::snprintf(id, sizeof id, "00000002-0000-4000-8000-%012d", at);
    snippets.push_back({{"Id", id},
                        {"Title", "Snippet " + std::to_string(at)},
                        {"Group", "Work"},
                        {"CreatedAt", "2026-03-04T05:06:07.089"},
                        {"UpdatedAt", "2026-03-04T05:06:07.089"},
                        {"Memo", ""},
                        {"Content", {{"TextData", "text " + std::to_string(at)}, {"Formats", 1}, {"DataType", 1}}}});
  }
  std::ofstream(data() / "snippets.json") << snippets.dump(2);
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(show_page("ctrl+shift+s", "snippet_list"));
  const std::string first_menu = "snippet-menu-" + snippets[0].value("Id", "");
  ASSERT_TRUE(tab_to(first_menu, 20)) << shot("snippet-menu-not-reached.png");
  std::vector<std::string> stops = keys_stay_in_view("Tab", 39);
  stops.insert(stops.begin(), first_menu);
  std::set<std::string> menus;
  for (const auto& name : stops) {
    if (name.starts_with("snippet-menu-")) menus.insert(name);
  }
  EXPECT_EQ(menus.size(), 40u) << "Tab reached the menus of " << menus.size() << " rows: " << testing::PrintToString(stops);
  stops.pop_back();
  std::ranges::reverse(stops);
  EXPECT_EQ(keys_stay_in_view("shift+Tab", 39), stops);
}

// With the compact mode on the menu button is the first stop of the ring, and the open menu holds the keys:
// Tab never reaches the page behind (whose pins Return would toggle), Escape gives them back to the button,
// and the menu, hidden under the palette, has them again once the palette has gone.
TEST_F(FocusJourney, TheCompactMenuButtonIsARingStopAndItsOpenMenuHoldsTheKeys) {
  std::filesystem::create_directories(data());
  std::ofstream(data() / "settings.json") << R"({"EnableCompactMode": true})";
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("some words"));
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for_keys());
  press("Tab");
  EXPECT_TRUE(gets_keys("compact-menu-button")) << "the first Tab: " << focused_control_path();
  // A round each way comes back to it.
  for (const char* key : {"Tab", "shift+Tab"}) {
    ASSERT_TRUE(tab_to("compact-menu-button", 5)) << shot("compact-button-not-reached.png");
    press(key);
    EXPECT_TRUE(press_until(key, "compact-menu-button", 150)) << key << ": " << shot("compact-button-left-out.png");
  }
  const nlohmann::json pins = settings_file().value("PinnedTransformationIds", nlohmann::json());

  press("Return");
  ASSERT_TRUE(gets_keys("history-button")) << "the open menu's first entry: " << shot("compact-menu-no-keys.png");
  shot("compact-menu-open.png");
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"Down", "home-button"},     {"Tab", "snippets-button"}, {"Tab", "theme-button"}, {"Tab", "settings-button"},
      {"Tab", "history-button"},   {"Up", "settings-button"},  {"shift+Tab", "theme-button"}};
  for (const auto& [key, entry] : steps) {
    press(key);
    EXPECT_TRUE(gets_keys(entry)) << key << " did not land on " << entry << ": " << focused_control_path();
  }
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("compact_navigation_bar"); })) << shot("compact-menu-stays.png");
  EXPECT_TRUE(gets_keys("compact-menu-button")) << "after Escape: " << focused_control_path();
  EXPECT_TRUE(window_shown()) << "the menu's Escape also hid the window";
  EXPECT_EQ(settings_file().value("PinnedTransformationIds", nlohmann::json()), pins);

  press("Return");
  ASSERT_TRUE(gets_keys("history-button"));
  press("ctrl+shift+p");
  ASSERT_TRUE(wait_for_focus(kPaletteField)) << shot("palette-over-compact-menu.png");
  EXPECT_FALSE(shown("compact_navigation_bar"));
  press("Escape");
  EXPECT_TRUE(gets_keys("history-button")) << "after the palette: " << shot("compact-menu-after-palette.png");
  press("Down");
  press("Down");
  press("Return");
  EXPECT_TRUE(wait_for([&] { return shown("snippets-page-title") && !shown("compact_navigation_bar"); }))
      << shot("compact-menu-entry-not-run.png");
}

// Each opening starts on the first row: Return at once never runs the command of the last opening again.
TEST_F(FocusJourney, EveryOpeningOfThePaletteSelectsItsFirstRow) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  press("ctrl+shift+p");
  ASSERT_TRUE(wait_for_focus(kPaletteField));
  for (int step = 0; step < 3; ++step) press("Down");  // 設定画面へ移動
  press("Return");
  ASSERT_TRUE(wait_for([&] { return shown("macro-add"); }, 20s)) << shot("palette-settings-not-run.png");
  press("Escape");
  ASSERT_TRUE(wait_for([&] { return !window_shown(); })) << "Escape did not hide the window";
  press("ctrl+shift+p");
  ASSERT_TRUE(wait_for_focus(kPaletteField)) << shot("palette-not-reopened.png");
  shot("palette-reopened.png");
  press("Return");  // 変換画面へ移動
  EXPECT_TRUE(wait_for([&] { return shown("home_page") && !shown("macro-add"); }, 20s))
      << shot("palette-reopened-return.png");
}

// The palette holds no work a hotkey could lose: a page hotkey closes it and shows its page with the keys.
TEST_F(FocusJourney, APageHotkeyClosesThePaletteAndShowsItsPage) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  for (const auto& [hotkey, showing] : {std::pair{"ctrl+shift+alt+v", "history-clear-request"},
                                        std::pair{"ctrl+shift+s", "snippets-page-title"}}) {
    SCOPED_TRACE(hotkey);
    press("ctrl+shift+p");
    ASSERT_TRUE(wait_for_focus(kPaletteField)) << shot("palette-not-open.png");
    press(hotkey);
    EXPECT_TRUE(wait_for([&] { return !shown(kPaletteField) && shown(showing); }, 20s))
        << shot("palette-page-hotkey.png");
    EXPECT_TRUE(wait_for_keys()) << "the page did not take the keys";
  }
}

// While the record button records, the keys stay on it; after it was used by keys (a recording, or Escape,
// which is refused) they are still there, its ring shown, and Tab goes on to the control beside it.
TEST_F(FocusJourney, AHotkeyRecordedByKeysGivesTheKeysBackToItsRecordButton) {
  const std::string record = "settings-hotkey-secondary-record";
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys(record));
  ASSERT_TRUE(tab_to(record)) << shot("record-button-not-reached.png");
  press("Return");
  ASSERT_TRUE(wait_for([&] { return control_text(record) == "キーを入力してください..."; }))
      << shot("record-not-started.png");
  // While it records the keys stay on the button, which says so and draws its ring.
  EXPECT_TRUE(gets_keys(record)) << "while recording: " << focused_control_path();
  shot("record-button-recording.png");
  press("ctrl+alt+k");
  const auto stored = [&] {
    const std::string key = settings_file().value("UiHotKey2", "");
    return key.find("Ctrl") != std::string::npos && key.find("Alt") != std::string::npos && key.ends_with("K");
  };
  EXPECT_TRUE(wait_for(stored)) << settings_file().dump() << shot("hotkey-not-stored.png");
  EXPECT_TRUE(gets_keys(record)) << "after the recording: " << focused_control_path();
  shot("record-button-after-recording.png");
  press("Tab");
  EXPECT_TRUE(gets_keys("settings-hotkey-secondary-special")) << focused_control_path();

  press("shift+Tab");
  ASSERT_TRUE(gets_keys(record));
  press("Return");
  ASSERT_TRUE(wait_for([&] { return control_text(record) == "キーを入力してください..."; }));
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return control_text(record) != "キーを入力してください..."; }))
      << shot("escape-recording.png");
  EXPECT_TRUE(stored()) << "Escape is refused, the key stays";
  EXPECT_TRUE(gets_keys(record)) << "after Escape: " << focused_control_path();
  EXPECT_TRUE(window_shown());
}

// The consent question asked by Space on the consent box and answered by Escape gives the keys back to the box,
// which draws its ring: the next Space, which asks again, is not a surprise.
TEST_F(FocusJourney, TheConsentBoxShowsItsRingWhenTheQuestionGivesTheKeysBack) {
  const std::string box = "settings-ai-smart-actions-consent";
  std::filesystem::create_directories(data());
  std::ofstream(data() / "settings.json") << R"({"SelectedAIProvider": "Ollama", "OllamaBaseUrl": "http://127.0.0.1:9"})";
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys(box));
  ASSERT_TRUE(tab_to(box)) << shot("consent-box-not-reached.png");
  press("space");
  ASSERT_TRUE(gets_keys("ai-consent-cancel")) << "no question: " << shot("consent-question-not-open.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("ai-consent-cancel"); })) << shot("consent-question-stays.png");
  ASSERT_TRUE(gets_keys(box)) << "after the question: " << focused_control_path();
  const auto control = control_rect(box);
  ASSERT_TRUE(control);
  // The ring is drawn round the box at the control's left end, its label beside it.
  const Point mark{control->rect.x + 9, control->rect.centre().y};
  const auto ring_drawn = [&] {
    const auto ring = control_rect("focus_ring");
    return ring && ring->visible && ring->rect.contains(mark);
  };
  EXPECT_TRUE(wait_for(ring_drawn, 5s)) << "no ring round the consent box: " << shot("consent-box-no-ring.png");
  shot("consent-box-after-question.png");
  EXPECT_EQ(control->checked, std::optional<bool>(false)) << "Escape ticked the box";
}

// The home page's detail field is a Tab stop: with the keys its frame changes to the focus colour.
TEST_F(FocusJourney, TheHomePagesDetailFieldShowsItHasTheKeys) {
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(copy_and_wait(R"({"name": "value"})"));
  ASSERT_NO_FATAL_FAILURE(show_page("ctrl+shift+v", "clipboard-detail"));
  const auto field = settled_control("clipboard-detail");
  ASSERT_TRUE(field && field->in_view()) << shot("detail-field-not-shown.png");
  const Point frame{field->rect.x, field->rect.centre().y};
  const int resting = pixel_brightness(shot("detail-field-resting.png"), frame);
  ASSERT_TRUE(tab_to("clipboard-detail", 60)) << shot("detail-field-not-reached.png");
  const auto focused = shot("detail-field-focused.png");
  EXPECT_GT(std::abs(pixel_brightness(focused, frame) - resting), 40)
      << "the frame looks the same with the keys: " << focused;
}

// The setup wizard by keys alone: one Escape closes it on each of its pages, the cloud page's provider chooser
// holding the keys included, and gives the keys back to the button that opened it; 戻る leaves them on the
// first page's first control.
TEST_F(FocusJourney, OneEscapeClosesTheSetupWizardOnEveryPage) {
  const std::string opener = "settings-ai-setup-open";
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 700));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys(opener));
  const struct {
    const char* page;
    const char* button;     // on the first page, to the page; none for the first page itself
    const char* first_key;  // the control that holds the keys once the page is shown
  } pages[] = {
      {"type", nullptr, "settings-ai-setup-local"},
      {"ollama", "settings-ai-setup-local", "settings-ai-setup-endpoint"},
      {"cloud", "settings-ai-setup-cloud", "settings-ai-setup-provider"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.page);
    ASSERT_TRUE(tab_to(opener)) << shot("wizard-opener-not-reached.png");
    press("Return");
    ASSERT_TRUE(gets_keys("settings-ai-setup-cancel")) << shot("wizard-no-keys.png");
    if (page.button != nullptr) {
      ASSERT_TRUE(press_until("shift+Tab", page.button, 6)) << shot("wizard-page-button-not-reached.png");
      press("space");
    } else {
      ASSERT_TRUE(press_until("shift+Tab", page.first_key, 6)) << shot("wizard-first-control-not-reached.png");
    }
    ASSERT_TRUE(gets_keys(page.first_key)) << shot(std::string("wizard-") + page.page + "-no-keys.png");
    shot(std::string("wizard-") + page.page + "-page.png");
    press("Escape");
    EXPECT_TRUE(wait_for([&] { return !shown("ai_setup_heading"); }, 10s))
        << "one Escape left the wizard open: " << shot(std::string("wizard-") + page.page + "-escape.png");
    EXPECT_TRUE(gets_keys(opener)) << "after the wizard: " << focused_control_path();
    if (shown("ai_setup_heading")) press("Escape");  // a wizard left open must not take the next page's keys
    (void)wait_for([&] { return !shown("ai_setup_heading"); }, 5s);
  }

  // 戻る from the cloud page: the first page's first control takes the keys, its ring drawn.
  ASSERT_TRUE(tab_to(opener));
  press("Return");
  ASSERT_TRUE(gets_keys("settings-ai-setup-cancel"));
  ASSERT_TRUE(press_until("shift+Tab", "settings-ai-setup-cloud", 6));
  press("space");
  ASSERT_TRUE(gets_keys("settings-ai-setup-provider"));
  ASSERT_TRUE(press_until("Tab", "settings-ai-setup-back", 10)) << shot("wizard-back-not-reached.png");
  press("space");
  EXPECT_TRUE(wait_for([&] { return shown("ai_setup_type_step"); }, 10s)) << shot("wizard-back-stays.png");
  EXPECT_TRUE(gets_keys("settings-ai-setup-local")) << "after 戻る: " << focused_control_path();
  shot("wizard-after-back.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("ai_setup_heading"); }, 10s));
}

}  // namespace
}  // namespace rararodar
