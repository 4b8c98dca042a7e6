// Widths, jump offsets, list heights and colours of the settings page, as tables.
#include <gtest/gtest.h>

#include "ui/settings_page_geometry.h"

namespace rararodar {
namespace {

// A page is 24 px narrower than its area and never below zero. The column takes the whole page up
// to 800 px, then stays at 800 and is centred. For an area of 948 the page is 924, x is (924 -
// 800) / 2 = 62 and the inner width is 800 - 32 = 768. The last row is the lower limit: an area of
// 24 leaves nothing, and the inner width must stop at 0 instead of becoming -32.
TEST(SettingsColumn, CentresAnEightHundredPixelColumnOnceThePageIsWider) {
  struct Case {
    double page_area;
    double page;
    double x;
    double width;
    double inner;
  };
  // Page areas that give visible widths 600, 700, 924, 1000 and 1200.
  const Case cases[] = {
      {624, 600, 0, 600, 568},    {724, 700, 0, 700, 668},      {948, 924, 62, 800, 768},
      {1024, 1000, 100, 800, 768}, {1224, 1200, 200, 800, 768}, {24, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The computed page width, not the table's, goes into settings_column, so the two functions
    // are checked as the chain they form.
    const double page = settings_page_width(c.page_area);
    EXPECT_DOUBLE_EQ(page, c.page) << c.page_area;
    const SettingsColumn column = settings_column(page);
    EXPECT_DOUBLE_EQ(column.x, c.x) << c.page;
    EXPECT_DOUBLE_EQ(column.width, c.width) << c.page;
    EXPECT_DOUBLE_EQ(column.inner_width, c.inner) << c.page;
  }
}

// The target's top is measured from the top edge of the visible area, so it is negative for a
// target scrolled out above. The result is offset plus target_top, held between 0 and content
// minus visible. In the third row 0 + 1900 is cut to 2000 - 400 = 1600. In the fourth, content
// minus visible is -300, and the upper limit must count as 0.
TEST(SettingsJump, BringsTheTargetToTheTopAndStopsAtTheEndOfTheContent) {
  struct Case {
    double offset, target_top, visible, content, expected;
  };
  const Case cases[] = {
      {0, 600, 400, 2000, 600},     // target below: scrolls down to it
      {800, -300, 400, 2000, 500},  // target above the visible area: scrolls back up
      {0, 1900, 400, 2000, 1600},   // near the end: the content's end stays at the bottom edge
      {0, 200, 800, 500, 0},        // content shorter than the area: stays at the top
      {300, -900, 400, 2000, 0},    // never above the top
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(settings_jump_offset(c.offset, c.target_top, c.visible, c.content), c.expected)
        << c.offset << " " << c.target_top;
}

// Unlike a jump, a reveal moves only as far as needed. With the margin of 8, a control at 390 with
// height 30 needs 390 + 30 + 8 - 400 = 28, and one at -60 under offset 500 needs 500 - 60 - 8 =
// 432. A control taller than the area cannot fit, so its top decides: 100 - 8 = 92.
TEST(SettingsReveal, BringsTheFocusedControlIntoViewMovingAsLittleAsItCan) {
  struct Case {
    double offset, top, height, visible, content, expected;
  };
  const Case cases[] = {
      {100, 50, 30, 400, 2000, 100},   // already in view: stays
      {0, 390, 30, 400, 2000, 28},     // below the bottom edge: its bottom comes to the edge, with the margin
      {500, -60, 30, 400, 2000, 432},  // above the top: its top comes to the top edge, with the margin
      {0, 1990, 30, 400, 2000, 1600},  // past the end: stops where the content ends
      {0, 100, 600, 400, 2000, 92},    // taller than the area: its top shows
      {50, -100, 30, 400, 2000, 0},    // never above the top
  };
  // The last argument, 8, is the margin in pixels that the expected values 28, 432 and 92 contain.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(settings_reveal_offset(c.offset, c.top, c.height, c.visible, c.content, 8), c.expected)
        << c.offset << " " << c.top;
}

// The height is 24 px for the count line plus 32 px a row, for at most six rows: 3 rows give 24 +
// 96 = 120, while 7 and 40 rows both give 24 + 192 = 216. The width is the column's inner width,
// so a page of 500 gives 468 and a page of 3000 still gives 768. The count text is 16 px narrower
// than the panel and the list 2 px narrower.
TEST(FontCandidatePanel, ShowsAtMostSixRowsAndIsNeverWiderThanTheColumn) {
  struct Case {
    double page;
    int rows;
    double width, height, count_width, list_width, list_height;
  };
  const Case cases[] = {
      {1000, 0, 768, 24, 752, 766, 0},   {1000, 1, 768, 56, 752, 766, 32},
      {1000, 7, 768, 216, 752, 766, 192}, {500, 3, 468, 120, 452, 466, 96},
      {3000, 40, 768, 216, 752, 766, 192},
  };
  for (const Case& c : cases) {
    const FontCandidatePanel panel = font_candidate_panel(c.page, c.rows);
    EXPECT_DOUBLE_EQ(panel.width, c.width) << c.page << "/" << c.rows;
    EXPECT_DOUBLE_EQ(panel.height, c.height) << c.page << "/" << c.rows;
    EXPECT_DOUBLE_EQ(panel.count_width, c.count_width) << c.page << "/" << c.rows;
    EXPECT_DOUBLE_EQ(panel.list_width, c.list_width) << c.page << "/" << c.rows;
    EXPECT_DOUBLE_EQ(panel.list_height, c.list_height) << c.page << "/" << c.rows;
  }
  // Six rows are visible, so indexes up to 5 need no scrolling, and -1, which names no row, gives
  // 0 too. From there each index adds one row of 32 px: index 10 gives (10 - 5) * 32 = 160.
  EXPECT_DOUBLE_EQ(font_candidate_scroll_for(-1), 0);
  EXPECT_DOUBLE_EQ(font_candidate_scroll_for(5), 0);
  EXPECT_DOUBLE_EQ(font_candidate_scroll_for(6), 32);
  EXPECT_DOUBLE_EQ(font_candidate_scroll_for(10), 160);
  EXPECT_EQ(font_candidate_count_text(0), QStringLiteral("候補なし — Enterで入力した名前を使用"));
  EXPECT_EQ(font_candidate_count_text(3), QStringLiteral("3 件の候補"));
}

// The plain list has no upper limit: 20 rows give 20 * 44 = 880. The approval list reaches its
// limit of 230 with three rows and has the same height for twenty. Without rows both take no
// space.
TEST(SettingsLists, GrowPerRowAndOnlyTheApprovalListStops) {
  const struct {
    int rows;
    double list, approvals;
  } cases[] = {{0, 0, 0}, {2, 88, 156}, {3, 132, 230}, {20, 880, 230}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(settings_row_list_height(c.rows), c.list) << c.rows;
    EXPECT_DOUBLE_EQ(settings_approval_list_height(c.rows), c.approvals) << c.rows;
  }
}

TEST(SettingsColors, BothSchemesAndTheBackdropIsBlackAtFortyPercent) {
  const SettingsColors dark = settings_colors(true);
  const SettingsColors light = settings_colors(false);
  EXPECT_EQ(dark.help_text, QColor("#C0C0C0"));
  EXPECT_EQ(dark.error_text, QColor("#FFB4AB"));
  EXPECT_EQ(dark.card_background, QColor("#2B2B2B"));
  EXPECT_EQ(dark.card_border, QColor("#555555"));
  EXPECT_EQ(light.help_text, QColor("#5D5D5D"));
  EXPECT_EQ(light.status_text, QColor("#5D5D5D"));
  EXPECT_EQ(light.error_text, QColor("#B42318"));
  EXPECT_EQ(light.card_background, QColor("#FFFFFF"));
  EXPECT_EQ(light.card_border, QColor("#C8C8C8"));
  // Written alpha-last as "#00000066": black, alpha 0x66.
  EXPECT_EQ(dark.dialog_backdrop, QColor(0, 0, 0, 0x66));
  // The value 102 is 0x66, which is 40 percent of 255. Comparing rgba() checks the packed 8-bit
  // channels.
  EXPECT_EQ(light.dialog_backdrop.rgba(), QColor(0, 0, 0, 102).rgba());
}

// The flags of the input are positional: enabled, pressed, hovered, checked, selected, dark, then
// the accent colour. The state is chosen in the order disabled, pressed, hover, checked, normal.
// Selected is no state of its own: it reports normal and changes the colours, which is why
// "selected" expects the accent background with the normal state.
TEST(OptionButtonColors, StateRulesAndMarkedLooks) {
  const QColor accent("#005FB8");
  auto accent_at = [&](double alpha) {
    QColor c = accent;
    c.setAlphaF(static_cast<float>(alpha));
    return c;
  };
  struct Case {
    const char* name;
    OptionButtonInput in;
    OptionButtonState state;
    QColor background, label, border;
  };
  const Case cases[] = {
      {"normal light", {true, false, false, false, false, false, accent}, OptionButtonState::normal,
       QColor(255, 255, 255, 179), QColor(0, 0, 0, 230), control_border_color(false)},
      {"normal dark", {true, false, false, false, false, true, accent}, OptionButtonState::normal,
       QColor(255, 255, 255, 15), QColor(255, 255, 255), control_border_color(true)},
      {"selected", {true, false, false, false, true, false, accent}, OptionButtonState::normal, accent,
       QColor(255, 255, 255), accent_border_color(false)},
      {"checked under the pointer keeps the plain border", {true, false, true, true, false, false, accent},
       OptionButtonState::hover, accent_at(0.9), QColor(255, 255, 255), control_border_color(false)},
      {"pressed wins over hover", {true, true, true, false, false, true, accent}, OptionButtonState::pressed,
       QColor(255, 255, 255, 8), QColor(255, 255, 255, 201), QColor(255, 255, 255, 20)},
      {"pressed selected", {true, true, true, false, true, false, accent}, OptionButtonState::pressed,
       accent_at(0.8), QColor(255, 255, 255, 179), QColor(0, 0, 0, 115)},
      {"checked", {true, false, false, true, false, true, accent}, OptionButtonState::checked, accent,
       QColor(0, 0, 0), accent_border_color(true)},
      {"disabled wins over everything", {false, true, true, true, false, false, accent},
       OptionButtonState::disabled, QColor(0, 0, 0, 56), QColor(255, 255, 255), QColor(Qt::transparent)},
      {"disabled selected dark", {false, false, false, false, true, true, accent}, OptionButtonState::disabled,
       QColor(255, 255, 255, 41), QColor(255, 255, 255, 135), QColor(Qt::transparent)},
      {"disabled plain light", {false, false, false, false, false, false, accent}, OptionButtonState::disabled,
       QColor(0xF9, 0xF9, 0xF9, 77), QColor(0, 0, 0, 94), QColor(0, 0, 0, 115)},
  };
  // Colours are compared through rgba() because QColor keeps channels finer than 8 bits: an alpha
  // set as the fraction 0.9 and one set as 230 can differ inside QColor and still be the same
  // colour on screen.
  for (const Case& c : cases) {
    const OptionButtonColors colors = option_button_colors(c.in);
    EXPECT_EQ(colors.state, c.state) << c.name;
    EXPECT_EQ(colors.background.rgba(), c.background.rgba()) << c.name;
    EXPECT_EQ(colors.label.rgba(), c.label.rgba()) << c.name;
    EXPECT_EQ(colors.border.rgba(), c.border.rgba()) << c.name;
  }
}

}  // namespace
}  // namespace rararodar
