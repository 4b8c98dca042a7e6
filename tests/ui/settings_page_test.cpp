// The settings page frame driven offscreen through the main window: links, conditional slots, widths,
// jumps, focus requests under the modal lock, accessibility and the look of the empty frame.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "offscreen_window.h"
#include "settings/hotkey_slots.h"
#include "settings_page_fixture.h"

namespace rararodar {
namespace {

using test::Page;
using test::settle;
using test::settle_layout;
using test::window_width_for_page;

// Leaving the page destroys its items, so the scroll offset of 400 is lost and the new page starts
// at 0. The provider index is held by the window's facade, so the value 2, set just before
// leaving, must show up in the newly built control.
TEST(SettingsPage, BuiltOnEveryVisitFromTheTopWithTheWindowsValues) {
  Page page(876, SystemColorScheme::light, 600);
  // Twenty rows of 44 px make the content much longer than the 600 px window, so that 400 is an
  // offset the page can really have.
  page.main.facade().custom_ai_page().set_custom_ai_command_rows(std::vector<CustomAiCommandRow>(20));
  settle();
  page.flick()->setProperty("contentY", 400);
  page.main.facade().ai_settings_page().set_ai_text_provider_index(2);
  page.main.facade().set_current_page("home");
  settle();
  // A null item shows that the page was taken down and not just hidden. Without this check the
  // next ones could pass on the old page.
  EXPECT_EQ(page.item("settings_page"), nullptr);
  page.main.facade().set_current_page("settings");
  settle();
  ASSERT_NE(page.item("settings_page"), nullptr);
  EXPECT_DOUBLE_EQ(page.flick()->property("contentY").toDouble(), 0);
  EXPECT_EQ(page.item("settings-ai-provider")->property("currentIndex").toInt(), 2);
  // The status line shows the localised text and keeps 16 px when it is empty.
  EXPECT_EQ(page.item("settings-state")->property("text").toString(),
            QStringLiteral("[Edit settings, then Save or Cancel.]"));
  page.main.facade().set_settings_status_text("");
  settle();
  EXPECT_GE(page.item("settings-state")->height(), 16);
}

// Every entry of kHotkeySlots must have an item on the page whose capture_id is the entry's
// capture field. The caption is compared with the same entry, so a field wired to the wrong slot
// or a slot without a field is noticed.
TEST(SettingsPage, EachHotkeyFieldIsCaptionedWithItsSlotsName) {
  Page page;
  std::vector<QQuickItem*> items;
  // A lambda cannot name itself, so it receives itself as the first argument and visits the item
  // tree depth first. The written return type is needed, since the recursive call comes before the
  // compiler could deduce one.
  const auto collect = [&items](auto& self, QQuickItem* item) -> void {
    items.push_back(item);
    for (QQuickItem* child : item->childItems()) self(self, child);
  };
  // The tree is collected once and reused for all slots. The raw pointers stay usable because
  // nothing in the loop rebuilds the page.
  collect(collect, page.main.window().contentItem());
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    SCOPED_TRACE(std::string(entry.capture_field));
    // Items without a capture_id give an invalid variant, which converts to an empty string and so
    // does not match a slot's field name.
    const auto row = std::ranges::find_if(items, [&](const QQuickItem* item) {
      return item->property("capture_id").toString() == QString::fromUtf8(entry.capture_field);
    });
    ASSERT_NE(row, items.end());
    EXPECT_EQ((*row)->property("caption").toString(), QString::fromUtf8(entry.caption));
  }
}

// A link is tried in three steps: the facade writes and the control follows, the control is edited
// and the facade follows, then the facade writes again. The third step is the important one,
// because a link that works one way until the first edit passes the first two.
TEST(SettingsPage, LinksRoundTripAndTheLogicStillReachesAnEditedControl) {
  Page page;
  QQuickItem* provider = page.item("settings-ai-provider");
  page.main.facade().ai_settings_page().set_ai_text_provider_index(3);
  settle();
  EXPECT_EQ(provider->property("currentIndex").toInt(), 3);
  provider->setProperty("currentIndex", 1);  // the user picks another entry
  settle();
  EXPECT_EQ(page.main.facade().ai_settings_page().get_ai_text_provider_index(), 1);
  // If the edit to 1 had cut the link, the control would stay at 1 here instead of going to 0.
  page.main.facade().ai_settings_page().set_ai_text_provider_index(0);
  settle();
  EXPECT_EQ(provider->property("currentIndex").toInt(), 0);

  // The help toggles are linked with their window flags the same way.
  page.click("settings-font-help-toggle");
  EXPECT_TRUE(page.main.root_property("font_help_visible").toBool());
  EXPECT_NE(page.item("settings-font-help"), nullptr);
  // This time the flag is cleared from the window's side. The toggle has to lose its checked state
  // and the help text has to disappear, and the click after that must open it again, not spend
  // itself on bringing button and flag back into step.
  page.main.set_root_property("font_help_visible", false);
  settle();
  EXPECT_FALSE(page.item("settings-font-help-toggle")->property("checked").toBool());
  EXPECT_EQ(page.item("settings-font-help"), nullptr);
  page.click("settings-font-help-toggle");
  EXPECT_TRUE(page.main.root_property("font_help_visible").toBool());
  // Both helps can be open; closing one leaves the other.
  page.click("settings-widget-help-toggle");
  EXPECT_NE(page.item("settings-font-help"), nullptr);
  EXPECT_NE(page.item("settings-widget-help"), nullptr);
  page.click("settings-font-help-toggle");
  EXPECT_EQ(page.item("settings-font-help"), nullptr);
  EXPECT_NE(page.item("settings-widget-help"), nullptr);
}

// Each slot is tested for existence, not visibility: the item is missing before the condition
// holds, present while it holds and missing again afterwards. The setters change window flags or
// error texts through references to this one page, so every case must leave its condition off for
// the next.
TEST(SettingsPage, ConditionalSlotsFollowTheirConditions) {
  Page page;
  struct Case {
    const char* element;
    std::function<void(bool)> set;
  };
  MainWindow& window = page.main.facade();
  const std::vector<Case> cases = {
      {"settings-font-help", [&](bool on) { page.main.set_root_property("font_help_visible", on); }},
      {"settings-widget-help", [&](bool on) { page.main.set_root_property("widget_help_visible", on); }},
      {"settings-hotkey-error", [&](bool on) { window.settings_page().set_hotkey_main_error(on ? "x" : ""); }},
      {"settings-hotkey-secondary-error",
       [&](bool on) { window.settings_page().set_hotkey_history_error(on ? " " : ""); }},
      {"settings-hotkey-snippets-error",
       [&](bool on) { window.settings_page().set_hotkey_snippets_error(on ? "x" : ""); }},
      {"settings-hotkey-command-palette-error",
       [&](bool on) { window.settings_page().set_hotkey_command_palette_error(on ? "x" : ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    // The starting state is checked as well, otherwise an element that always exists would be
    // found only by the last check of the round.
    EXPECT_EQ(page.item(c.element), nullptr);
    c.set(true);
    settle();
    EXPECT_NE(page.item(c.element), nullptr);
    c.set(false);
    settle();
    EXPECT_EQ(page.item(c.element), nullptr);
  }
  // A blank message still shows: only the empty text hides the line.
  window.settings_page().set_hotkey_history_error(" ");
  settle();
  EXPECT_EQ(page.item("settings-hotkey-secondary-error")->property("text").toString(), QStringLiteral(" "));

  // List areas: 44 px a row; the approval list stops at 230.
  const struct {
    int rows;
    double list, approvals;
  } lists[] = {{0, 0, 0}, {3, 132, 230}, {2, 88, 156}};
  // The row counts go 0, 3, 2 on the same page, so the areas have to shrink as well as grow: the
  // approval list goes from its limit of 230 back to 156.
  for (const auto& l : lists) {
    window.custom_ai_page().set_custom_ai_command_rows(std::vector<CustomAiCommandRow>(l.rows));
    window.macro_page().set_macro_rows(std::vector<MacroDefinitionRow>(l.rows));
    window.macro_page().set_approval_rows(std::vector<MacroApprovalRow>(l.rows));
    settle();
    EXPECT_DOUBLE_EQ(page.item("settings_custom_ai_list_area")->height(), l.list) << l.rows;
    EXPECT_DOUBLE_EQ(page.item("settings_macro_list_area")->height(), l.list) << l.rows;
    EXPECT_DOUBLE_EQ(page.item("settings_approval_list_area")->height(), l.approvals) << l.rows;
  }
}

// The same column is measured on the built page that the geometry tables describe as numbers. A
// page 924 px wide must show its cards at x = 62 with a width of 800. Then each conditional text
// is shown in turn to see that the rows below move by exactly its height and spacing, and return
// when it is hidden.
TEST(SettingsPage, GeometryOverPageWidthsAndShownTextsPushTheRowsBelow) {
  struct Case {
    int page_width;
    double column_x, column_width;
  };
  const Case cases[] = {{600, 0, 600}, {700, 0, 700}, {924, 62, 800}, {1000, 100, 800}, {1200, 200, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_width);
    Page page(c.page_width);
    // This confirms that the fixture's window resizing gave the requested page width. All
    // positions expected below depend on it.
    EXPECT_DOUBLE_EQ(page.item("settings_page")->width(), c.page_width);
    const QRectF card = page.in_page("settings_general_card");
    const QRectF column = page.in_page("settings_content_column");
    EXPECT_DOUBLE_EQ(column.x(), c.column_x);
    EXPECT_DOUBLE_EQ(card.width(), c.column_width);
    EXPECT_DOUBLE_EQ(page.in_page("settings_ai_macro_card").width(), c.column_width);
    EXPECT_DOUBLE_EQ(page.in_page("settings_data_card").x(), c.column_x);

    // Each shown text sits 16 px in, as wide as the card less 32, and moves the next row down by its
    // height plus the 12 px spacing.
    const struct {
      const char* toggle;
      const char* shown;
      const char* below;
      std::function<void(bool)> set;
    } texts[] = {
        {"settings-font-help-toggle", "settings-font-help", "settings-widget-help-toggle",
         [&](bool on) { page.main.set_root_property("font_help_visible", on); }},
        {"settings-widget-help-toggle", "settings-widget-help", "settings_hotkey_block_hotkey_main_error",
         [&](bool on) { page.main.set_root_property("widget_help_visible", on); }},
        {nullptr, "settings-hotkey-error", "settings_hotkey_block_hotkey_history_error",
         [&](bool on) {
           page.main.facade().settings_page().set_hotkey_main_error(on ? "This hotkey conflicts with another action."
                                                                       : "");
         }},
    };
    for (const auto& t : texts) {
      SCOPED_TRACE(t.shown);
      // The position of the next row is taken while the text is still hidden. It is the reference
      // for both the shift and the return.
      const double before = page.in_page(t.below).y();
      t.set(true);
      settle_layout();
      // The shown item can be measured only now, since it does not exist until its condition is
      // set and the layout has settled.
      const QRectF shown = page.in_page(t.shown);
      EXPECT_DOUBLE_EQ(shown.x() - card.x(), 16);
      EXPECT_DOUBLE_EQ(shown.width(), c.column_width - 32);
      EXPECT_GT(shown.height(), 0);
      // The height depends on fonts and wrapping, so the shift is compared with the measured
      // height instead of a fixed number. A text 40 px high, for example, has to move the next row
      // by 52.
      EXPECT_DOUBLE_EQ(page.in_page(t.below).y() - before, shown.height() + 12);
      t.set(false);
      settle_layout();
      // Hiding the text must bring the row back exactly. It also gives the next entry an unshifted
      // page, as the entries share one page.
      EXPECT_DOUBLE_EQ(page.in_page(t.below).y(), before);
    }
  }
  // The help text wraps at the width it is laid out with: nothing runs past the card's padding.
  for (int width : {600, 1000}) {
    Page page(width);
    page.main.set_root_property("font_help_visible", true);
    settle_layout();
    QQuickItem* help = page.item("settings-font-help");
    EXPECT_LE(help->property("contentWidth").toDouble(), help->width()) << width;
    // The implicit width is that of the unwrapped text, so dividing it by the available width
    // gives the least number of lines. On the 600 px page the width is 568, and a text of 1200 px
    // would need at least ceil(2.11) = 3 lines. Word breaks can add more, hence the lower bound.
    EXPECT_GE(help->property("lineCount").toInt(), std::ceil(help->implicitWidth() / help->width())) << width;
  }
}

// A jump does two things, which are checked together: it scrolls the section to the top as far as
// the content allows, and it moves the focus to a control of that section. The test covers a
// normal jump, a jump limited by the end of the content and a page that cannot scroll.
TEST(SettingsPage, JumpsBringTheirTargetToTheTopAndClampAtTheEnd) {
  Page page(876, SystemColorScheme::light, 600);
  page.main.facade().custom_ai_page().set_custom_ai_command_rows(std::vector<CustomAiCommandRow>(20));
  settle_layout();
  // Content longer than the view is a precondition here: without it the offset would stay 0 and
  // the jumps would have nothing to do.
  ASSERT_GT(page.flick()->property("contentHeight").toDouble(), page.flick()->height());

  page.click("settings-jump-macro");
  // The tolerance of half a pixel allows for fractional positions in the layout.
  EXPECT_NEAR(page.top_in_scroll("settings_macro_title_row"), 0, 0.5);
  EXPECT_TRUE(page.has_focus("macro-add"));

  page.click("settings-jump-ai");
  EXPECT_DOUBLE_EQ(page.flick()->property("contentY").toDouble(), 0);
  EXPECT_TRUE(page.has_focus("settings-ai-provider"));

  // "一般" brings the general card to the top, or stops with the end of the content at the bottom
  // when the cards after it are shorter than the visible area.
  for (int height : {600, 2300}) {
    SCOPED_TRACE(height);
    Page sized(876, SystemColorScheme::light, height);
    sized.main.facade().custom_ai_page().set_custom_ai_command_rows(std::vector<CustomAiCommandRow>(20));
    settle_layout();
    // This is the greatest offset the page can scroll to, where the last pixel of the content lies
    // at the bottom edge.
    const double end = sized.flick()->property("contentHeight").toDouble() - sized.flick()->height();
    // The position is read before the click, while the page is still at offset 0, so it equals the
    // card's distance from the start of the content.
    const double card_top = sized.top_in_scroll("settings_general_card");
    sized.click("settings-jump-general");
    // The two checks belong together. With a card at 900 and an end of 700, the page would stop at
    // offset 700 and the card would stay 900 - 700 = 200 px below the top. With an end beyond 900
    // the card would reach the top and the second value would be 0.
    EXPECT_DOUBLE_EQ(sized.flick()->property("contentY").toDouble(), std::min(card_top, end));
    EXPECT_NEAR(sized.top_in_scroll("settings_general_card"), std::max(card_top - end, 0.0), 0.5);
    EXPECT_TRUE(sized.has_focus("settings-font-input"));
    // Only the tall window is required to run into the limit. If the page grew so much that it no
    // longer did, this check would fail instead of letting the limited case go untested.
    if (height == 2300) {
      EXPECT_GT(card_top, end);  // the clamp was exercised
    }
  }

  // Content shorter than the area: nothing moves.
  Page tall(876, SystemColorScheme::light, 4000);
  // The window must be taller than all the content, or the offset of 0 expected below would prove
  // nothing.
  ASSERT_LT(tall.flick()->property("contentHeight").toDouble(), tall.flick()->height());
  tall.click("settings-jump-macro");
  EXPECT_DOUBLE_EQ(tall.flick()->property("contentY").toDouble(), 0);
}

// Tab walks the whole page: each control inside the scrolling column that takes the focus is wholly in view.
TEST(SettingsPage, TabKeepsTheFocusedControlInView) {
  Page page(876, SystemColorScheme::light, 600);
  page.main.facade().custom_ai_page().set_custom_ai_command_rows(std::vector<CustomAiCommandRow>(5));
  settle_layout();
  QQuickItem* flick = page.flick();
  // The greatest offset is the content height less one view height, so content of more than three
  // views allows an offset of more than two. The last check of this test relies on that.
  ASSERT_GT(flick->property("contentHeight").toDouble(), 3 * flick->height());
  // The jump gives the walk a known start: offset 0 with the focus on the provider control.
  page.click("settings-jump-ai");
  int inside = 0;
  double lowest_offset = 0;
  for (int press = 0; press < 120; ++press) {
    QTest::keyClick(&page.main.window(), Qt::Key_Tab);
    settle();
    QQuickItem* focused = page.main.window().activeFocusItem();
    // Tab also passes through controls outside the scrolling area, such as the jump buttons. They
    // do not move with the page, so they are skipped.
    if (!focused || !flick->isAncestorOf(focused)) continue;
    ++inside;
    // The whole rectangle of the focused item is mapped, not just its top, so that a control cut
    // off at either edge is found.
    const QRectF seen = focused->mapRectToItem(page.scroll(), QRectF(0, 0, focused->width(), focused->height()));
    EXPECT_GE(seen.top(), -0.5) << "press " << press << ": " << focused->objectName().toStdString();
    EXPECT_LE(seen.bottom(), flick->height() + 0.5) << "press " << press << ": " << focused->objectName().toStdString();
    // Despite its name this keeps the greatest contentY reached, which is the furthest point down
    // the page.
    lowest_offset = std::max(lowest_offset, flick->property("contentY").toDouble());
  }
  // Because the loop skips presses, it could pass without having checked anything. These two
  // limits demand that enough controls inside the area were visited and that the walk went more
  // than two views down.
  EXPECT_GT(inside, 20);
  EXPECT_GT(lowest_offset, 2 * flick->height()) << "Tab never went far down the page";
}

// The frame's controls that a modal dialog locks.
const char* const locked_ids[] = {"settings-jump-general", "settings-jump-ai", "settings-jump-macro",
                                  "settings-ai-provider",  "custom-ai-add",    "macro-add",
                                  "settings-font-input",   "settings-font-open"};

// A focus request made under an open dialog must be kept, not dropped or served behind the dialog.
// Each case opens one dialog, makes the request, checks that the page's controls are disabled and
// the target is still stored, then closes the dialog and waits for the request to be served.
TEST(SettingsPage, FocusRequestsWaitForTheDialogsAndControlsAreLockedMeanwhile) {
  const struct {
    const char* target;
    const char* dialog_property;
  } cases[] = {
      {"macro-add", "macro_editor_visible"},
      {"custom-ai-add", "custom_ai_editor_visible"},
      {"custom-ai-add", "custom_ai_delete_target_id"},
      {"macro-add", "network_policy_editor_visible"},
      {"macro-add", "macro_delete_target_id"},
      // Any modal dialog of the window counts, not only the settings page's own.
      {"custom-ai-add", "command_palette_visible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " under " + c.dialog_property);
    Page page;
    // Dialogs whose property ends in "_id" are open while the string is not empty, the others
    // while a flag is true. The name therefore decides which type of value opens and closes the
    // dialog.
    const bool string_flag = std::string(c.dialog_property).ends_with("_id");
    page.main.set_root_property(c.dialog_property, string_flag ? QVariant(QStringLiteral("x")) : QVariant(true));
    // The request comes after the dialog is opened. In the other order the page could serve it
    // before the lock applies.
    page.main.facade().set_settings_focus_target(c.target);
    page.wait_settled();
    EXPECT_TRUE(page.main.root_property("modal_overlay_open").toBool());
    for (const char* id : locked_ids) EXPECT_FALSE(page.item(id)->isEnabled()) << id;
    // The stored target is also the sign of a pending request: it stays as it was set until the
    // page has served it and then becomes empty.
    EXPECT_EQ(page.main.facade().get_settings_focus_target(), c.target);
    EXPECT_FALSE(page.has_focus(c.target));

    page.main.set_root_property(c.dialog_property, string_flag ? QVariant(QString()) : QVariant(false));
    // The page serves the request some time after the dialog closes, so the test polls for the
    // empty target, for up to 15 seconds, before it looks at the focus.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.main.facade().get_settings_focus_target().empty(); }, 15000));
    settle();
    EXPECT_TRUE(page.has_focus(c.target));
    for (const char* id : locked_ids) EXPECT_TRUE(page.item(id)->isEnabled()) << id;
  }
  // Another element's target, or the word in other capitals or with a blank, is left alone.
  for (const char* other : {"macro-delete-m1", "Macro-add", "macro-add ", "macro"}) {
    Page page;
    page.main.facade().set_settings_focus_target(other);
    page.wait_settled();
    // An unchanged target shows that the page neither served nor cleared a name that is not its
    // own. The match is exact, so "macro-add " with a blank at the end does not count as
    // "macro-add".
    EXPECT_EQ(page.main.facade().get_settings_focus_target(), other);
    EXPECT_FALSE(page.has_focus("macro-add"));
  }
}

// The Page fixture opens the settings page in its constructor, which would be too late here. The
// window is built directly so that the target can be set first, and the page has to find it
// waiting when it is created.
TEST(SettingsPage, ATargetSetBeforeThePageExistsIsHonouredOnceItIsBuilt) {
  test::OffscreenMainWindow main(SystemColorScheme::light, 1000, 760);
  main.facade().on_localize_text([](const std::string& text) { return text; });
  main.facade().set_settings_focus_target("custom-ai-add");
  main.facade().set_current_page("settings");
  main.window().requestActivate();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.facade().get_settings_focus_target().empty(); }, 15000));
  QQuickItem* focused = main.window().activeFocusItem();
  bool on_add = false;
  // The item with the active focus can be a child inside the button, so its parents are searched
  // for the name as well.
  for (QQuickItem* at = focused; at; at = at->parentItem()) on_add = on_add || at->objectName() == "custom-ai-add";
  EXPECT_TRUE(on_add);
}

// In the chosen column 1 gives the dark colours and 2 the light ones, whatever the system reports,
// while 0 takes the system's scheme. The first two rows set the choice against the system, so a
// text or card that reads the system scheme directly shows the wrong colour.
TEST(SettingsPage, HelpAndErrorColoursFollowTheEffectiveScheme) {
  const struct {
    SystemColorScheme system;
    int chosen;  // 0 follows the system
    const char* help;
    const char* error;
    const char* card;
  } cases[] = {
      {SystemColorScheme::light, 1, "#C0C0C0", "#FFB4AB", "#2B2B2B"},
      {SystemColorScheme::dark, 2, "#5D5D5D", "#B42318", "#FFFFFF"},
      // The system theme on a dark desktop: dark texts on a dark card, never light on light.
      {SystemColorScheme::dark, 0, "#C0C0C0", "#FFB4AB", "#2B2B2B"},
      {SystemColorScheme::light, 0, "#5D5D5D", "#B42318", "#FFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    Page page(876, c.system);
    // The choice is made after the page was built, so the colours also have to change on existing
    // items. For 0 the palette is left untouched.
    if (c.chosen != 0)
      page.main.window().property("ui_palette").value<QObject*>()->setProperty("palette_color_scheme", c.chosen);
    // Help and error texts exist only while their conditions hold, so both are switched on before
    // their colours can be read.
    page.main.set_root_property("font_help_visible", true);
    page.main.facade().settings_page().set_hotkey_main_error(
        "Use an empty value, a supported key combination, or a modifier double press.");
    settle();
    EXPECT_EQ(page.item("settings-font-help")->property("color").value<QColor>(), QColor(c.help));
    EXPECT_EQ(page.item("settings-hotkey-error")->property("color").value<QColor>(), QColor(c.error));
    EXPECT_EQ(page.item("settings_general_card")->property("color").value<QColor>(), QColor(c.card));
  }
}

// The arrow on the label tells whether the font list is open, so the test reads it to see whether
// a click or key acted. Pointer, Space and Return must act, Down must not, and a disabled button
// must do nothing.
TEST(SelectableOptionButton, ClicksByPointerAndKeysAndLetsOtherKeysPass) {
  Page page;
  QQuickItem* button = page.item("settings-font-open");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(page.item("settings-font-family")->property("width").toDouble() - button->x(), 38);
  EXPECT_EQ(button->height(), 32);
  QObject* label = nullptr;
  // findChildren searches all levels below the button, so the label is found by name wherever it
  // sits inside the control.
  for (QObject* child : button->findChildren<QObject*>())
    if (child->objectName() == "option_label") label = child;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->property("text").toString(), QStringLiteral("▼"));
  // The field gets the focus first, because the test then checks that clicking the button does not
  // take it away.
  page.item("settings-font-input")->forceActiveFocus();
  page.click("settings-font-open");
  EXPECT_EQ(label->property("text").toString(), QStringLiteral("▲"));
  // The click keeps the focus in the field; Tab reaches the button.
  EXPECT_TRUE(page.has_focus("settings-font-input"));
  QTest::keyClick(&page.main.window(), Qt::Key_Tab);
  settle();
  EXPECT_TRUE(page.has_focus("settings-font-open"));
  // The label is read anew before each key. The check therefore asks for a change in either
  // direction and does not depend on whether the list was open.
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    const QString before = label->property("text").toString();
    QTest::keyClick(&page.main.window(), key);
    settle();
    EXPECT_NE(label->property("text").toString(), before) << key;
  }
  // Opening puts the focus back into the field; Tab from there closes the list and reaches the button.
  QTest::keyClick(&page.main.window(), Qt::Key_Tab);
  settle();
  ASSERT_TRUE(page.has_focus("settings-font-open"));
  // Another key is not consumed: the text stays and the key goes on to the enclosing elements.
  const QString before = label->property("text").toString();
  QTest::keyClick(&page.main.window(), Qt::Key_Down);
  settle();
  EXPECT_EQ(label->property("text").toString(), before);
  // Disabled: no click, no focus.
  button->setEnabled(false);
  // The focus is moved away from the disabled button first, so that finding it there afterwards
  // could only be the click's doing.
  page.item("settings-font-input")->forceActiveFocus();
  page.click("settings-font-open");
  EXPECT_EQ(label->property("text").toString(), before);
  EXPECT_FALSE(page.has_focus("settings-font-open"));
}

// The field shows the applied family except while the user is typing. The test covers three ways
// out of that: a new family applied from outside, leaving for another control, and moving to the
// list's own toggle, which must count as staying.
TEST(SettingsPage, TheFontFieldFollowsTheAppliedFamilyAndLeavingItClosesTheList) {
  Page page;
  QQuickItem* input = page.item("settings-font-input");
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("Cascadia Mono"));
  page.click("settings-font-open");
  EXPECT_TRUE(page.item("settings_page")->property("font_candidates_open").toBool());
  // Applying a family while the list is open has to update the text and close the list, since the
  // candidates belonged to the earlier input.
  page.main.facade().settings_page().set_font_family_input("Noto Sans");
  settle();
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("Noto Sans"));
  EXPECT_FALSE(page.item("settings_page")->property("font_candidates_open").toBool());

  // Typing, then moving elsewhere: after 50 ms the applied family comes back and the list closes.
  page.click("settings-font-open");
  input->forceActiveFocus();
  input->setProperty("text", QStringLiteral("Mono"));
  // The jump button moves the focus to the provider control, which is outside the font field and
  // its list. The typed "Mono" was never applied, so it is replaced by "Noto Sans".
  page.click("settings-jump-ai");
  EXPECT_TRUE(QTest::qWaitFor([&] { return input->property("text").toString() == QStringLiteral("Noto Sans"); }, 15000));
  settle();
  EXPECT_FALSE(page.item("settings_page")->property("font_candidates_open").toBool());

  // Moving from the field to the toggle keeps the list and the typed text.
  input->forceActiveFocus();
  page.click("settings-font-open");
  input->setProperty("text", QStringLiteral("Mono"));
  // The focus is set directly because a click on the toggle would also close the list, and the
  // test would no longer see what the focus change alone does.
  page.item("settings-font-open")->forceActiveFocus();
  test::settle_windows();  // the 50 ms check has run, which must leave the list and the text alone
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("Mono"));
  EXPECT_TRUE(page.item("settings_page")->property("font_candidates_open").toBool());
}

// The expected names depend on the state set up first. The font help is open, so its toggle offers
// to close it, while the widget toggle has its plain name. The brackets round the status text come
// from the fixture's localising function and show that this text passes through it. The hotkey
// error has none and is shown as it was set.
TEST(SettingsPage, AccessibilityTable) {
  Page page;
  // The help, error and status texts are set before the table is read, because help and error
  // items do not exist until then.
  page.main.set_root_property("font_help_visible", true);
  page.main.facade().settings_page().set_hotkey_snippets_error("This hotkey conflicts with another action.");
  page.main.facade().set_settings_status_text("Unsaved settings discarded.");
  settle();
  const struct {
    const char* id;
    QAccessible::Role role;
    const char* label;  // nullptr: not checked
  } rows[] = {
      {"settings-navigation", QAccessible::Grouping, "設定セクション"},
      {"settings-jump-general", QAccessible::Button, "一般"},
      {"settings-jump-ai", QAccessible::Button, "AI"},
      {"settings-jump-macro", QAccessible::Button, "マクロ"},
      {"settings-state", QAccessible::StaticText, "[Unsaved settings discarded.]"},
      {"settings-scroll", QAccessible::Grouping, nullptr},
      {"settings-ai-title", QAccessible::StaticText, "AI設定"},
      {"settings-general-title", QAccessible::StaticText, "一般設定"},
      {"settings-ai-provider", QAccessible::ComboBox, nullptr},
      {"settings-font-family", QAccessible::ComboBox, "フォント"},
      {"settings-font-input", QAccessible::EditableText, "フォントを検索"},
      {"settings-font-help-toggle", QAccessible::Button, "フォントの説明を閉じる"},
      {"settings-widget-help-toggle", QAccessible::Button, "ウィジェットの説明"},
      {"custom-ai-add", QAccessible::Button, "新規追加"},
      {"macro-add", QAccessible::Button, "新規追加"},
      {"settings-font-open", QAccessible::Button, "フォント候補を開く"},
      {"settings-font-help", QAccessible::StaticText,
       "入力すると候補を絞り込みます。候補を選択するかEnterで確定、Escで取消。既定: Cascadia "
       "Mono。未導入の保存済みフォントや未対応の文字は代替フォントで表示します。"},
      {"settings-hotkey-snippets-error", QAccessible::StaticText, "This hotkey conflicts with another action."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    QQuickItem* element = page.item(row.id);
    ASSERT_NE(element, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(element);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), row.role);
    if (row.label) {
      EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(row.label));
    }
  }
  // States: the option button is never checkable; a locked jump button stops being focusable.
  QAccessibleInterface* option = QAccessible::queryAccessibleInterface(page.item("settings-font-open"));
  EXPECT_FALSE(option->state().checkable);
  QAccessibleInterface* font_help_toggle =
      QAccessible::queryAccessibleInterface(page.item("settings-font-help-toggle"));
  EXPECT_TRUE(font_help_toggle->state().checkable);
  EXPECT_TRUE(font_help_toggle->state().checked);
  // Opening the macro editor stands for any modal dialog: it locks the page's controls, and
  // assistive tools have to see that state too.
  page.main.set_root_property("macro_editor_visible", true);
  settle();
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(page.item("settings-jump-ai"))->state().focusable);
  EXPECT_FALSE(page.item("settings-font-family")->isEnabled());
  // The editor is closed again before the click, which a locked button would ignore.
  page.main.set_root_property("macro_editor_visible", false);
  settle();
  page.click("settings-font-open");
  // The interface was obtained while the list was closed. Its name has to follow the button's
  // state and now offer to close the list.
  EXPECT_EQ(option->text(QAccessible::Name), QStringLiteral("フォント候補を閉じる"));
}

// The page with both deletion callbacks recorded in one list. The prefix tells a command from a
// macro, so one comparison shows what was deleted, in which order and that nothing else was. The
// callbacks hold a pointer to this object, so it has to stay where it was built.
struct DeletePage : Page {
  DeletePage() : Page(876) {
    main.facade().custom_ai_page().on_delete_custom_ai_command_requested([this](const std::string& id) { calls.push_back("command:" + id); });
    main.facade().on_delete_macro_requested([this](const std::string& id) { calls.push_back("macro:" + id); });
  }
  // Opens the dialog as the page's logic does, by setting a target id; an empty id means that kind
  // is not pending. The name is set first, so the message is complete when the dialog appears. It
  // returns once the cancel button has the focus, since a key sent earlier could miss the dialog.
  void ask(const char* name, const char* command_id, const char* macro_id) {
    main.set_root_property("settings_delete_name", QString::fromUtf8(name));
    main.set_root_property("custom_ai_delete_target_id", QString::fromUtf8(command_id));
    main.set_root_property("macro_delete_target_id", QString::fromUtf8(macro_id));
    // The dialog hands the focus to "いいえ" 1 ms after it shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return has_focus("settings-delete-cancel"); }, 15000));
    settle();
  }
  // Works only while the dialog is open, as the message item is used without a check for null.
  QString message() { return item("settings_delete_message")->property("text").toString(); }
  std::vector<std::string> calls;
};

// Each case opens the dialog, answers it by button or key and checks three results: which deletion
// was requested, that the dialog and both target ids are gone, and where the focus is sent.
// Keeping an item names its own delete button as the focus target; deleting it leads to the add
// button, because the item's row is going away.
TEST(SettingsDeleteDialog, AnswersDeleteOrKeepAndSayWhereTheFocusGoesBack) {
  const struct {
    const char* command_id;
    const char* macro_id;
    Qt::Key key;  // Qt::Key_unknown: click the named button
    const char* button;
    std::vector<std::string> calls;
    const char* focus_target;
    const char* message;
  } cases[] = {
      {"c1", "", Qt::Key_unknown, "settings-delete-confirm", {"command:c1"}, "", "コマンド「名前」を削除してもよろしいですか？"},
      {"", "m1", Qt::Key_unknown, "settings-delete-confirm", {"macro:m1"}, "", "マクロ「名前」を削除してもよろしいですか？"},
      // Both pending: the command wins, and only it is deleted.
      {"c1", "m1", Qt::Key_unknown, "settings-delete-confirm", {"command:c1"}, "", "コマンド「名前」を削除してもよろしいですか？"},
      {"c1", "", Qt::Key_unknown, "settings-delete-cancel", {}, "custom-ai-delete-c1", nullptr},
      {"", "m1", Qt::Key_Escape, nullptr, {}, "macro-delete-m1", nullptr},
      // "いいえ" holds the focus from the start, so Enter keeps the item.
      {"", "m1", Qt::Key_Return, nullptr, {}, "macro-delete-m1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command_id) + "/" + c.macro_id + "/" + (c.button ? c.button : "key"));
    DeletePage page;
    page.ask("名前", c.command_id, c.macro_id);
    ASSERT_NE(page.item("settings-delete-dialog"), nullptr);
    EXPECT_TRUE(page.main.root_property("modal_overlay_open").toBool());
    if (c.message) {
      EXPECT_EQ(page.message(), QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.has_focus("settings-delete-cancel"); }, 15000));
    // A case without a button sends its key to the window, so the key reaches whatever the dialog
    // gave the focus to.
    if (c.button) {
      page.click(c.button);
    } else {
      QTest::keyClick(&page.main.window(), c.key);
      settle();
    }
    EXPECT_EQ(page.calls, c.calls);
    EXPECT_EQ(page.item("settings-delete-dialog"), nullptr);
    // Both ids are cleared by any answer. In the case with both pending, an id left behind would
    // open the dialog again for the macro.
    EXPECT_EQ(page.main.root_property("custom_ai_delete_target_id").toString(), QString());
    EXPECT_EQ(page.main.root_property("macro_delete_target_id").toString(), QString());
    // This test sets no command or macro rows, and the target naming a row's delete button can
    // still be read after the page has settled.
    if (c.focus_target[0] != 0) {
      EXPECT_EQ(page.main.facade().get_settings_focus_target(), c.focus_target);
    } else {
      // After a deletion the page hands the focus to the section's add button and clears the target.
      EXPECT_TRUE(QTest::qWaitFor([&] { return page.main.facade().get_settings_focus_target().empty(); }, 15000));
      settle();
      // The command id is looked at first, in line with the rule that the command wins when both
      // are pending.
      EXPECT_TRUE(page.has_focus(c.command_id[0] != 0 ? "custom-ai-add" : "macro-add"));
    }
  }
}

// The name is empty here to show that the message keeps its form. The focus starts on the cancel
// button and must stay among the dialog's two buttons, so the first Tab reaches confirm, the
// second returns to cancel and the third reaches confirm again.
TEST(SettingsDeleteDialog, TabAlternatesTheButtonsAndTheBackdropSwallowsClicks) {
  DeletePage page;
  page.ask("", "", "m1");
  EXPECT_EQ(page.message(), QStringLiteral("マクロ「」を削除してもよろしいですか？"));
  const char* expected[] = {"settings-delete-confirm", "settings-delete-cancel", "settings-delete-confirm"};
  for (const char* name : expected) {
    QTest::keyClick(&page.main.window(), Qt::Key_Tab);
    settle();
    EXPECT_TRUE(page.has_focus(name)) << name;
  }
  // The walk ended on confirm, so one step backwards has to land on cancel. That is also the start
  // for the Tab and Return at the end of the test.
  QTest::keyClick(&page.main.window(), Qt::Key_Backtab, Qt::ShiftModifier);
  settle();
  EXPECT_TRUE(page.has_focus("settings-delete-cancel"));
  // A click on the darkened area, over a jump button: nothing happens and the dialog stays.
  QTest::mouseClick(&page.main.window(), Qt::LeftButton, {}, QPoint(140, 50));
  settle();
  EXPECT_NE(page.item("settings-delete-dialog"), nullptr);
  // A click that reached the dialog as an answer, or the page behind it, would show as a recorded
  // call or a closed dialog.
  EXPECT_TRUE(page.calls.empty());
  // Enter after Tab confirms.
  QTest::keyClick(&page.main.window(), Qt::Key_Tab);
  QTest::keyClick(&page.main.window(), Qt::Key_Return);
  settle();
  // Exactly one call is expected: Tab moved from cancel to confirm, and Return pressed that button
  // once.
  EXPECT_EQ(page.calls, std::vector<std::string>{"macro:m1"});
}

// The card is 440 px wide unless the window less 32 px is narrower. Both page widths leave more
// than that, as even 600 - 32 = 568 is above 440, so both cases expect 440 and differ in the
// centring.
TEST(SettingsDeleteDialog, CardWidthCentringAndAGrowingMessage) {
  for (int page_width : {600, 876}) {
    Page page(page_width);
    page.main.set_root_property("settings_delete_name", QStringLiteral("x"));
    page.main.set_root_property("custom_ai_delete_target_id", QStringLiteral("c1"));
    settle_layout();
    QQuickItem* card = page.item("settings-delete-dialog");
    ASSERT_NE(card, nullptr);
    const double window_width = page.main.window().width();
    EXPECT_DOUBLE_EQ(card->width(), std::min(window_width - 32, 440.0));
    const QPointF at = card->mapToScene(QPointF(0, 0));
    // Centring is measured against the whole window and not the page, since the dialog also covers
    // the navigation bar. Half a pixel is allowed for odd differences.
    EXPECT_NEAR(at.x(), (window_width - card->width()) / 2, 0.5);
    EXPECT_NEAR(at.y(), (page.main.window().height() - card->height()) / 2, 0.5);
    const double short_height = card->height();
    // Two hundred wide characters without a space cannot fit on one line. The message has to wrap
    // inside the word, and the card must grow in height and not in width.
    page.main.set_root_property("settings_delete_name", QString(200, QChar(u'名')));
    settle_layout();
    EXPECT_GT(card->height(), short_height);
    // The message must leave 40 px of the card's width free, so on a 440 px card no line may be
    // wider than 400.
    EXPECT_LE(page.item("settings_delete_message")->property("contentWidth").toDouble(), card->width() - 40);
  }
}

// The page with every reported settings change recorded by section name, which lets the tests tell
// an applied family from one that was only typed.
struct FontPage : Page {
  FontPage() : Page(876) {
    main.facade().on_settings_changed([this](const std::string& section) { changed.push_back(section); });
  }
  // The candidates are set before the list opens, so the first layout already has its final size.
  // The open property is written directly instead of clicking the toggle, which leaves the focus
  // where the test put it.
  void open_with(std::vector<std::string> families) {
    main.facade().settings_page().set_font_candidates(std::move(families));
    item("settings_page")->setProperty("font_candidates_open", true);
    settle_layout();
  }
  // Returns null while the list is closed, which the tests use to see that it has closed.
  QQuickItem* panel() { return item("settings_font_candidate_panel"); }
  QString count_text() { return item("settings-font-match-count")->property("text").toString(); }
  std::vector<std::string> changed;
};

// The built panel has to match the sizes of the geometry table and take its place in the layout.
// With three rows it is 24 + 3 * 32 = 120 px high, and the help toggle below moves by 120 + 2 =
// 122. Without candidates the count line still appears, so the rows below move by 26.
TEST(SettingsFontCandidateList, SizeAndCountFollowTheCandidatesAndPushTheRowsBelow) {
  const struct {
    int rows;
    double height;
    const char* count;
  } cases[] = {{0, 24, "候補なし — Enterで入力した名前を使用"}, {1, 56, "1 件の候補"}, {3, 120, "3 件の候補"},
               {7, 216, "7 件の候補"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    FontPage page;
    // Measured while the list is closed. A new page for each case keeps this reference free of the
    // earlier panel.
    const double toggle_before = page.in_page("settings-font-help-toggle").y();
    std::vector<std::string> families;
    for (int i = 0; i < c.rows; ++i) families.push_back("Family " + std::to_string(i));
    page.open_with(families);
    ASSERT_NE(page.panel(), nullptr);
    EXPECT_DOUBLE_EQ(page.panel()->height(), c.height);
    EXPECT_DOUBLE_EQ(page.panel()->width(), 876 - 32 - 76);  // an 800 px column less 32
    EXPECT_EQ(page.count_text(), QString::fromUtf8(c.count));
    EXPECT_DOUBLE_EQ(page.in_page("settings-font-help-toggle").y() - toggle_before, c.height + 2);
    // The rows start 58 px below the top of the field whatever their number, because the count
    // line stands above them.
    EXPECT_DOUBLE_EQ(page.in_page("settings-font-candidates").y() - page.in_page("settings-font-input").y(), 34 + 24);
  }
}

// Nine rows of 32 px are 288 px in a view of 192, so the list can scroll by up to 96. The page
// owns the scroll position, and the test checks both directions: the page moves the list when a
// row is highlighted, and the list reports back when the wheel moves it.
TEST(SettingsFontCandidateList, HighlightScrollsAndRowsFollowTheModel) {
  FontPage page;
  std::vector<std::string> families;
  for (int i = 0; i < 9; ++i) families.push_back("F" + std::to_string(i));
  page.open_with(families);
  // Index 6 is the first row below the six visible ones, so the list scrolls by one row, 32 px.
  // The neighbouring row is checked too, to find an index that is off by one.
  QMetaObject::invokeMethod(page.item("settings_page"), "highlight_font_candidate", Q_ARG(int, 6));
  settle_layout();
  EXPECT_DOUBLE_EQ(page.item("settings-font-candidates")->property("contentY").toDouble(), 32);
  EXPECT_TRUE(page.item("settings-font-option-6")->property("selected").toBool());
  EXPECT_FALSE(page.item("settings-font-option-5")->property("selected").toBool());
  // The scroll position is the page's: closing and opening again keeps it.
  page.item("settings_page")->setProperty("font_candidates_open", false);
  settle();
  page.item("settings_page")->setProperty("font_candidates_open", true);
  settle_layout();
  EXPECT_DOUBLE_EQ(page.item("settings-font-candidates")->property("contentY").toDouble(), 32);
  // The wheel on the list writes the page's scroll position back.
  QQuickItem* list = page.item("settings-font-candidates");
  // The page is scrolled first so that the list's centre lies in the visible area. The event is
  // delivered by position and would otherwise miss the list, so the point is also computed after
  // this step.
  page.scroll_into_view(list);
  const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
  // An angle delta of -120 is one notch of a common mouse wheel, turned down.
  QWheelEvent wheel(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&page.main.window(), &wheel);
  // A wheel step flicks the list, which glides to its place.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !list->property("moving").toBool(); }, 15000));
  settle_layout();
  // The distance of a wheel step is left to the toolkit, so the test asks only that the list moved
  // past 32 and that page and list agree on the position.
  EXPECT_GT(page.item("settings_page")->property("font_candidate_scroll").toDouble(), 32);
  EXPECT_DOUBLE_EQ(page.item("settings_page")->property("font_candidate_scroll").toDouble(),
                   list->property("contentY").toDouble());
  // A new list replaces the rows in its order.
  page.main.facade().settings_page().set_font_candidates({"Zeta", "Alpha"});
  settle_layout();
  EXPECT_EQ(page.item("settings-font-option-0")->property("text").toString(), QStringLiteral("Zeta"));
  EXPECT_EQ(page.item("settings-font-option-1")->property("text").toString(), QStringLiteral("Alpha"));
  // The missing third row shows that the old nine rows were replaced and not just overwritten from
  // the top.
  EXPECT_EQ(page.item("settings-font-option-2"), nullptr);
  page.main.facade().settings_page().set_font_candidates({});
  settle_layout();
  EXPECT_EQ(page.item("settings-font-option-0"), nullptr);
}

// Clicking a row and pressing Space on it must end in the same state: the family is in the field
// and in the facade, one change of the "general" section is reported, the list is closed and both
// row indexes are back at -1.
TEST(SettingsFontCandidateList, PickingARowAppliesItsFamily) {
  for (bool by_key : {false, true}) {
    SCOPED_TRACE(by_key);
    FontPage page;
    // The field starts with the focus, so picking a row takes the focus away from it and starts
    // the check that restores the applied family. The pick must be what remains.
    page.item("settings-font-input")->forceActiveFocus();
    page.open_with({"Alpha", "Beta"});
    if (by_key) {
      page.item("settings-font-option-1")->forceActiveFocus();
      settle();
      // The page keeps track of the focused row, which is what allows it to treat focus inside the
      // list as not having left the field.
      EXPECT_EQ(page.item("settings_page")->property("font_candidate_focus_index").toInt(), 1);
      QTest::keyClick(&page.main.window(), Qt::Key_Space);
      settle();
    } else {
      page.click("settings-font-option-1");  // the field had the focus: the 50 ms check must not win
      test::settle_windows();
    }
    EXPECT_EQ(page.item("settings-font-input")->property("text").toString(), QStringLiteral("Beta"));
    EXPECT_EQ(page.main.facade().settings_page().get_font_family_input(), "Beta");
    // The whole list is compared, so a second report for the same pick would fail as well.
    EXPECT_EQ(page.changed, std::vector<std::string>{"general"});
    EXPECT_EQ(page.panel(), nullptr);
    EXPECT_EQ(page.item("settings_page")->property("font_candidate_index").toInt(), -1);
    EXPECT_EQ(page.item("settings_page")->property("font_candidate_focus_index").toInt(), -1);
  }
}

// A candidate row counts as part of the font field while it has the focus. When the focus then
// goes to a control outside, the typed "Al" is dropped, the applied family returns and the list
// closes, all without reporting a change.
TEST(SettingsFontCandidateList, ARowLosingTheFocusToElsewhereClosesTheList) {
  FontPage page;
  page.open_with({"Alpha", "Beta"});
  page.item("settings-font-input")->setProperty("text", QStringLiteral("Al"));
  // The focus first settles on the row, so that the later move starts from the list and not from
  // the field.
  page.item("settings-font-option-0")->forceActiveFocus();
  settle();
  page.item("settings-jump-ai")->forceActiveFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return page.panel() == nullptr; }, 15000));
  settle();
  EXPECT_EQ(page.item("settings-font-input")->property("text").toString(), QStringLiteral("Cascadia Mono"));
  // Restoring the text must not look like a choice: a reported change would mark the settings as
  // edited although nothing was applied.
  EXPECT_TRUE(page.changed.empty());

  // Accessibility of the panel's parts.
  page.open_with({"Alpha"});
  const struct {
    const char* id;
    QAccessible::Role role;
    const char* label;
  } rows[] = {{"settings-font-match-count", QAccessible::StaticText, "1 件の候補"},
              {"settings-font-candidates", QAccessible::List, nullptr},
              {"settings-font-option-0", QAccessible::Button, "Alpha"}};
  for (const auto& row : rows) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(page.item(row.id));
    ASSERT_NE(accessible, nullptr) << row.id;
    EXPECT_EQ(accessible->role(), row.role) << row.id;
    if (row.label) {
      EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(row.label)) << row.id;
    }
  }
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(page.item("settings-font-option-0"))->state().checked);
}

// Each scheme gets one window that is scrolled to five places and compared with a stored picture
// at each. The fixture is not used because its localising function adds brackets, which would
// appear in the pictures. This one returns the text unchanged.
TEST(SettingsPage, SectionsLookRightInBothSchemes) {
  for (bool dark : {false, true}) {
    const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
    main.facade().on_localize_text([](const std::string& text) { return text; });
    MainWindow& window = main.facade();
    // All values are fixed and set before the page opens, so the pictures do not depend on the
    // machine's own settings. The snippets error makes one conditional line part of the picture.
    window.settings_page().set_hotkey_main_text("Ctrl+Shift+V");
    window.settings_page().set_hotkey_history_text("SHIFTダブルクリック");
    window.settings_page().set_hotkey_snippets_error("This hotkey conflicts with another action.");
    window.settings_page().set_widget_enabled(true);
    window.settings_page().set_widget_for_text(true);
    window.settings_page().set_widget_width_text("320");
    window.settings_page().set_widget_height_text("160");
    window.settings_page().set_widget_duration_text("3");
    window.settings_page().set_auto_paste_mode("On");
    window.settings_page().set_max_history_text("100");
    window.settings_page().set_temp_directory_text("/home/user/.cache/rararodar");
    window.settings_page().set_temp_size_limit_text("104857600");
    window.settings_page().set_memory_size_limit_text("10485760");
    window.settings_page().set_settings_file_path_text("/home/user/.config/rararodar/settings.json");
    window.set_version_text("1.4.0");
    main.facade().set_current_page("settings");
    settle();
    QQuickItem* flick = main.item(QStringLiteral("settings_scroll_flickable"));
    ASSERT_NE(flick, nullptr);
    const struct {
      const char* top_item;  // nullptr: the top of the page
      const char* golden;
    } views[] = {{nullptr, "settings_page"},
                 {"settings_general_card", "settings_general"},
                 {"settings-widget-enabled", "settings_widget"},
                 {"settings-hotkey-record", "settings_hotkeys"},
                 {"settings_data_card", "settings_data_info"}};
    for (const auto& view : views) {
      SCOPED_TRACE(view.golden);
      double y = 0;
      if (view.top_item) {
        QQuickItem* top = main.item(QString::fromUtf8(view.top_item));
        ASSERT_NE(top, nullptr);
        // The item's position in the view plus the current offset is its position in the content,
        // whatever the previous view left behind. Taking off 8 leaves a small gap above it. An
        // item 250 px down the view at offset 300 gives 250 + 300 - 8 = 542.
        y = top->mapToItem(flick, QPointF(0, 0)).y() + flick->property("contentY").toDouble() - 8;
      }
      const double last = flick->property("contentHeight").toDouble() - flick->height();
      // Items near the end cannot reach the top, so the offset stops at the last possible one. The
      // limits are valid only if the content is at least as high as the view, as std::clamp
      // requires the lower one not to exceed the upper.
      flick->setProperty("contentY", std::clamp(y, 0.0, last));
      settle();
      // The scheme is added to the name, so the general section is compared with
      // "settings_general_light" and "settings_general_dark".
      test::compare_with_golden(test::settled_grab(main.window()),  // past the colour transitions
                                QString::fromUtf8(view.golden) + "_" + scheme);
    }
  }
}

}  // namespace
}  // namespace rararodar
