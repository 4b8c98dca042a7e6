// The general, data and information cards of the settings page driven offscreen: what each control
// hands to the window (key capture, double-press choice, font field keys, widget and paste switches,
// the data fields, the information buttons) and what the modal lock stops.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <ostream>
#include <string>
#include <vector>

#include "offscreen_window.h"
#include "settings_page_fixture.h"

namespace rararodar {
namespace {

using test::Page;
using test::settle;
using test::settle_layout;

// One key press as the settings page hands it over. The defaulted equality compares the text and
// all four flags, so a press matches only when no extra modifier is reported.
struct Capture {
  std::string text;
  bool control, shift, alt, meta;
  bool operator==(const Capture&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Capture. Without it a failed comparison would print raw bytes instead of the fields.
void PrintTo(const Capture& c, std::ostream* out) {
  *out << "\"" << c.text << "\" ctrl " << c.control << " shift " << c.shift << " alt " << c.alt << " meta " << c.meta;
}

// The page with recorders on the callbacks its controls raise.
struct RecordedPage : Page {
  // The callbacks capture this, so a RecordedPage must stay where it was built: a copy or a move
  // would leave them writing into the old object.
  RecordedPage() {
    // One entry is added per report, so comparing the whole list checks how many edits were
    // reported as well as their section.
    main.facade().on_settings_changed([this](const std::string& section) { changes.push_back(section); });
    main.facade().settings_page().on_hotkey_key_captured(
        [this](const std::string& text, bool c, bool s, bool a, bool m) {
          captures.push_back({text, c, s, a, m});
        });
    main.facade().settings_page().on_font_filter_changed([this](const std::string& text) { filters.push_back(text); });
  }
  // Builds the event by hand so that the key, flags, text and repeat mark are exactly the ones
  // given; QTest::keyClick would work out the text itself and add a release. sendEvent delivers
  // synchronously, so the event can live on the stack.
  void press(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
    QGuiApplication::sendEvent(&main.window(), &event);
    settle();
  }
  // Reads the property by name through the meta-object, so it serves buttons, labels and fields
  // alike. A missing property would read as an empty string, so a comparison with "" proves little
  // by itself.
  QString text_of(const char* name) { return item(name)->property("text").toString(); }
  // Picks entry `index` of a combo box as the user does: the index first, then the activation.
  void choose(const char* combo, int index) {
    // Setting currentIndex from code does not emit activated, which a combo box keeps for user
    // choices, so the signal is raised by hand. It is raised even when the index does not change,
    // which lets a test pick the entry already shown.
    QQuickItem* box = item(combo);
    box->setProperty("currentIndex", index);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
    settle();
  }
  // Sends one key click per character, so a field that reports each edit reports as many times as
  // the text is long. Only Latin-1 text works, because toLatin1() turns other characters into 0.
  // The field is not emptied first.
  void type(const char* field, const QString& text) {
    item(field)->forceActiveFocus();
    for (QChar c : text) QTest::keyClick(&main.window(), c.toLatin1());
    settle();
  }
  // The three lists grow until a test clears them, so an expectation covers everything since the
  // last clear and not just the step before it.
  std::vector<std::string> changes;
  std::vector<Capture> captures;
  std::vector<std::string> filters;
};

// Stands for exactly one report from the general section: a second report, or one with another
// name, makes the comparison fail.
const std::vector<std::string> kGeneral = {"general"};

// The phases share one page and build on each other: the recording started by the first click is
// still running through the key table, the focus change and the clear, until it moves to the
// snippets row.
TEST(SettingsHotkeyRow, RecordingHandsEveryPressOverUnchangedAndOnlyInItsOwnRow) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  EXPECT_EQ(page.text_of("settings-hotkey-record"), QStringLiteral("クリックして設定"));
  window.settings_page().set_hotkey_main_text("Ctrl+Shift+V");
  settle();
  EXPECT_EQ(page.text_of("settings-hotkey-record"), QStringLiteral("Ctrl+Shift+V"));

  page.click("settings-hotkey-record");
  // The field name and the recording flag are separate pieces of state. Together they say which
  // row takes the keys, and only that row's button shows the prompt.
  EXPECT_EQ(window.settings_page().get_hotkey_capture_field(), "hotkey");
  EXPECT_TRUE(window.settings_page().get_hotkey_recording());
  EXPECT_EQ(page.text_of("settings-hotkey-record"), QStringLiteral("キーを入力してください..."));
  EXPECT_EQ(page.text_of("settings-hotkey-secondary-record"), QStringLiteral("クリックして設定"));
  // The keys stay on the record button, which is named and draws its ring.
  EXPECT_TRUE(page.has_focus("settings-hotkey-record"));
  // Starting to record is not an edit yet, so nothing may be reported for saving.
  EXPECT_TRUE(page.changes.empty());

  // The middle columns are the raw event and the last is what the callback must receive. K is the
  // 11th letter, so Ctrl+Alt+K arrives with the control character 0x0b as its text, yet "k" is
  // expected. F5 arrives with no text and is expected as a single private-use character.
  const struct {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool repeat;
    Capture expected;
  } presses[] = {
      // Shift+Tab is no Tab with Shift: it comes with no key text, so nothing is recorded.
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, QString(), false, {"", false, true, false, false}},
      {"Escape", Qt::Key_Escape, {}, QStringLiteral("\x1b"), false, {"\x1b", false, false, false, false}},
      {"Tab", Qt::Key_Tab, {}, QStringLiteral("\t"), false, {"\t", false, false, false, false}},
      {"Space", Qt::Key_Space, {}, QStringLiteral(" "), false, {" ", false, false, false, false}},
      // A modifier key alone: Qt leaves the key's own modifier out of the event's flags.
      {"Ctrl alone", Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier, QString(), false,
       {"", false, true, false, false}},
      {"Ctrl alone, repeated", Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier, QString(), true,
       {"", false, true, false, false}},
      {"Ctrl+Alt+K", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("\x0b"), false,
       {"k", true, false, true, false}},
      {"Meta+F5", Qt::Key_F5, Qt::MetaModifier, QString(), false, {"\uF708", false, false, false, true}},
      // Alt pressed with Shift held is the keymap's Meta key: Alt, not the Super key, which is.
      {"Alt after Shift", Qt::Key_Meta, Qt::ShiftModifier | Qt::MetaModifier, QString(), false,
       {"", false, true, true, false}},
      {"Super alone", Qt::Key_Super_L, {}, QString(), false, {"", false, false, false, true}},
  };
  // All presses go into the same recording session. The list is emptied before each one, so the
  // size check also catches a press that is handed over twice.
  for (const auto& p : presses) {
    SCOPED_TRACE(p.what);
    page.captures.clear();
    page.press(p.key, p.modifiers, p.text, p.repeat);
    // This has to be an ASSERT: it leaves the test when nothing was captured, where calling
    // front() on an empty vector would be undefined behaviour.
    ASSERT_EQ(page.captures.size(), 1u);
    EXPECT_EQ(page.captures.front(), p.expected);
    // Consumed: Tab and Backtab do not move the focus, Escape does not end the recording.
    EXPECT_TRUE(page.has_focus("settings-hotkey-record"));
    EXPECT_TRUE(window.settings_page().get_hotkey_recording());
  }

  // Another row does not take presses while field 1 records.
  page.captures.clear();
  // Moves the focus without a click, since a click on that button would move the recording too.
  // The key then reaches a focused row that is not the recording one.
  QMetaObject::invokeMethod(page.item("settings-hotkey-snippets-record"), "take_focus");
  page.press(Qt::Key_A, {}, QStringLiteral("a"));
  EXPECT_TRUE(page.captures.empty());

  // Clearing a recording field empties its text, reports once and keeps the recording on.
  page.click("settings-hotkey-clear");
  EXPECT_EQ(window.settings_page().get_hotkey_main_text(), "");
  // The list has not been cleared since the page was built, so a single entry also shows that none
  // of the captured presses reported an edit.
  EXPECT_EQ(page.changes, kGeneral);
  EXPECT_TRUE(window.settings_page().get_hotkey_recording());
  EXPECT_EQ(window.settings_page().get_hotkey_capture_field(), "hotkey");

  // Recording moves to another field on its record button.
  window.settings_page().set_hotkey_main_text("Alt+Q");
  // The text "Alt+Q" was set while the first row was still recording and showing its prompt. It
  // becomes visible only now that the recording has moved on.
  page.click("settings-hotkey-snippets-record");
  EXPECT_EQ(window.settings_page().get_hotkey_capture_field(), "hotkey-snippets");
  EXPECT_EQ(page.text_of("settings-hotkey-record"), QStringLiteral("Alt+Q"));
  EXPECT_EQ(page.text_of("settings-hotkey-snippets-record"), QStringLiteral("キーを入力してください..."));
  EXPECT_TRUE(page.has_focus("settings-hotkey-snippets-record"));

  // The modifiers held so far are kept for the handlers; the recording button keeps asking for a key.
  window.settings_page().set_hotkey_capture_preview("Ctrl + Shift");
  settle();
  EXPECT_EQ(page.text_of("settings-hotkey-snippets-record"), QStringLiteral("キーを入力してください..."));
  EXPECT_EQ(page.text_of("settings-hotkey-record"), QStringLiteral("Alt+Q"));
  // Ending the recording through the setter brings back the placeholder, because the snippets
  // field never received a text: the preview of held modifiers is not a hotkey.
  window.settings_page().set_hotkey_recording(false);
  settle();
  EXPECT_EQ(page.text_of("settings-hotkey-snippets-record"), QStringLiteral("クリックして設定"));
}

TEST(SettingsHotkeyRow, DoublePressChoiceWritesItsTextAndEndsAnyRecording) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  // In these boxes entry 0 is the heading, 1 the double press of Ctrl and 2 that of Shift. The
  // choice in the secondary row is stored as the history hotkey.
  page.choose("settings-hotkey-secondary-special", 2);
  EXPECT_EQ(window.settings_page().get_hotkey_history_text(), "SHIFTダブルクリック");
  EXPECT_EQ(page.text_of("settings-hotkey-secondary-record"), QStringLiteral("SHIFTダブルクリック"));
  EXPECT_EQ(page.changes, kGeneral);

  // The recording runs in one row and the choice is made in another, which shows that a choice
  // ends a recording wherever it is running.
  page.click("settings-hotkey-record");
  page.changes.clear();
  page.choose("settings-hotkey-command-palette-special", 1);
  EXPECT_EQ(window.settings_page().get_hotkey_command_palette_text(), "CTRLダブルクリック");
  EXPECT_FALSE(window.settings_page().get_hotkey_recording());
  // The capture field keeps its last name after the recording has ended, so the name alone does
  // not tell whether keys are being recorded; the recording flag does.
  EXPECT_EQ(window.settings_page().get_hotkey_capture_field(), "hotkey");
  EXPECT_EQ(page.changes, kGeneral);

  // "特殊" names the box only.
  page.changes.clear();
  // The box already stands at 0, but choose() still raises activated, so the handler does run and
  // has to ignore this entry.
  page.choose("settings-hotkey-snippets-special", 0);
  EXPECT_EQ(window.settings_page().get_hotkey_snippets_text(), "");
  EXPECT_TRUE(page.changes.empty());

  // Clearing leaves the choice shown; a new visit starts at "特殊".
  page.click("settings-hotkey-secondary-clear");
  // The hotkey text is empty by now while the box still stands at 2, so the box is no view of the
  // stored hotkey and must not be read as one.
  EXPECT_EQ(page.item("settings-hotkey-secondary-special")->property("currentIndex").toInt(), 2);
  window.set_current_page("home");
  settle();
  window.set_current_page("settings");
  settle();
  EXPECT_EQ(page.item("settings-hotkey-secondary-special")->property("currentIndex").toInt(), 0);
}

TEST(SettingsFontField, KeySequencesMoveTheHighlightOpenRestoreAndCommit) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  window.settings_page().set_font_candidates({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"});
  settle();
  QQuickItem* settings_page = page.item("settings_page");
  // Both helpers read the page anew on each call. An index of -1 means that no row is highlighted.
  auto highlight = [&] { return settings_page->property("font_candidate_index").toInt(); };
  auto open = [&] { return settings_page->property("font_candidates_open").toBool(); };
  // Key clicks are sent to the window, which passes them to the item with active focus. Taking the
  // focus does not open the list; the first Down does.
  page.item("settings-font-input")->forceActiveFocus();

  // With five candidates the rows are 0 to 4. Down opens the list on 0 and goes on to 1 and 2, Up
  // returns to 0 and stops there, and Escape closes the list and drops the highlight to -1. The
  // last Up reopens it on 4, which is where the Return below finds it.
  const struct {
    Qt::Key key;
    bool open;
    int highlight;
  } steps[] = {
      {Qt::Key_Down, true, 0}, {Qt::Key_Down, true, 1}, {Qt::Key_Down, true, 2}, {Qt::Key_Up, true, 1},
      {Qt::Key_Up, true, 0},   {Qt::Key_Up, true, 0},   {Qt::Key_Escape, false, -1},
      // Up on a closed list opens it on the last row, which Down cannot pass.
      {Qt::Key_Up, true, 4},   {Qt::Key_Down, true, 4},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.key << " to " << s.highlight);
    QTest::keyClick(&page.main.window(), s.key);
    settle();
    EXPECT_EQ(open(), s.open);
    EXPECT_EQ(highlight(), s.highlight);
  }
  // Return commits the highlighted row.
  QTest::keyClick(&page.main.window(), Qt::Key_Return);
  settle();
  EXPECT_EQ(window.settings_page().get_font_family_input(), "Epsilon");
  // Exactly one report since the page was built: opening the list, moving the highlight and
  // leaving with Escape are not edits.
  EXPECT_EQ(page.changes, kGeneral);
  EXPECT_FALSE(open());

  // Typing filters with the whole text after each key; with no match Return commits the text as typed.
  page.filters.clear();
  page.changes.clear();
  // The filter callback here only records the text and supplies no candidates, so the list is
  // emptied by hand to stand for a filter with no match.
  window.settings_page().set_font_candidates({});
  page.item("settings-font-input")->setProperty("text", QString());
  page.type("settings-font-input", QStringLiteral("Yu"));
  // The field was emptied after the filter list was cleared, and no entry for it appears here:
  // setting the text from code does not count as typing.
  EXPECT_EQ(page.filters, (std::vector<std::string>{"Y", "Yu"}));
  EXPECT_TRUE(open());
  // The list is open but has no highlighted row, and this is the case in which Return takes the
  // typed text.
  EXPECT_EQ(highlight(), -1);
  QTest::keyClick(&page.main.window(), Qt::Key_Return);
  settle();
  EXPECT_EQ(window.settings_page().get_font_family_input(), "Yu");
  EXPECT_EQ(page.changes, kGeneral);

  // Escape after typing puts the applied family back; Return on an empty field does nothing.
  page.changes.clear();
  page.type("settings-font-input", QStringLiteral("x"));
  QTest::keyClick(&page.main.window(), Qt::Key_Escape);
  settle();
  // Escape goes back to the last committed family, not to the empty text the field was given
  // before "Yu" was typed.
  EXPECT_EQ(page.text_of("settings-font-input"), QStringLiteral("Yu"));
  page.item("settings-font-input")->setProperty("text", QString());
  QTest::keyClick(&page.main.window(), Qt::Key_Return);
  settle();
  // Covers both steps since the clear: neither the restored text nor the Return on an empty field
  // may be reported.
  EXPECT_TRUE(page.changes.empty());
  EXPECT_EQ(window.settings_page().get_font_family_input(), "Yu");
}

TEST(SettingsFontField, OpenHeightFollowsTheCandidateCount) {
  RecordedPage page;
  // The open heights follow 58 + 32 for each candidate, counting at most six: 3 candidates give 58
  // + 96 = 154, and both 6 and 20 give 58 + 192 = 250. An empty list still takes 58 against 32
  // when closed.
  const struct {
    int candidates;
    double height;
  } cases[] = {{0, 58}, {1, 90}, {3, 154}, {6, 250}, {20, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.candidates);
    // Every entry has the same name, so the height has to follow the number of rows and not the
    // number of distinct names.
    page.main.facade().settings_page().set_font_candidates(std::vector<std::string>(c.candidates, "Family"));
    page.click("settings-font-open");
    settle_layout();
    EXPECT_DOUBLE_EQ(page.item("settings-font-family")->height(), c.height);
    // The same button closes the list again. Each round must end closed, or the first click of the
    // next round would close the list instead of opening it.
    page.click("settings-font-open");
    settle_layout();
    EXPECT_DOUBLE_EQ(page.item("settings-font-family")->height(), 32);
  }
}

TEST(SettingsDisplaySection, ResetThemeAndCompactModeReportOnce) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  page.click("settings-font-reset");  // already the default: still written and reported
  EXPECT_EQ(window.settings_page().get_font_family_input(), "Cascadia Mono");
  EXPECT_EQ(page.changes, kGeneral);

  page.changes.clear();
  page.choose("settings-theme-selector", 2);
  // The choice must reach both the index on the root item and the theme name in the settings, here
  // 2 and "Dark".
  EXPECT_EQ(page.main.root_property("theme_index").toInt(), 2);
  EXPECT_EQ(window.settings_page().get_theme_name(), "Dark");
  EXPECT_EQ(page.changes, kGeneral);

  page.changes.clear();
  page.click("settings-compact-mode");
  EXPECT_TRUE(window.settings_page().get_compact_mode());
  EXPECT_EQ(page.changes, kGeneral);

  EXPECT_EQ(page.text_of("settings-font-preview"), QStringLiteral("日本語 ABC abc 0123  iIl1  WMWM"));
  // The preview announces the family in effect, not the one being typed.
  auto preview_name = [&] {
    // Asks the accessibility interface for the name a screen reader would get, which can differ
    // from the sample text drawn on screen.
    return QAccessible::queryAccessibleInterface(page.item("settings-font-preview"))->text(QAccessible::Name);
  };
  EXPECT_EQ(preview_name(), QStringLiteral("フォントプレビュー: Cascadia Mono"));
  page.type("settings-font-input", QStringLiteral("Yu"));
  window.set_content_font_family("");
  settle();
  // "Yu" has been typed but not committed, and the family in effect is now empty, so the name must
  // end after the colon with nothing of the typed text in it.
  EXPECT_EQ(preview_name(), QStringLiteral("フォントプレビュー: "));
}

TEST(SettingsWidgetSection, EditsReportEachCharacterAndSwitchingOffKeepsTheValues) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  // The widget has to be on before typing, because its fields are disabled while it is off. The
  // setters must not report anything either, as the count below leaves no room for them.
  window.settings_page().set_widget_enabled(true);
  window.settings_page().set_widget_for_image(true);
  window.settings_page().set_widget_duration_text("3");
  settle();
  page.type("settings-widget-width", QStringLiteral("250"));
  EXPECT_EQ(window.settings_page().get_widget_width_text(), "250");
  // Three characters give three reports, for "2", "25" and "250"; the field does not wait for the
  // end of the input.
  EXPECT_EQ(page.changes, (std::vector<std::string>(3, "general")));

  page.changes.clear();
  // Switching off locks six controls at once but is a single edit, so it is reported once.
  page.click("settings-widget-enabled");
  EXPECT_FALSE(window.settings_page().get_widget_enabled());
  EXPECT_EQ(page.changes, kGeneral);
  for (const char* id : {"settings-widget-text", "settings-widget-image", "settings-widget-files",
                         "settings-widget-width", "settings-widget-height", "settings-widget-duration"}) {
    EXPECT_FALSE(page.item(id)->isEnabled()) << id;
  }
  EXPECT_TRUE(page.item("settings-widget-image")->property("checked").toBool());
  EXPECT_EQ(page.text_of("settings-widget-width"), QStringLiteral("250"));
  EXPECT_EQ(page.text_of("settings-widget-duration"), QStringLiteral("3"));
  EXPECT_TRUE(page.item("settings-widget-help-toggle")->isEnabled());
  // The switch itself must stay enabled, or the widget could not be turned on again from the page.
  EXPECT_TRUE(page.item("settings-widget-enabled")->isEnabled());

  page.click("settings-widget-enabled");
  EXPECT_TRUE(page.item("settings-widget-files")->isEnabled());
  // Turning the widget back on was an edit of its own, so its report is dropped before the check
  // box is tried.
  page.changes.clear();
  page.click("settings-widget-files");
  EXPECT_TRUE(window.settings_page().get_widget_for_files());
  EXPECT_EQ(page.changes, kGeneral);
}

// A switch or check box toggled through its accessible action does what a click does: it reports the edit, so
// the page saves it; a disabled one changes nothing. The toolkit's own action only flipped the drawn state.
TEST(SettingsGeneralCard, TheAccessibleActionsOfTheSwitchesAndBoxesToggleAsAClickDoes) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  window.settings_page().set_widget_enabled(true);
  settle();
  const auto checked = [&](const char* name) { return page.item(name)->property("checked").toBool(); };
  struct Case {
    const char* name;
    QString action;
  };
  // The widget switch has to come last: it starts on, and toggling it turns the widget off, which
  // would lock the text box before its turn.
  for (const Case& toggled : {Case{"settings-compact-mode", QAccessibleActionInterface::toggleAction()},
                              Case{"settings-widget-text", QAccessibleActionInterface::pressAction()},
                              Case{"settings-widget-enabled", QAccessibleActionInterface::toggleAction()}}) {
    SCOPED_TRACE(toggled.name);
    page.changes.clear();
    // Comparing with the state read beforehand works for either starting position; the compact
    // switch and the text box start off, the widget switch starts on.
    const bool before = checked(toggled.name);
    page.accessible_action(toggled.name, toggled.action);
    EXPECT_NE(checked(toggled.name), before);
    EXPECT_EQ(page.changes, kGeneral);
  }
  EXPECT_TRUE(window.settings_page().get_compact_mode());
  EXPECT_TRUE(window.settings_page().get_widget_for_text());
  EXPECT_FALSE(window.settings_page().get_widget_enabled());

  // The widget is off now, so its kind boxes are locked.
  page.changes.clear();
  for (const QString& action : {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
    page.accessible_action("settings-widget-image", action);
  }
  EXPECT_FALSE(checked("settings-widget-image"));
  EXPECT_FALSE(window.settings_page().get_widget_for_image());
  // This is the check that settles it: two toggles in a row would cancel out and leave the box
  // unchecked, but they would have left reports behind.
  EXPECT_TRUE(page.changes.empty());
}

TEST(SettingsWidgetSection, AutoPasteShowsOnlyAnExactOnAndWritesOnOrOff) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  // The comparison is case-sensitive: "on", an empty mode and "Off" are all drawn as off, and a
  // click then writes "On". Only an exact "On" is drawn as on and toggles to "Off".
  const struct {
    const char* mode;
    bool checked;
    const char* after_toggle;
  } cases[] = {{"On", true, "Off"}, {"on", false, "On"}, {"", false, "On"}, {"Off", false, "On"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    window.settings_page().set_auto_paste_mode(c.mode);
    settle();
    EXPECT_EQ(page.item("settings-edit-auto-paste")->property("checked").toBool(), c.checked);
    page.changes.clear();
    page.click("settings-edit-auto-paste");
    EXPECT_EQ(window.settings_page().get_auto_paste_mode(), c.after_toggle);
    EXPECT_EQ(page.changes, kGeneral);
    // The logic's later write still reaches the switch after the user's toggle.
    window.settings_page().set_auto_paste_mode("Off");
    settle();
    EXPECT_FALSE(page.item("settings-edit-auto-paste")->property("checked").toBool());
    // Both values are written because one of them always matches what the click has just stored.
    // After "On" was toggled to "Off", for example, only this second write shows that the switch
    // still follows the setting.
    window.settings_page().set_auto_paste_mode("On");
    settle();
    EXPECT_TRUE(page.item("settings-edit-auto-paste")->property("checked").toBool());
  }
}

TEST(SettingsDataCard, FieldsAndTheStartSwitchMirrorTheWindowAndReportEachEdit) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  page.type("settings-value-input", QStringLiteral("5000"));
  EXPECT_EQ(window.settings_page().get_max_history_text(), "5000");
  // One report for each of the four digits typed. The result "5000" also shows that the field
  // started empty, since typing does not clear it.
  EXPECT_EQ(page.changes, (std::vector<std::string>(4, "general")));

  page.changes.clear();
  // A value written by the program must show up in the field without being reported, otherwise
  // filling the page would look like an edit by the user.
  window.settings_page().set_temp_directory_text("/tmp/clips");
  settle();
  EXPECT_EQ(page.text_of("settings-storage-path"), QStringLiteral("/tmp/clips"));
  EXPECT_TRUE(page.changes.empty());

  page.click("settings-auto-start");
  EXPECT_TRUE(window.settings_page().get_auto_start_enabled());
  EXPECT_EQ(page.changes, kGeneral);
  page.changes.clear();
  // The setter is used after a click on purpose: the user's own toggle must not cut the switch off
  // from later writes by the program.
  window.settings_page().set_auto_start_enabled(false);
  settle();
  EXPECT_FALSE(page.item("settings-auto-start")->property("checked").toBool());
  EXPECT_TRUE(page.changes.empty());

  window.settings_page().set_settings_file_path_text("/home/user/.config/rararodar/settings.json");
  settle();
  EXPECT_EQ(page.text_of("settings-file-path"), QStringLiteral("/home/user/.config/rararodar/settings.json"));
}

TEST(SettingsInfoCard, UpdateShowsItsPageBeforeTheCheckAboutAndLicencesDoOneThingEach) {
  RecordedPage page;
  MainWindow& window = page.main.facade();
  std::vector<std::string> checks_seen_on_page;
  int licence_requests = 0;
  // Stores the page shown at the moment of the request, which makes the order testable: had the
  // check been raised before the page change, the entry would read "settings".
  window.update_page().on_check_for_updates_requested([&] { checks_seen_on_page.push_back(window.get_current_page()); });
  window.on_show_license_requested([&] { ++licence_requests; });

  page.click("settings-licenses");
  EXPECT_EQ(licence_requests, 1);
  EXPECT_EQ(window.get_current_page(), "settings");

  page.click("settings-open-update");
  EXPECT_EQ(checks_seen_on_page, (std::vector<std::string>{"update"}));

  // The update button has left the settings page, so the test returns to it before clicking the
  // next button there.
  window.set_current_page("settings");
  settle();
  page.click("settings-open-about");
  EXPECT_EQ(window.get_current_page(), "about");
  // The count is still one, so opening the about page starts no update check, and the line below
  // shows that it asks for no licences either.
  EXPECT_EQ(checks_seen_on_page.size(), 1u);
  EXPECT_EQ(licence_requests, 1);
}

TEST(SettingsGeneralCard, AModalDialogLocksEveryControlButTheHelpToggles) {
  RecordedPage page;
  // The widget must be on first: its fields are disabled while it is off, and the loop below could
  // then pass without the dialog locking anything.
  page.main.facade().settings_page().set_widget_enabled(true);
  page.main.facade().set_license_dialog_visible(true);
  settle();
  for (const char* id :
       {"settings-font-reset", "settings-theme-selector", "settings-compact-mode", "settings-widget-enabled",
        "settings-widget-text", "settings-widget-width", "settings-widget-duration", "settings-edit-auto-paste",
        "settings-hotkey-record", "settings-hotkey-special", "settings-hotkey-clear",
        "settings-hotkey-command-palette-record", "settings-auto-start", "settings-value-input",
        "settings-storage-path", "settings-memory-limit", "settings-open-update", "settings-open-about",
        "settings-licenses"}) {
    EXPECT_FALSE(page.item(id)->isEnabled()) << id;
  }
  // The help toggles stay usable while the dialog is open, so they must not be tied to the same
  // lock as the controls around them.
  EXPECT_TRUE(page.item("settings-font-help-toggle")->isEnabled());
  EXPECT_TRUE(page.item("settings-widget-help-toggle")->isEnabled());
}

TEST(AboutPage, TheNoticesAreTheDialogsAloneAndShownRendered) {
  test::OffscreenMainWindow main;
  MainWindow& window = main.facade();
  window.set_version_text("1.4.0");
  window.set_current_page("about");
  settle();
  EXPECT_EQ(main.item("about-version")->property("text").toString(), QStringLiteral("1.4.0"));

  // The notices are the program's own Markdown: shown rendered, with no table pipes or heading marks, once,
  // in the dialog; the page behind draws no second copy.
  window.set_license_text("# Libraries\n\n| Library | Licence |\n|---|---|\n| Qt | LGPL-3.0 |\n");
  window.set_license_dialog_visible(true);
  settle();
  // The item is looked up only after the dialog is shown, and the null check must stop the test
  // before anything is invoked on it.
  QQuickItem* body = main.item("license-text");
  ASSERT_NE(body, nullptr);
  QString shown;
  // getText over the full length returns the text without formatting, so a table pipe or a heading
  // mark in it would mean that the Markdown was shown as source.
  ASSERT_TRUE(QMetaObject::invokeMethod(body, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                                        Q_ARG(int, body->property("length").toInt())));
  EXPECT_TRUE(shown.contains(QStringLiteral("Libraries")));
  EXPECT_TRUE(shown.contains(QStringLiteral("LGPL-3.0")));
  EXPECT_FALSE(shown.contains(QLatin1Char('|'))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QLatin1Char('#'))) << shown.toStdString();
  int copies = 0;
  // Walks all descendants of the window. The class is tested by name first, so getText is invoked
  // only on text edits; the items without such a method are skipped by the short circuit.
  for (QQuickItem* item : main.window().findChildren<QQuickItem*>()) {
    QString text;
    if (item->inherits("QQuickTextEdit") &&
        QMetaObject::invokeMethod(item, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0),
                                  Q_ARG(int, item->property("length").toInt())) &&
        text.contains(QStringLiteral("LGPL-3.0"))) {
      ++copies;
    }
  }
  EXPECT_EQ(copies, 1);
  // The dialog is closed before the page behind it is clicked, so that the button below can take
  // the click.
  window.set_license_dialog_visible(false);
  settle();

  // The page's own button asks for the notices once.
  int requests = 0;
  window.on_show_license_requested([&] { ++requests; });
  QQuickItem* button = main.item("about-licenses");
  // The click position is given in window coordinates, so the middle of the button is mapped from
  // its own coordinates to the scene first.
  QTest::mouseClick(&main.window(), Qt::LeftButton, {},
                    button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
  settle();
  EXPECT_EQ(requests, 1);
}

TEST(LicenseDialog, ShowsTheNoticesAndClosesOnItsButtonOrEscape) {
  test::OffscreenMainWindow main;
  MainWindow& window = main.facade();
  main.window().requestActivate();
  // Key clicks need an active window with a focused item, and the second round depends on Escape,
  // so the test stops here when the window does not become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  // The first round closes with the button, the second with Escape. Running both on one window
  // also shows that the dialog can be opened again after it was closed.
  for (bool by_escape : {false, true}) {
    SCOPED_TRACE(by_escape);
    window.set_license_text("Library A: MIT");
    window.set_license_dialog_visible(true);
    settle();
    ASSERT_NE(main.item("license-text"), nullptr);
    QString shown;  // what the rendered notices read as
    ASSERT_TRUE(QMetaObject::invokeMethod(main.item("license-text"), "getText", Q_RETURN_ARG(QString, shown),
                                          Q_ARG(int, 0), Q_ARG(int, main.item("license-text")->property("length").toInt())));
    // Plain text with no Markdown marks must come through the rendering unchanged, with nothing
    // added at either end.
    EXPECT_EQ(shown, QStringLiteral("Library A: MIT"));
    if (by_escape) {
      QTest::keyClick(&main.window(), Qt::Key_Escape);
    } else {
      QQuickItem* close = main.item("license-close");
      QTest::mouseClick(&main.window(), Qt::LeftButton, {},
                        close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    }
    settle();
    EXPECT_FALSE(window.get_license_dialog_visible());
    // The lookup must find nothing once the dialog is closed, so a pointer to one of its items
    // must not be kept from one round to the next.
    EXPECT_EQ(main.item("license_dialog"), nullptr);
  }
}

TEST(UpdatePage, ButtonsFollowTheUpdateStateAndRaiseTheirCallbacks) {
  test::OffscreenMainWindow main;
  MainWindow& window = main.facade();
  std::vector<std::string> raised;
  window.update_page().on_check_for_updates_requested([&] { raised.push_back("check"); });
  window.update_page().on_install_update_requested([&] { raised.push_back("install"); });
  window.update_page().on_cancel_update_download_requested([&] { raised.push_back("cancel"); });
  window.set_current_page("update");
  settle();
  // The first two columns are set on the window and the rest is what must be enabled. Idle allows
  // only a check, a running check only the cancel button, and a ready update a new check as well
  // as the install.
  const struct {
    bool running, ready;
    bool check, install, cancel;
  } states[] = {{false, false, true, false, false}, {true, false, false, false, true}, {false, true, true, true, false}};
  // The last state, with an update ready, stays in place after the loop. The clicks below need it,
  // because it is the only one here with both check and install enabled.
  for (const auto& state : states) {
    window.update_page().set_update_check_running(state.running);
    window.update_page().set_update_install_ready(state.ready);
    settle();
    EXPECT_EQ(main.item("update-check")->isEnabled(), state.check);
    EXPECT_EQ(main.item("update-install")->isEnabled(), state.install);
    EXPECT_EQ(main.item("update-cancel")->isEnabled(), state.cancel);
  }
  for (const char* id : {"update-check", "update-install"}) {
    QQuickItem* button = main.item(id);
    QTest::mouseClick(&main.window(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    settle();
  }
  // The callbacks only record, so the first click changes no state and the install button is still
  // enabled for the second. The list checks the order, that each click counts once, and that no
  // cancel was raised.
  EXPECT_EQ(raised, (std::vector<std::string>{"check", "install"}));
}

}  // namespace
}  // namespace rararodar
