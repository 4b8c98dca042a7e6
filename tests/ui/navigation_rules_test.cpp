// The navigation's rules as tables: the theme switch, the row menu's key table, and the geometry of
// the toast, the confirmation frame and the history tooltip, with the numbers the window must show.
#include <gtest/gtest.h>

#include <vector>

#include "ui/key_text.h"
#include "ui/navigation_rules.h"

namespace rararodar {
namespace {

// The match on "Dark" is exact and case-sensitive. "System", "dark" and the empty string all take
// the other way out and give "Dark", so a mode nobody knows still leads to a real theme after one
// step.
TEST(NavigationRules, NextThemeIsLightOnlyFromExactlyDark) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"Dark", "Light"}, {"Light", "Dark"}, {"System", "Dark"}, {"dark", "Dark"}, {"", "Dark"}};
  for (const auto& [mode, next] : cases) EXPECT_EQ(next_theme(mode), next) << mode.toStdString();
}

TEST(NavigationRules, RowMenuKeyTable) {
  using A = RowMenuKeyAction;
  // Each row feeds one key press to decide_row_menu_key and gives the two fields of the decision
  // it must return. The name appears in the failure message.
  struct Case {
    const char* name;
    QString text;
    bool control;
    RowMenuKeyState state;
    A action;
    // What this index means depends on the action: the new highlight for move, the entry to run
    // for activate, and the unchanged highlight for close, reject and send_to_transform. "c"
    // pressed on entry 3 therefore gives activate with 0, not 3.
    int selected;
  };
  const RowMenuKeyState history{0, true, true};
  // The three values go in by position, so two swapped bools would still compile. The lambda names
  // them at the one place where the order matters.
  auto at = [](int selected, bool can_copy, bool is_history) { return RowMenuKeyState{selected, can_copy, is_history}; };
  // Entries run from 0 to 3 and the highlight moves in a circle, stepping over entry 0 when
  // copying is not possible. Up from 1 without copy would land on 0 and goes on to 3; down from 3
  // wraps to 0 and goes on to 1. Index 7 is outside the menu and still has to land on a real
  // entry. Enter on a disabled copy is an activate, not a reject: that is what closes the menu.
  const std::vector<Case> cases = {
      {"escape", key_text::escape, false, history, A::close, 0},
      {"escape with ctrl", key_text::escape, true, at(2, true, false), A::close, 2},
      {"up wraps 0 to 3", key_text::up, false, at(0, true, true), A::move, 3},
      {"up 3 to 2", key_text::up, false, at(3, true, true), A::move, 2},
      {"up 1 to 0", key_text::up, false, at(1, true, true), A::move, 0},
      {"up skips disabled copy", key_text::up, false, at(1, false, true), A::move, 3},
      {"up from opening without copy", key_text::up, false, at(0, false, false), A::move, 3},
      {"down 0 to 1", key_text::down, false, at(0, true, true), A::move, 1},
      {"down wraps 3 to 0", key_text::down, false, at(3, true, false), A::move, 0},
      {"down wraps past disabled copy", key_text::down, false, at(3, false, true), A::move, 1},
      {"down from opening without copy", key_text::down, false, at(0, false, true), A::move, 1},
      {"down out of range", key_text::down, false, at(7, true, true), A::move, 0},
      {"c copies whatever is highlighted", "c", false, at(3, true, true), A::activate, 0},
      {"C copies on a snippet row", "C", false, at(2, true, false), A::activate, 0},
      {"c without copy is rejected", "c", false, at(2, false, true), A::reject, 2},
      {"t sends a history item", "t", false, at(3, true, true), A::activate, 1},
      {"T with ctrl still sends", "T", true, at(0, true, true), A::activate, 1},
      {"t on a snippet row is rejected", "t", false, at(2, true, false), A::reject, 2},
      {"ctrl+enter on history ignores the highlight", key_text::enter, true, at(3, true, true), A::send_to_transform, 3},
      {"ctrl+enter on a snippet is enter", key_text::enter, true, at(2, true, false), A::activate, 2},
      {"enter runs the highlight", key_text::enter, false, at(2, true, true), A::activate, 2},
      {"space runs the highlight", " ", false, at(3, true, false), A::activate, 3},
      {"enter on disabled copy still closes", key_text::enter, false, at(0, false, true), A::activate, 0},
      {"other letter", "x", false, history, A::reject, 0},
      {"digit", "1", false, history, A::reject, 0},
      {"tab", key_text::tab, false, history, A::reject, 0},
      {"delete", key_text::del, false, history, A::reject, 0},
      {"home", key_text::home, false, history, A::reject, 0},
  };
  for (const Case& test : cases) {
    // The expectations below are shared by the whole table, so without the trace a failure would
    // not tell which row it came from.
    SCOPED_TRACE(test.name);
    const RowMenuKeyDecision decision = decide_row_menu_key(test.text, test.control, test.state);
    EXPECT_EQ(decision.action, test.action);
    EXPECT_EQ(decision.selected, test.selected);
  }
}

TEST(NavigationRules, ToastFrameSitsBottomRight) {
  struct Case {
    double width, height, content, x, y, frame_width, frame_height;
  };
  // The width is the window's less 32, capped at 440, and the height is the content plus 24. At
  // 1000 x 760 with content 32 that gives 440 x 56, x = 1000 - 440 - 16 = 544 and y = 760 - 56 -
  // 16 = 688. The bottom edge is the fixed one, so a tall message pushes y below zero: 300 - 424 -
  // 16 = -140.
  const std::vector<Case> cases = {
      {1000, 760, 32, 544, 688, 440, 56},  // widest frame, 16 px from the right and bottom edges
      {400, 760, 32, 16, 688, 368, 56},    // narrow window: 16 px on both sides
      {472, 600, 32, 16, 528, 440, 56},    // the width where the cap starts
      {1000, 300, 400, 544, -140, 440, 424},  // a message taller than the window leaves it at the top
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.width << "x" << test.height);
    const FrameRect frame = notification_toast_frame(test.width, test.height, test.content);
    // Plain equality on doubles works here because the inputs and results are whole numbers, which
    // a double holds exactly.
    EXPECT_EQ(frame.x, test.x);
    EXPECT_EQ(frame.y, test.y);
    EXPECT_EQ(frame.width, test.frame_width);
    EXPECT_EQ(frame.height, test.frame_height);
  }
}

TEST(NavigationRules, ConfirmFrameIsCentredAndCapped) {
  struct Case {
    double width, height, max_width, x, y, frame_width;
  };
  // The width is the smaller of max_width and the window's width less 32, centred: 461 gives 429
  // and x = (461 - 429) / 2 = 16. The pairs 462/461 and 432/431 stand on either side of the point
  // where the cap lets go. The height stays 170, so y is (600 - 170) / 2 = 215, and 0 in a window
  // 170 high.
  const std::vector<Case> cases = {
      {1000, 760, 430, 285, 295, 430}, {462, 600, 430, 16, 215, 430}, {461, 600, 430, 16, 215, 429},
      {432, 600, 400, 16, 215, 400},   {431, 600, 400, 16, 215, 399}, {300, 170, 400, 16, 0, 268},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.width << " max " << test.max_width);
    const FrameRect frame = confirm_dialog_frame(test.width, test.height, test.max_width);
    EXPECT_EQ(frame.x, test.x);
    EXPECT_EQ(frame.y, test.y);
    EXPECT_EQ(frame.width, test.frame_width);
    EXPECT_EQ(frame.height, 170);
  }
}

TEST(NavigationRules, HistoryTooltipPlacement) {
  struct Case {
    const char* name;
    double width, height;
    int row;
    double scroll;
    double x, y, box_width, box_height;
  };
  // The numbers fit a row top of 150 + 30 x row + scroll. The box hangs 34 below that if it ends
  // at least 8 above the window's bottom: row 0 gives 184, and 184 + 300 = 484 just fits in 492.
  // Otherwise it stands at row top - 304, but not above 8: row 10 gives 450 - 304 = 146. The 304
  // does not shrink with the box: in the small window row 3 gives 240 - 304, hence 8, though the
  // box is 202 high. x is 0.28 x W, held between 16 and W - 516.
  const std::vector<Case> cases = {
      {"hangs under the first row", 1000, 800, 0, 0, 280, 184, 500, 300},
      {"stands above a low row", 1000, 600, 10, 0, 280, 146, 500, 300},
      {"low window: top 8", 1000, 340, 5, 0, 280, 8, 500, 292},
      {"narrow window keeps 16 px", 530, 800, 0, 0, 16, 184, 498, 300},
      {"small window", 400, 250, 3, 0, 16, 8, 368, 202},
      {"scrolled list", 1000, 800, 3, -60, 280, 214, 500, 300},
      {"above but never under 8", 1000, 400, 2, -100, 280, 8, 500, 300},
      {"right edge caps x", 600, 800, 0, 0, 84, 184, 500, 300},
      {"540 px: W - 516", 540, 800, 0, 0, 24, 184, 500, 300},
      {"wide window", 2000, 800, 0, 0, 560, 184, 500, 300},
      {"exact fit under the row", 1000, 492, 0, 0, 280, 184, 500, 300},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const FrameRect frame = history_tooltip_frame(test.width, test.height, test.row, test.scroll);
    EXPECT_EQ(frame.x, test.x);
    EXPECT_EQ(frame.y, test.y);
    EXPECT_EQ(frame.width, test.box_width);
    EXPECT_EQ(frame.height, test.box_height);
  }
  // 0.28 x W is kept in single precision, as the window stores lengths.
  EXPECT_EQ(history_tooltip_frame(1001, 800, 0, 0).x, static_cast<double>(static_cast<float>(0.28 * 1001)));
}

TEST(NavigationRules, CappedTextKeepsSurrogatePairsWhole) {
  EXPECT_EQ(capped_text("short", 10), QStringLiteral("short"));
  EXPECT_EQ(capped_text("0123456789", 10), QStringLiteral("0123456789"));
  // The limit counts the text without the ellipsis, so a cut result is one unit longer than the
  // limit, while a text of exactly the limit comes back unchanged.
  EXPECT_EQ(capped_text("0123456789a", 10), QStringLiteral("0123456789") + QChar(0x2026));
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  // Unit 4 is the first half of the emoji. Cutting there would leave half a pair, so the cut moves
  // back to 3 and the result is shorter than the limit allows. With a limit of 5 the pair fits
  // whole.
  EXPECT_EQ(capped_text("abc" + emoji + "def", 4), QStringLiteral("abc") + QChar(0x2026));
  EXPECT_EQ(capped_text("abc" + emoji + "def", 5), "abc" + emoji + QChar(0x2026));
  const QString huge(5'000'000, QChar('x'));
  EXPECT_EQ(capped_text(huge).size(), tooltip_text_limit + 1);
}

TEST(NavigationRules, SubjectLineIsTheFirstLineWithText) {
  // Blank lines are passed over, \r\n counts as a line end, and the spaces around the found line
  // are dropped.
  EXPECT_EQ(subject_line("\n  \r\n  挨拶の文  \r\nsecond"), QString::fromUtf8("挨拶の文"));
  EXPECT_EQ(subject_line("one line"), QStringLiteral("one line"));
  EXPECT_EQ(subject_line("   \n\t\n"), QString());
  EXPECT_EQ(subject_line(QString(200, QChar('y'))), QString(subject_line_limit, QChar('y')) + QChar(0x2026));
  // The text sits behind ten million line breaks. An empty answer is the price for not walking
  // through a huge clip just to name it.
  EXPECT_EQ(subject_line(QString(10'000'000, QChar('\n')) + "late"), QString()) << "only the start is scanned";
}

}  // namespace
}  // namespace rararodar
