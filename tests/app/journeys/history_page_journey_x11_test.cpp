// The history page kept through hides, as a user meets it: a scrolled list hidden past the let-go comes back
// with its selected row where it was and its keys still showing rows; the rows the selection passed over keep
// their pin glyphs and nothing is drawn over the drag bar; the history hotkey pressed over the open palette
// leaves the keys in the search field. RARARODAR_SCREENSHOT_DIR keeps the screenshots for a look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/journeys/history_page_view.h"

namespace rararodar {
namespace {

class HistoryPageKeptJourney : public HistoryPageJourney {
 protected:
  static constexpr int kRows = 40;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HistoryPageJourney::SetUp());
    write_history(kRows, {"amber", "cobalt", "olive"});
    ASSERT_NO_FATAL_FAILURE(start_program());
    for (int number = 0; number < kRows; ++number) ids_.push_back(history_id(number));
  }
  // The page holds every row; says what it shows when its rows break.
  void expect_rows_drawn_in_order(const PageView& view, const std::string& after) {
    for (const auto& fault : row_faults(view, ids_)) ADD_FAILURE() << after << ": " << fault << "\n" << describe(view);
  }
  std::vector<std::string> ids_;
};

TEST_F(HistoryPageKeptJourney, AListScrolledToItsEndComesBackInPlaceAfterALongHideAndItsKeysStillShowRows) {
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  rest_pointer_off_the_window();
  press("End");
  const PageView left = settled_view(ids_);
  ASSERT_EQ(left.selected, ids_.back()) << describe(left);
  ASSERT_TRUE(whole_in_view(left, ids_.back())) << describe(left);

  ASSERT_NO_FATAL_FAILURE(hide_past_the_let_go());
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  const PageView back = settled_view(ids_);
  EXPECT_EQ(back.rows, left.rows) << "the list came back elsewhere\nleft:  " << describe(left)
                                  << "\nback: " << describe(back);
  EXPECT_EQ(back.selected, left.selected) << "the selected row told to assistive technology";
  for (const auto& fault : paint_faults(back, left.selected, "history-list-after-a-long-hide")) ADD_FAILURE() << fault;
  EXPECT_TRUE(back.search_has_keys) << focused_control_path();

  press("End");
  const PageView at_end = settled_view(ids_);
  expect_rows_drawn_in_order(at_end, "End");
  EXPECT_TRUE(whole_in_view(at_end, ids_.back())) << "End: " << describe(at_end);
  press("Up");
  const PageView up = settled_view(ids_);
  expect_rows_drawn_in_order(up, "Up");
  EXPECT_EQ(up.selected, ids_[kRows - 2]) << describe(up);
  EXPECT_TRUE(whole_in_view(up, ids_[kRows - 2])) << "Up: " << describe(up);
}

TEST_F(HistoryPageKeptJourney, RowsTheSelectionPassedOverKeepTheirPinGlyphsAndNothingIsDrawnOverTheDragBar) {
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  ASSERT_NO_FATAL_FAILURE(hide_with_escape());
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  rest_pointer_off_the_window();
  for (int step = 0; step < 6; ++step) press("Down");
  press("Home");
  const PageView passed = settled_view(ids_);
  ASSERT_EQ(passed.selected, ids_.front()) << describe(passed);
  for (const auto& fault : paint_faults(passed, ids_.front(), "history-rows-passed-over")) ADD_FAILURE() << "Down x6, Home: " << fault;

  press("p");
  ASSERT_TRUE(wait_for([&] { return stored_pins().contains(ids_.front()); })) << "p pinned nothing";
  const PageView pinned = settled_view(ids_);
  for (const auto& fault : paint_faults(pinned, ids_.front(), "history-row-pinned-by-p")) ADD_FAILURE() << "p: " << fault;
}

TEST_F(HistoryPageKeptJourney, TheHistoryHotkeyOverTheOpenPaletteLeavesTheKeysInTheSearchField) {
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  press("ctrl+shift+p");
  ASSERT_TRUE(wait_for_focus(kPaletteField)) << "the palette's field never had the focus";
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] {
    const auto palette = control_rect(kPaletteField);
    return !(palette && palette->visible);
  })) << "the history hotkey left the palette open";
  const PageView shown = settled_view(ids_);
  ASSERT_EQ(shown.status, status_of(ids_.size())) << "the history hotkey showed no history: " << describe(shown);
  (void)run({"xdotool", "type", "--delay", "30", "olive"});
  EXPECT_TRUE(wait_for([&] { return control_text("search-input") == "olive"; }, 20s))
      << "the search field holds \"" << control_text("search-input") << "\"; the keys are at "
      << focused_control_path();
}

}  // namespace
}  // namespace rararodar
