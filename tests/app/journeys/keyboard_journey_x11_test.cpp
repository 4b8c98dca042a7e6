// Keyboard journeys through the real program on the test display, where one part hands a key or the focus
// to the next: Return in a command palette that has nothing to run stays there (the page behind would
// copy or transform over the user's clipboard), the history row menu copies an unpinned row and gives the
// keys back when it closes, the compact menu and the snippet editor and host API reference keep the keys
// where the user expects them, a text field's context menu cuts and pastes, a window whose content was let go
// while hidden comes back scrolled where it was left, and the history page, which a hide keeps, comes back
// after a long hide with what was copied meanwhile, scrolled where it was left, and takes the keys.
// RARARODAR_SCREENSHOT_DIR keeps the screenshots for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

class KeyboardJourney : public ProgramJourney {
 protected:
  void start_with_copies(const std::vector<std::string>& copies) {
    program_ = start_child({RARARODAR_EXECUTABLE});
    ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
    for (const std::string& text : copies) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  }
  void open_palette_with(const std::string& query) {
    press("ctrl+shift+p");
    ASSERT_TRUE(wait_for_focus(kPaletteField)) << "the palette's field never had the focus";
    ASSERT_TRUE(type_palette_query(query)) << "the palette's field shows \"" << control_text(kPaletteField) << "\"";
  }
  void screenshot(const std::string& name) {
    (void)run({"import", "-window", "root", (screenshot_folder() / (name + ".png")).string()});
  }
  bool shown(const std::string& name) {
    const auto control = control_rect(name);
    return control && control->visible;
  }
  // Types into the control that holds the keys and waits until it shows the text.
  void type(const std::string& text) {
    EXPECT_TRUE(type_into_focus(text)) << "the focused control shows \"" << control_text("focused-control") << "\", not \"" << text << "\"";
  }
  std::string data_file(const std::string& name) {
    std::ifstream in(home_.path() / "data" / "Rararodar" / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Starts without copies, shows the snippets page and opens the editor of a new snippet, its title
  // field taking the keys.
  void open_new_snippet_editor() {
    ASSERT_NO_FATAL_FAILURE(start_with_copies({}));
    ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+s"));
    ASSERT_NO_FATAL_FAILURE(click_control("snippet-add"));
    ASSERT_TRUE(wait_for([&] { return shown("snippet-form-dialog"); }));
    ASSERT_TRUE(wait_for_focus("snippet-title-input")) << "the title field never had the keys";
  }
  // Opens the settings page from the navigation.
  void open_settings() {
    ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
    ASSERT_TRUE(wait_for([&] { return shown("macro-add"); }, 20s)) << "the settings page did not open";
    (void)run({"xdotool", "mousemove", "0", "1079"});  // nothing under the pointer
  }
  // Hides the window with Escape and waits until its content was let go.
  void hide_until_the_content_goes() {
    press("Escape");
    ASSERT_TRUE(wait_for([&] { return !window_shown(); })) << "Escape did not hide the window";
    ASSERT_TRUE(wait_for([&] { return !control_rect("root_focus_scope").has_value(); }, 30s))
        << "the hidden window kept its content";
  }
  // The window hidden for longer than the content of any other page stays: the history page's does.
  void hide_past_the_let_go() {
    press("Escape");
    ASSERT_TRUE(wait_for([&] { return !window_shown(); })) << "Escape did not hide the window";
    std::this_thread::sleep_for(12s);
    ASSERT_TRUE(control_rect("root_focus_scope").has_value()) << "the hidden history page was let go";
  }
  static bool clipboard_stays(const std::string& text) {
    std::this_thread::sleep_for(1500ms);  // proves that nothing is copied for a while
    return test::xclip_paste() == std::optional<std::string>(text);
  }
  static bool clipboard_becomes(const std::string& text) {
    return wait_for([&] { return test::xclip_paste() == std::optional<std::string>(text); });
  }
};

TEST_F(KeyboardJourney, ReturnInAPaletteWithNothingToRunLeavesThePageBehindAlone) {
  ASSERT_NO_FATAL_FAILURE(start_with_copies({"older words", "keep these words"}));

  // History: the second row is selected, so Return on the page would copy it and hide the window.
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  ASSERT_NO_FATAL_FAILURE(select_history_row(stored_history_id("older words")));
  open_palette_with("zzqqxx");
  press("Return");
  EXPECT_TRUE(clipboard_stays("keep these words")) << test::xclip_paste().value_or("<nothing>");
  EXPECT_TRUE(window_shown()) << "the palette's Return reached the history page";
  screenshot("palette-no-match-return");
  // The palette goes with Escape; then Return is the page's again.
  press("Escape");
  ASSERT_TRUE(wait_for([&] { return !shown(kPaletteField) && control_rect("focused-control").has_value(); }))
      << "Escape left the palette open";
  press("Return");
  EXPECT_TRUE(clipboard_becomes("older words")) << test::xclip_paste().value_or("<nothing>");

  // Home: a transformation is selected; the palette's only match is disabled (the text is no JSON).
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("keep these words"));
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  press("Down");
  open_palette_with("Format JSON");
  screenshot("palette-disabled-entry");
  press("Return");
  EXPECT_TRUE(clipboard_stays("keep these words")) << test::xclip_paste().value_or("<nothing>");
  EXPECT_TRUE(window_shown());
  screenshot("palette-disabled-entry-return");
}

TEST_F(KeyboardJourney, TheRowMenuCopiesAnUnpinnedHistoryRowWithReturn) {
  ASSERT_NO_FATAL_FAILURE(start_with_copies({"older words", "newest words"}));
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  const std::string window = first_line(program_window_ids(true));
  // Rows are 30 high from y 97 of the window, newest first: the older copy is the second row.
  (void)run({"xdotool", "mousemove", "--window", window, "420", "142", "click", "3"});
  ASSERT_TRUE(wait_for_focus("row_context_menu_focus")) << "the row menu did not take the keys: " << focused_control_path();
  screenshot("history-row-menu");
  press("Return");
  EXPECT_TRUE(clipboard_becomes("older words")) << test::xclip_paste().value_or("<nothing>");
  EXPECT_TRUE(wait_for([&] { return !window_shown(); })) << "a copied row hides the window";

  // Shown again on the home page before the content is let go, the page takes the keys at once: Down
  // selects the first transformation and Return runs it over the copied row.
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  press("Down");
  screenshot("home-after-row-menu-copy");
  press("Return");
  EXPECT_TRUE(wait_for([] { return test::xclip_paste().value_or("older words") != "older words"; }))
      << "Return on the home page ran nothing";
}

TEST_F(KeyboardJourney, AfterTheRowMenuClosesWithEscapeTheKeysAreTheListsAgain) {
  ASSERT_NO_FATAL_FAILURE(start_with_copies({"first words", "second words", "third words"}));
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  const std::string window = first_line(program_window_ids(true));
  // The second row ("second words") is pressed with the right button: its menu opens and the row is selected.
  (void)run({"xdotool", "mousemove", "--window", window, "420", "142", "click", "3"});
  ASSERT_TRUE(wait_for([&] { return shown("row-context-menu"); })) << "no row menu";
  press("Escape");
  ASSERT_TRUE(wait_for([&] { return !shown("row-context-menu"); })) << "Escape left the menu open";
  EXPECT_TRUE(window_shown()) << "the menu's Escape also hid the window";

  press("question");
  EXPECT_TRUE(wait_for([&] { return shown("shortcut-help-dialog"); })) << "\"?\" after the menu showed no help";
  screenshot("help-after-row-menu");
  press("Escape");
  ASSERT_TRUE(wait_for([&] { return !shown("shortcut-help-dialog"); }));
  press("Down");
  press("Return");
  EXPECT_TRUE(clipboard_becomes("first words")) << test::xclip_paste().value_or("<nothing>");
}

TEST_F(KeyboardJourney, AHistoryPageKeptThroughALongHideComesBackWithTheNewCopiesAndTakesTheKeys) {
  ASSERT_NO_FATAL_FAILURE(start_with_copies({"older words"}));
  // Never shown yet: the window has no content.
  EXPECT_FALSE(control_rect("root_focus_scope").has_value());
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  ASSERT_TRUE(control_rect("root_focus_scope").has_value());
  ASSERT_NO_FATAL_FAILURE(hide_past_the_let_go());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("copied while hidden"));

  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  screenshot("history-after-a-long-hide");
  // The newest copy is the first row; the second is the older one.
  press("Down");
  press("Down");
  press("Return");
  EXPECT_TRUE(clipboard_becomes("older words")) << test::xclip_paste().value_or("<nothing>");
}

TEST_F(KeyboardJourney, TheSnippetEditorIsFilledAndSavedWithTabAndShiftTab) {
  ASSERT_NO_FATAL_FAILURE(open_new_snippet_editor());
  type("Greeting");
  press("Tab");  // the group keeps "General"
  press("Tab");
  type("Dear");
  press("ctrl+Tab");  // a tab in the content
  type("all");
  // Tab leaves the content, crosses the five placeholder buttons and reaches the memo.
  for (int i = 0; i < 6; ++i) press("Tab");
  type("memo text");
  press("Tab");        // "保存"
  press("Tab");        // "キャンセル"
  press("shift+Tab");  // back to "保存"
  screenshot("snippet-editor-save-focused");
  press("Return");
  EXPECT_TRUE(wait_for([&] { return !shown("snippet-form-dialog"); })) << "Return on \"保存\" saved nothing";
  const std::string stored = data_file("snippets.json");
  EXPECT_NE(stored.find("Greeting"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Dear\\tall"), std::string::npos) << stored;
  EXPECT_NE(stored.find("memo text"), std::string::npos) << stored;
}

// The snippets page's own keys: after a save the list takes the keys again, Down selects the new snippet
// and Ctrl+C copies its text.
TEST_F(KeyboardJourney, TheSnippetsPageKeysSelectAndCopyASavedSnippet) {
  ASSERT_NO_FATAL_FAILURE(open_new_snippet_editor());
  type("Greeting");
  press("Tab");
  press("Tab");
  type("Dear all");
  for (int i = 0; i < 7; ++i) press("Tab");  // past the placeholders and the memo to "保存"
  press("Return");
  ASSERT_TRUE(wait_for([&] { return !shown("snippet-form-dialog"); })) << "Return on \"保存\" saved nothing";
  ASSERT_TRUE(wait_for_focus("snippets_page")) << "the page did not take the keys back: " << focused_control_path();
  press("Down");
  press("ctrl+c");
  screenshot("snippet-copied-by-key");
  EXPECT_TRUE(clipboard_becomes("Dear all")) << test::xclip_paste().value_or("<nothing>");
}

// 700 px wide, the navigation is the menu button and its panel: what was clicked there leaves the keys
// to the window.
TEST_F(KeyboardJourney, TheCompactMenuButtonAndItsPanelLeaveTheKeysToTheWindow) {
  ASSERT_NO_FATAL_FAILURE(start_with_copies({"older words", "newest words"}));
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  const std::string window = first_line(program_window_ids(true));
  (void)run({"xdotool", "windowsize", "--sync", window, "700", "700"});
  ASSERT_NO_FATAL_FAILURE(click_control("compact-menu-button"));
  ASSERT_TRUE(wait_for([&] { return shown("compact_navigation_bar"); }));
  press("question");
  EXPECT_TRUE(wait_for([&] { return shown("shortcut-help-dialog"); })) << "\"?\" after the menu button showed no help";
  screenshot("compact-help-after-menu-button");
  press("Escape");
  ASSERT_TRUE(wait_for([&] { return !shown("shortcut-help-dialog"); }));

  if (!shown("compact_navigation_bar")) {
    ASSERT_NO_FATAL_FAILURE(click_control("compact-menu-button"));
  }
  ASSERT_NO_FATAL_FAILURE(click_control("history-button"));
  ASSERT_TRUE(wait_for([&] { return !shown("compact_navigation_bar"); }));
  press("Down");
  press("Down");
  press("Return");
  EXPECT_TRUE(clipboard_becomes("older words")) << test::xclip_paste().value_or("<nothing>");
  EXPECT_TRUE(wait_for([&] { return !window_shown(); })) << "a copied row hides the window";

  // Escape closes the open panel first, then hides the window.
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  ASSERT_NO_FATAL_FAILURE(click_control("compact-menu-button"));
  ASSERT_TRUE(wait_for([&] { return shown("compact_navigation_bar"); }));
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("compact_navigation_bar"); })) << "Escape left the panel open";
  EXPECT_TRUE(window_shown()) << "the panel's Escape hid the window";
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !window_shown(); })) << "Escape after the panel did not hide the window";
}

// The host API reference scrolls with the wheel and with the keys, and shows its scroll bar.
TEST_F(KeyboardJourney, TheHostApiReferenceScrollsWithTheWheelAndTheKeys) {
  ASSERT_NO_FATAL_FAILURE(start_with_copies({}));
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  ASSERT_NO_FATAL_FAILURE(open_settings());
  ASSERT_NO_FATAL_FAILURE(click_control("macro-add"));
  ASSERT_TRUE(wait_for_focus("macro-name")) << "the name field never had the keys";
  // The reference button is below the editor's fold: from the name field back past "×", "キャンセル" and
  // "保存" to it.
  press("shift+Tab");
  press("shift+Tab");
  press("shift+Tab");
  press("shift+Tab");
  press("space");
  ASSERT_TRUE(wait_for([&] { return shown("macro-host-api-dialog"); })) << "no reference";
  ASSERT_TRUE(settled_control("host_api_reference_root", 20s)) << "the reference did not settle";
  const auto top = [&] {
    const auto page = control_rect("host_api_reference_root");
    return page ? page->rect.y : -1;
  };
  const int start = top();
  ASSERT_GE(start, 0);
  screenshot("host-api-reference");
  const auto bar = control_rect("macro_host_api_scroll_bar");
  ASSERT_TRUE(bar && bar->visible) << "the reference has no scroll bar";
  // The bar's handle stands out of the page beside it.
  const auto shot = screenshot_folder() / "host-api-reference.png";
  EXPECT_GT(pixel_brightness(shot, {bar->rect.x - 4, bar->rect.y + 10}) -
                pixel_brightness(shot, {bar->rect.centre().x, bar->rect.y + 10}),
            20)
      << "the scroll bar is not drawn: " << *bar;

  const auto view = control_rect("macro-host-api-scroll");
  ASSERT_TRUE(view.has_value());
  const Point over = view->rect.centre();
  (void)run({"xdotool", "mousemove", std::to_string(over.x), std::to_string(over.y), "sleep", "0.2", "click", "5",
             "click", "5"});
  EXPECT_TRUE(wait_for([&] { return top() < start; }, 20s)) << "the wheel did not scroll the reference";
  const int wheeled = top();
  press("Next");
  EXPECT_TRUE(wait_for([&] { return top() < wheeled; }, 20s)) << "Page Down did not scroll the reference";
  press("Down");
  press("End");
  EXPECT_TRUE(wait_for([&] { return top() < wheeled; }, 20s)) << "End did not scroll the reference";
  (void)settled_control("host_api_reference_root");
  screenshot("host-api-reference-end");
  press("Home");
  EXPECT_TRUE(wait_for([&] { return top() == start; }, 20s)) << "Home did not go back to the top";
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("macro-host-api-dialog"); })) << "Escape left the reference open";
}

// The content let go while the window was hidden comes back as the user left it: the home list scrolled to
// its selected row, the settings page where it was scrolled to.
TEST_F(KeyboardJourney, AContentLetGoWhileHiddenComesBackScrolledWhereTheUserLeftIt) {
  ASSERT_NO_FATAL_FAILURE(start_with_copies({"older words"}));
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  (void)run({"xdotool", "mousemove", "0", "1079"});  // no row under the pointer
  // End selects the list's last row, at its bottom.
  press("End");
  const std::string last_row = "transform-choice-text.summarize.ai";
  std::optional<ControlRect> before;
  ASSERT_TRUE(wait_for([&] { return (before = control_rect(last_row)) && before->in_view(); }))
      << "End did not bring " << last_row << " into view";
  ASSERT_NO_FATAL_FAILURE(hide_until_the_content_goes());
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  screenshot("home-list-after-content-rebuilt");
  std::optional<ControlRect> after;
  const auto back_in_place = [&] {
    return (after = control_rect(last_row)) && after->in_view() && after->rect == before->rect;
  };
  EXPECT_TRUE(wait_for(back_in_place, 20s))
      << "the selected row came back elsewhere: " << (after ? *after : ControlRect{}) << " for " << *before;

  // The settings page, wheeled down to its macros.
  ASSERT_NO_FATAL_FAILURE(open_settings());
  const auto page = control_rect("settings_scroll_flickable");
  ASSERT_TRUE(page.has_value());
  const Point over = page->rect.centre();
  (void)run({"xdotool", "mousemove", std::to_string(over.x), std::to_string(over.y), "sleep", "0.2", "click",
             "--repeat", "20", "--delay", "50", "5"});
  (void)run({"xdotool", "mousemove", "0", "1079"});
  const auto scrolled = settled_control("macro-add");
  screenshot("settings-wheeled");
  ASSERT_TRUE(scrolled && scrolled->in_view()) << "the wheel did not bring the macros into view: "
                                               << (scrolled ? *scrolled : ControlRect{});
  ASSERT_NO_FATAL_FAILURE(hide_until_the_content_goes());
  // The palette's hotkey shows the window on the page it was left on; Escape closes the palette.
  press("ctrl+shift+p");
  ASSERT_TRUE(wait_for([&] { return window_shown(); }));
  ASSERT_TRUE(wait_for_focus(kPaletteField)) << "the palette's field never had the focus";
  press("Escape");
  ASSERT_TRUE(wait_for([&] { return !shown(kPaletteField); })) << "Escape left the palette open";
  std::optional<ControlRect> back;
  EXPECT_TRUE(wait_for([&] { return (back = settled_control("macro-add")) && back->rect == scrolled->rect; }, 20s))
      << "the settings page came back elsewhere: " << (back ? *back : ControlRect{}) << " for " << *scrolled;
  screenshot("settings-after-content-rebuilt");
}

TEST_F(KeyboardJourney, AHistoryListKeptThroughALongHideComesBackScrolledToItsSelectedRow) {
  std::vector<std::string> copies;
  for (int i = 0; i < 24; ++i) copies.push_back("copy number " + std::to_string(i));
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  for (const std::string& text : copies) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  const auto items = nlohmann::json::parse(data_file("history.json"), nullptr, false);
  ASSERT_TRUE(items.is_array() && items.size() >= copies.size()) << items.dump();
  const std::string oldest_row = "history-row-" + items.back().value("Id", "");
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  (void)run({"xdotool", "mousemove", "0", "1079"});  // no row under the pointer
  ASSERT_TRUE(wait_for([&] { return !shown("notification_toast"); }, 30s)) << "the last copy's notice stays";
  // End selects the oldest row, at the list's bottom.
  press("End");
  std::optional<ControlRect> oldest;
  ASSERT_TRUE(wait_for([&] { return (oldest = settled_control(oldest_row)) && oldest->in_view(); }, 20s))
      << "End did not bring the oldest row into view";
  const auto list = control_rect("history-list");
  ASSERT_TRUE(list.has_value());
  const auto before = screenshot_folder() / "history-list-before-hide.png";
  (void)run({"import", "-window", "root", before.string()});
  ASSERT_NO_FATAL_FAILURE(hide_past_the_let_go());
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  EXPECT_TRUE(wait_for([&] {
    const auto back = settled_control(oldest_row);
    return back && back->rect == oldest->rect;
  }, 20s)) << "the oldest row came back elsewhere";
  const auto after = screenshot_folder() / "history-list-after-a-long-hide.png";
  (void)run({"import", "-window", "root", after.string()});
  // The list's rows look as they were left, the selected one among them (up to their times, which the
  // clock may have moved on).
  const std::string crop = std::to_string(list->rect.width * 3 / 5) + "x" + std::to_string(list->rect.height) + "+" +
                           std::to_string(list->rect.x) + "+" + std::to_string(list->rect.y);
  // compare writes the count of differing pixels to its standard error.
  const auto differing = run({"sh", "-c", "compare -metric AE '" + before.string() + "[" + crop + "]' '" +
                                              after.string() + "[" + crop + "]' null: 2>&1"});
  ASSERT_TRUE(differing.has_value());
  EXPECT_EQ(first_line(differing->output), "0") << "the list came back elsewhere; see " << after;
}


// The history search field's context menu, by keys only: the Menu key opens it on the selected text, whose
// first entry 切り取り takes the text to the clipboard; Shift+F10 opens it again, where 貼り付け is now the first
// entry that applies, and the text comes back.
TEST_F(KeyboardJourney, TheSearchFieldsMenuCutsAndPastesByKeys) {
  ASSERT_NO_FATAL_FAILURE(start_with_copies({"an older copy"}));
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  ASSERT_TRUE(wait_for([&] { return shown("search-input"); }));
  type("alpha");
  ASSERT_TRUE(wait_for([&] { return control_text("search-input") == "alpha"; }))
      << "the search field holds \"" << control_text("search-input") << "\"";
  press("ctrl+a");
  press("Menu");
  ASSERT_TRUE(wait_for_focus("text-menu-cut")) << "the Menu key opened no menu: " << focused_control_path();
  screenshot("search-field-menu");
  press("Return");
  EXPECT_TRUE(clipboard_becomes("alpha")) << test::xclip_paste().value_or("<nothing>");
  EXPECT_TRUE(wait_for([&] { return control_text("search-input").empty(); }))
      << "the search field holds \"" << control_text("search-input") << "\"";

  press("shift+F10");
  ASSERT_TRUE(wait_for_focus("text-menu-paste")) << "Shift+F10 opened no menu: " << focused_control_path();
  screenshot("search-field-menu-paste");
  press("Return");
  EXPECT_TRUE(wait_for([&] { return control_text("search-input") == "alpha"; }))
      << "the search field holds \"" << control_text("search-input") << "\"";
  EXPECT_TRUE(window_shown()) << "Return in the menu ran the page behind it";
}

}  // namespace
}  // namespace rararodar
