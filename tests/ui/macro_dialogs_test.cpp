// The macro editor, its host API reference and the first-run approval dialog, driven offscreen through
// the main window's properties and real key and mouse events.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/macro_editor/macro_approval_prompt.h"
#include "offscreen_window.h"
#include "ui/accessible_announcer.h"

namespace rararodar {
namespace {

using test::settle;

// Fixture of the editor tests: an offscreen main window whose check, save and generate callbacks
// append a string to `calls`. Tests write the page's properties through the facade, send real
// events with click and key, then compare `calls` or read item properties back. The 1000 by 760
// size is what the layout expectations further down are worked out from.
struct Editor {
  explicit Editor(SystemColorScheme scheme = SystemColorScheme::light) : main(scheme, 1000, 760) {
    MainWindow& window = main.facade();
    // Handing each text back unchanged lets the tests compare what is shown with the literals in
    // this file.
    window.on_localize_text([](const std::string& text) { return text; });
    MacroEditorPage page = window.macro_editor_page();
    // The callbacks capture `this`, so an Editor has to stay where it was built while its window
    // can still deliver events.
    page.on_check_macro_input_requested([this](const std::string& id, const std::string& name,
                                               const std::string& description, const std::string& script,
                                               const std::string& kinds) {
      calls.push_back("check(" + id + "|" + name + "|" + description + "|" + script + "|" + kinds + ")");
    });
    // The description is left unnamed and does not reach the record, so a save string has one
    // field less than a check string for the same form.
    page.on_save_macro_requested([this](const std::string& id, const std::string& name, const std::string&,
                                        const std::string& script, const std::string& kinds, bool enabled,
                                        bool confirmed) {
      calls.push_back("save(" + id + "|" + name + "|" + script + "|" + kinds + "|" + (enabled ? "on" : "off") + "|" +
                      (confirmed ? "confirmed" : "unconfirmed") + ")");
    });
    page.on_generate_macro_with_ai_requested(
        [this](const std::string& instruction) { calls.push_back("generate(" + instruction + ")"); });
    // Items get active focus only in an active window, so the key and focus tests depend on this
    // wait.
    main.window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  }

  // What the settings page's add button writes.
  void open_new() {
    // Closing the editor resets nothing of the form, so every field is written here, or a second
    // opening would start with the values of the first. The visible flag comes last, so the editor
    // opens over values that are already in place.
    MacroEditorPage page = main.facade().macro_editor_page();
    page.set_macro_editor_name("");
    page.set_macro_editor_description("");
    page.set_macro_editor_script("");
    page.set_macro_editor_accepts_text(true);
    page.set_macro_editor_accepts_html(false);
    page.set_macro_editor_accepts_image(false);
    page.set_macro_editor_accepts_files(false);
    page.set_macro_input_check_detail("Low");
    page.set_macro_editor_enabled(true);
    page.set_macro_review_confirmed(false);
    page.set_macro_input_check_current(false);
    page.set_macro_input_check_status("入力チェックを実行してください。");
    page.set_macro_form_error("");
    page.set_macro_editor_visible(true);
    test::settle_windows();
  }
  // What a successful check writes.
  void pass_check() {
    // No check runs here: only its result is written. The confirmation is cleared before the
    // result becomes current, so a tick given for an earlier result cannot count for this one.
    // Once the result is current, the confirmation box is enabled and can be clicked.
    MacroEditorPage page = main.facade().macro_editor_page();
    page.set_macro_input_check_detail("Medium");
    page.set_macro_input_check_status("入力チェック成功 · リスク Medium · capability: ClipboardRead");
    page.set_macro_review_confirmed(false);
    page.set_macro_input_check_current(true);
    settle();
  }

  // Gives null when no item has the name, which some tests expect on purpose. The two helpers
  // below use the result at once, so call them only for items that exist.
  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  QString text_of(const char* name) { return item(name)->property("text").toString(); }
  bool enabled(const char* name) { return item(name)->isEnabled(); }
  // Scrolls the editor's form so that the element is in view, as a user would.
  void reveal(QQuickItem* target) {
    // Items outside the form, such as those of the approval dialog, are not inside this scroll
    // view and are left where they are.
    QQuickItem* scroll = item("macro-editor-scroll");
    if (scroll == nullptr || !scroll->isAncestorOf(target)) return;
    // The scroll view's content item is the flickable, and the flickable's own content item is
    // what moves. A position measured in the latter does not depend on how far the form is
    // scrolled already.
    auto* flick = scroll->property("contentItem").value<QQuickItem*>();
    auto* content = flick->property("contentItem").value<QQuickItem*>();
    const double top = content->mapFromItem(target, QPointF(0, 0)).y();
    // Leaves 100 above the target and stops at the top of the form: a target at 350 gives 250, one
    // at 60 gives 0.
    flick->setProperty("contentY", std::max(0.0, top - 100));
    render();
  }
  // Lets the layouts run, which they do before a frame.
  void render() {
    // The first settle delivers pending property changes, the grab forces a frame and with it the
    // layouts, and the second settle handles what the layouts set off.
    settle();
    (void)main.window().grabWindow();
    settle();
  }
  void click(const char* name) {
    // A failed assertion leaves this helper only; the calling test goes on and has to check the
    // effect of the click itself.
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name;
    reveal(target);
    // Worked out after reveal, since scrolling moves the target. The event goes to the window at
    // this point and not to the item, so whatever lies on top receives it; the tests of covered
    // controls rely on that.
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(&main.window(), Qt::LeftButton, {}, centre);
    settle();
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&main.window(), key, modifiers);
    settle();
  }
  void focus(const char* name) {
    // Calls the QML method `take_focus` by name, so it works for items that have one; the tests
    // focus the text fields with forceActiveFocus instead.
    QMetaObject::invokeMethod(item(name), "take_focus");
    settle();
  }
  bool has_focus(const char* name) { return item(name)->property("focused").toBool(); }
  // The dialogs move the focus from one-shot timers: waits for them.
  bool focus_arrives(const char* name) {
    // Returns as soon as the focus is there; the 15 seconds are only the limit after which it
    // counts as missing.
    return QTest::qWaitFor([&] { return has_focus(name); }, 15000);
  }
  bool host_api_open() { return main.root_property("host_api_dialog_visible").toBool(); }

  test::OffscreenMainWindow main;
  std::vector<std::string> calls;
};

TEST(MacroEditor, OpensOnAnEmptyMacroWithTheNameFocused) {
  Editor editor;
  editor.open_new();
  EXPECT_EQ(editor.text_of("macro-name"), "");
  EXPECT_TRUE(editor.item("macro-input-text")->property("checked").toBool());
  EXPECT_FALSE(editor.item("macro-input-html")->property("checked").toBool());
  EXPECT_TRUE(editor.item("macro-enabled")->property("checked").toBool());
  // The check is not current and the status is a request rather than the failure text, so the
  // field reads as not run.
  EXPECT_EQ(editor.text_of("macro-validation-status"), QString::fromUtf8("未実行"));
  EXPECT_EQ(editor.text_of("macro-risk"), "Low");
  EXPECT_EQ(editor.text_of("macro-review-summary"), QString::fromUtf8("入力チェックを実行してください。"));
  EXPECT_FALSE(editor.enabled("macro-review-confirm"));
  EXPECT_EQ(editor.item("macro-form-error"), nullptr) << "no error line while the error is empty";
  // The opening focus is awaited, not read at once, because it can arrive after the settle in
  // open_new.
  EXPECT_TRUE(QTest::qWaitFor([&] { return editor.item("macro-name")->hasActiveFocus(); }, 15000));
  // The card follows the window: 900 wide from a 932-wide window on, 8 from the top and bottom.
  QQuickItem* card = editor.item("macro-editor");
  EXPECT_EQ(card->width(), 900);
  EXPECT_EQ(card->height(), 760 - 16);
  EXPECT_EQ(card->y(), 8);
}

TEST(MacroEditor, StatusFieldFollowsTheCheckState) {
  struct Case {
    bool current;
    const char* status;
    const char* shown;
  };
  // The current flag decides first and gives OK. Without it, only the exact failure text gives the
  // needs-fixing word, and everything else, the empty status included, counts as not run.
  const Case cases[] = {
      {true, "入力チェック成功 · リスク Low · capability: ClipboardRead", "OK"},
      {false, "入力チェック失敗", "要修正"},
      {false, "前回の入力チェック失敗です", "未実行"},  // containing the text is not the failed state
      {false, "", "未実行"},
  };
  Editor editor;
  editor.open_new();
  // The summary is the editor's one live text: each new result announces itself.
  int announcements = 0;
  QObject* summary = editor.item("macro-review-summary");
  // Fetches the instance that belongs to this engine, which is the one its QML talks to; a
  // separately built announcer would not see these announcements.
  auto* announcer = editor.main.engine->singletonInstance<AccessibleAnnouncer*>(
      qmlTypeId("Rararodar.Ui", 1, 0, "AccessibleAnnouncer"));
  ASSERT_NE(announcer, nullptr);
  // Connected after open_new, so the text set on opening is not counted. The comparison with the
  // summary leaves out announcements from other elements, and using the summary as context ends
  // the connection when that item goes.
  QObject::connect(announcer, &AccessibleAnnouncer::announced, summary,
                   [&announcements, summary](QObject* element) { announcements += element == summary ? 1 : 0; });
  for (const Case& c : cases) {
    // Both properties are written before events run, so the status field is read once the pair is
    // complete.
    editor.main.facade().macro_editor_page().set_macro_input_check_status(c.status);
    editor.main.facade().macro_editor_page().set_macro_input_check_current(c.current);
    settle();
    EXPECT_EQ(editor.text_of("macro-validation-status"), QString::fromUtf8(c.shown)) << c.status;
    EXPECT_EQ(editor.text_of("macro-review-summary"), QString::fromUtf8(c.status));
    EXPECT_EQ(editor.enabled("macro-review-confirm"), c.current);
  }
  // Each of the four statuses differs from the one before it, and the first differs from the text
  // open_new set, so each case adds one announcement. The empty text counts too.
  EXPECT_EQ(announcements, 4);
}

TEST(MacroEditor, EditsInvalidateTheCheckButTheSwitchDoesNot) {
  Editor editor;
  editor.open_new();
  MacroEditorPage page = editor.main.facade().macro_editor_page();
  // The confirmation box takes a click only while a check is current, so the check has to pass
  // first.
  editor.pass_check();
  editor.click("macro-review-confirm");
  // An assertion, because the expectations about keeping and clearing the tick mean nothing unless
  // it was set.
  ASSERT_TRUE(page.get_macro_review_confirmed());

  editor.click("macro-enabled");
  EXPECT_FALSE(page.get_macro_editor_enabled());
  EXPECT_TRUE(page.get_macro_review_confirmed()) << "the switch changes nothing the check showed";
  EXPECT_EQ(editor.text_of("macro-validation-status"), "OK");

  // The accepted input kinds are part of what a check is given, so changing one drops both the
  // current result and the tick.
  editor.click("macro-input-html");
  EXPECT_TRUE(page.get_macro_editor_accepts_html());
  EXPECT_FALSE(page.get_macro_review_confirmed());
  EXPECT_FALSE(page.get_macro_input_check_current());
  EXPECT_FALSE(editor.enabled("macro-review-confirm"));
  EXPECT_EQ(editor.text_of("macro-validation-status"), QString::fromUtf8("未実行"));
  EXPECT_EQ(editor.text_of("macro-review-summary"),
            QString::fromUtf8("入力チェック成功 · リスク Medium · capability: ClipboardRead"))
      << "the summary keeps the last result until the next check";
  // The box the user ticked shows the cleared confirmation, also once the next check has passed.
  EXPECT_FALSE(editor.item("macro-review-confirm")->property("checked").toBool());
  // pass_check writes the confirmation as false as well, so the box has to stay empty here even
  // though it was ticked by hand before. A box that kept its own state after a click would show a
  // tick the page does not have.
  editor.pass_check();
  EXPECT_FALSE(editor.item("macro-review-confirm")->property("checked").toBool());
  editor.click("macro-review-confirm");
  EXPECT_TRUE(page.get_macro_review_confirmed()) << "the box is ticked again by a click";

  // The box click above did not outdate the result, but each edit below does, so the check is
  // passed again before each one. Otherwise the second edit would find the flag already false and
  // prove nothing.
  editor.pass_check();
  editor.item("macro-script")->forceActiveFocus();
  test::type_text(editor.main.window(), QStringLiteral("x"));
  settle();
  EXPECT_EQ(page.get_macro_editor_script(), "x");
  EXPECT_FALSE(page.get_macro_input_check_current());

  editor.pass_check();
  editor.item("macro-name")->forceActiveFocus();
  test::type_text(editor.main.window(), QStringLiteral("N"));
  EXPECT_EQ(page.get_macro_editor_name(), "N");
  EXPECT_FALSE(page.get_macro_input_check_current());
}

TEST(MacroEditor, ButtonsPassTheFormAsItStands) {
  struct Case {
    bool text, html, image, files;
    const char* kinds;
  };
  // The kinds are joined in a fixed order with a comma after each one, the last included: html and
  // files give "Html,FilePaths,". No kind at all gives an empty string, and the buttons still pass
  // it on.
  const Case cases[] = {{true, false, false, false, "Text,"},
                        {false, true, false, true, "Html,FilePaths,"},
                        {true, true, true, true, "Text,Html,Image,FilePaths,"},
                        {false, false, false, false, ""}};
  Editor editor;
  editor.open_new();
  MacroEditorPage page = editor.main.facade().macro_editor_page();
  // The blanks around the name and the instruction show that the page hands texts over untrimmed.
  page.set_macro_editor_name(" Upper ");
  page.set_macro_editor_script("return input.toUpperCase()");
  page.set_macro_ai_instruction("  make it loud ");
  for (const Case& c : cases) {
    page.set_macro_editor_accepts_text(c.text);
    page.set_macro_editor_accepts_html(c.html);
    page.set_macro_editor_accepts_image(c.image);
    page.set_macro_editor_accepts_files(c.files);
    settle();
    // Cleared in each round, so that the save record is at index 0 and the check record at index
    // 1, in the order of the clicks.
    editor.calls.clear();
    // No check has passed at this point, yet the click reaches the handler: the form reports
    // "unconfirmed" and leaves the decision to whoever handles the save.
    editor.click("macro-save");
    editor.click("macro-review");
    ASSERT_EQ(editor.calls.size(), 2u);
    EXPECT_EQ(editor.calls[0], std::string("save(| Upper |return input.toUpperCase()|") + c.kinds + "|on|unconfirmed)");
    // The two bars after the name enclose the empty description, which the check is given and the
    // save record leaves out.
    EXPECT_EQ(editor.calls[1], std::string("check(| Upper ||return input.toUpperCase()|") + c.kinds + ")");
  }
  editor.calls.clear();
  editor.click("macro-ai-generate");
  EXPECT_EQ(editor.calls, std::vector<std::string>{"generate(  make it loud )"});
}

// A control half under the form's lower edge takes a click on the part that shows: nothing unseen lies
// over the edge of the form.
TEST(MacroEditor, ABoxAtTheFormsLowerEdgeTakesAClickOnItsVisiblePart) {
  Editor editor;
  editor.open_new();
  // Without a current check the box is disabled, and a click on it would change nothing wherever
  // it landed.
  editor.pass_check();
  QQuickItem* scroll = editor.item("macro-editor-scroll");
  QQuickItem* confirm = editor.item("macro-review-confirm");
  auto* flick = scroll->property("contentItem").value<QQuickItem*>();
  auto* content = flick->property("contentItem").value<QQuickItem*>();
  // The box's lower half under the edge, its upper half in view.
  const double box_top = content->mapFromItem(confirm, QPointF(0, 0)).y();
  // Puts the middle of the box on the lower edge of the view. With a box top of 600, a height of
  // 30 and a view 400 tall, contentY becomes 215, and the box starts at 385, 15 above the edge.
  flick->setProperty("contentY", box_top + confirm->height() / 2 - flick->height());
  editor.render();
  // The edge and the box are mapped to scene coordinates, because the click below is given in
  // those of the window.
  const double edge = scroll->mapToScene(QPointF(0, scroll->height())).y();
  const QPointF label = confirm->mapToScene(QPointF(confirm->width() / 2, 0));
  // Guards the setup: more than 4 of the box must show above the edge and some of it must lie
  // below. Otherwise the click 3 above the edge could miss the box, or hit one that is fully in
  // view.
  ASSERT_LT(label.y(), edge - 4);
  ASSERT_GT(label.y() + confirm->height(), edge);
  QTest::mouseClick(&editor.main.window(), Qt::LeftButton, {}, QPoint(int(label.x()), int(edge) - 3));
  settle();
  EXPECT_TRUE(editor.main.facade().macro_editor_page().get_macro_review_confirmed());
}
TEST(MacroEditor, FormErrorLineComesAndGoesWithItsText) {
  Editor editor;
  editor.open_new();
  MacroEditorPage page = editor.main.facade().macro_editor_page();
  // Only an empty text removes the line; blanks are not trimmed away before that test.
  page.set_macro_form_error(" ");
  settle();
  QQuickItem* line = editor.item("macro-form-error");
  ASSERT_NE(line, nullptr) << "a text of blanks still takes the slot";
  page.set_macro_form_error("保存できません。入力チェックの確認、形式、または外部変更を確認してください。");
  // Wrapping and the position below the box come from the layout, so a frame is needed before they
  // are measured.
  editor.render();
  EXPECT_EQ(line->property("color").value<QColor>(), QColor(0xC4, 0x2B, 0x1C));
  EXPECT_EQ(line->property("wrapMode").toInt(), 4) << "a long message wraps (Text.Wrap)";
  const QQuickItem* confirm = editor.item("macro-review-confirm");
  // The line starts at least 11 below the lower edge of the confirmation box, so the two do not
  // touch or overlap.
  EXPECT_GE(line->mapToScene({0, 0}).y(), confirm->mapToScene({0, confirm->height()}).y() + 11);
  // Emptying the text removes the item itself, so `line` must not be used after this.
  page.set_macro_form_error("");
  settle();
  EXPECT_EQ(editor.item("macro-form-error"), nullptr);
}

TEST(MacroEditor, KeyboardClosesAndKeepsTabInsideTheCard) {
  Editor editor;
  editor.open_new();
  // Cancel is the last stop of the card and the header's close button the first, so Tab from here
  // has to wrap round, and Shift+Tab has to lead back.
  editor.focus("macro-cancel");
  editor.key(Qt::Key_Tab);
  EXPECT_TRUE(editor.has_focus("macro-editor-close"));
  editor.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(editor.has_focus("macro-cancel"));

  editor.item("macro-name")->forceActiveFocus();
  editor.key(Qt::Key_Return);
  EXPECT_TRUE(editor.main.facade().macro_editor_page().get_macro_editor_visible()) << "Enter neither saves nor closes";
  EXPECT_TRUE(editor.calls.empty());

  // Nothing was edited, so Escape closes the editor without asking about unsaved changes.
  editor.key(Qt::Key_Escape);
  EXPECT_FALSE(editor.main.facade().macro_editor_page().get_macro_editor_visible());
}

TEST(MacroEditor, ClosingWithUnsavedEditsAsksFirst) {
  Editor editor;
  editor.open_new();
  MacroEditorPage page = editor.main.facade().macro_editor_page();
  page.set_macro_form_error("AIからマクロ案を生成しました。保存前に入力チェックしてください。");
  editor.item("macro-name")->forceActiveFocus();
  // Typed with key events, as a user would edit, so that the editor has a change to lose.
  test::type_text(editor.main.window(), QStringLiteral("A"));
  settle();

  editor.click("macro-cancel");
  EXPECT_TRUE(page.get_macro_editor_visible());
  // An assertion, because the Escape that follows is meant for this question; without it the key
  // would go to the editor.
  ASSERT_TRUE(editor.item("macro_editor_discard_layer")->isVisible());
  editor.key(Qt::Key_Escape);
  // The layer remains as an invisible item, so its visibility is tested here, not its presence.
  EXPECT_FALSE(editor.item("macro_editor_discard_layer")->isVisible()) << "Esc keeps editing";
  EXPECT_TRUE(page.get_macro_editor_visible());

  // Going back to editing settles nothing for later: the next cancel asks again.
  editor.click("macro-cancel");
  editor.click("macro-editor-discard-confirm");
  EXPECT_FALSE(page.get_macro_editor_visible());
  EXPECT_EQ(page.get_macro_form_error(), "") << "cancel clears the error once the changes are discarded";
  EXPECT_EQ(page.get_macro_editor_name(), "A") << "nothing of the form is reset; the next opener does it";

  // Untouched, the editor closes at once.
  editor.open_new();
  // open_new has emptied the name again, and the reopened editor counts as unedited although the
  // form held "A" before.
  editor.click("macro-editor-close");
  EXPECT_FALSE(page.get_macro_editor_visible());
}

TEST(MacroEditor, ReadOnlyFieldsAndTheDisabledEditorRefuseSetValue) {
  Editor editor;
  editor.open_new();
  MacroEditorPage page = editor.main.facade().macro_editor_page();
  // What the accessibility bridge does for set value: it writes the field's text.
  editor.item("macro-risk")->setProperty("text", QStringLiteral("None"));
  editor.item("macro-validation-status")->setProperty("text", QStringLiteral("OK"));
  settle();
  // The written text is gone again: these two fields show what the page holds and take nothing
  // from outside.
  EXPECT_EQ(editor.text_of("macro-risk"), "Low");
  EXPECT_EQ(editor.text_of("macro-validation-status"), QString::fromUtf8("未実行"));

  editor.item("macro-name")->setProperty("text", QStringLiteral("by assistive technology"));
  settle();
  EXPECT_EQ(page.get_macro_editor_name(), "by assistive technology") << "an enabled field takes the value";

  // The open reference disables the editor beneath it, which is the state the next writes have to
  // meet.
  editor.click("macro-host-api-help");
  ASSERT_TRUE(editor.host_api_open());
  editor.item("macro-name")->setProperty("text", QStringLiteral("while covered"));
  editor.item("macro-script")->setProperty("text", QStringLiteral("while covered"));
  settle();
  EXPECT_EQ(page.get_macro_editor_name(), "by assistive technology");
  // The field is checked along with the page, since a refused value must not stay on display while
  // the page holds another.
  EXPECT_EQ(editor.text_of("macro-name"), "by assistive technology");
  EXPECT_EQ(page.get_macro_editor_script(), "");
}

TEST(HostApiReference, CoversTheEditorUntilClosedAndGivesTheFocusBack) {
  Editor editor;
  editor.open_new();
  MacroEditorPage page = editor.main.facade().macro_editor_page();
  // All four ways of closing run on one editor, so each round after the first also shows that the
  // reference opens again properly.
  for (const char* close_by : {"macro-host-api-close", "macro-host-api-header-close", "escape", "backdrop"}) {
    SCOPED_TRACE(close_by);
    editor.click("macro-host-api-help");
    test::settle_windows();
    ASSERT_TRUE(editor.host_api_open());
    ASSERT_NE(editor.item("macro-host-api-dialog"), nullptr);
    EXPECT_TRUE(editor.focus_arrives("macro-host-api-close")) << "the footer button takes the focus";
    for (const char* control : {"macro-save", "macro-cancel", "macro-editor-close", "macro-ai-generate", "macro-name",
                                "macro-input-text", "macro-review-confirm", "macro-host-api-help"})
      EXPECT_FALSE(editor.enabled(control)) << control;
    // The click goes to the place where the save button lies, so it lands on whatever covers the
    // editor there.
    editor.click("macro-save");
    EXPECT_TRUE(editor.calls.empty()) << "nothing in the covered editor reacts";

    if (std::string(close_by) == "escape") {
      editor.key(Qt::Key_Escape);
    } else if (std::string(close_by) == "backdrop") {
      editor.click("macro-host-api-dialog");  // inside the card: stays open
      ASSERT_TRUE(editor.host_api_open());
      // The card is 960 wide in a 1000-wide window and starts at x 20, so x 12 at mid-height is on
      // the backdrop beside it.
      QTest::mouseClick(&editor.main.window(), Qt::LeftButton, {}, QPoint(12, 400));
      settle();
    } else {
      editor.click(close_by);
    }
    EXPECT_FALSE(editor.host_api_open());
    EXPECT_TRUE(page.get_macro_editor_visible()) << "closing the reference leaves the editor open";
    EXPECT_TRUE(editor.focus_arrives("macro-host-api-help"));
    // The closing frame can hand the focus back before the editor's own return has run and cleared its request.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !editor.main.root_property("host_api_button_focus_request").toBool(); }, 15000));
    EXPECT_TRUE(editor.enabled("macro-save"));
  }
}

TEST(HostApiReference, TabAlternatesBetweenTheCloseButtonsAndTheCardFollowsTheWindow) {
  Editor editor;
  editor.open_new();
  editor.click("macro-host-api-help");
  ASSERT_TRUE(editor.focus_arrives("macro-host-api-close"));
  // The two close buttons are the only stops, so one Tab leads from the footer to the header and
  // Shift+Tab returns.
  editor.key(Qt::Key_Tab);
  EXPECT_TRUE(editor.has_focus("macro-host-api-header-close"));
  editor.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(editor.has_focus("macro-host-api-close"));
  QQuickItem* card = editor.item("macro-host-api-dialog");
  // The margins are 20 at the sides and 16 above and below: 1000 - 40 gives 960, and 760 - 32
  // gives 728.
  EXPECT_EQ(card->width(), 960);
  EXPECT_EQ(card->x(), 20);
  EXPECT_EQ(card->y(), 16);
  EXPECT_EQ(card->height(), 760 - 32);
  // Closing the editor takes the reference with it and leaves no focus request behind.
  editor.main.facade().macro_editor_page().set_macro_editor_visible(false);
  settle();
  EXPECT_FALSE(editor.host_api_open());
  EXPECT_FALSE(editor.main.root_property("host_api_button_focus_request").toBool());
}

TEST(HostApiReference, ShowsEveryReferenceTextWithItsId) {
  Editor editor;
  editor.open_new();
  editor.click("macro-host-api-help");
  settle();
  // The object names carry the number of each text, so single entries can be picked out of the
  // page.
  QQuickItem* first = editor.item("host-reference-text-1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->property("text").toString(), QString::fromUtf8("JavaScript マクロ Host API リファレンス"));
  QQuickItem* code = editor.item("host-reference-code-23");
  ASSERT_NE(code, nullptr);
  // The blank line between the brace and the return has to survive, so code keeps its line breaks
  // when shown.
  EXPECT_TRUE(code->property("text").toString().contains(QStringLiteral("}\n\nreturn clip.readText();")));
  EXPECT_EQ(editor.item("host-reference-text-9"), nullptr) << "the number after a card is skipped";
  // The page is as tall as its column: the last bullet ends 20 above the page's bottom.
  QQuickItem* root = editor.item("host_api_reference_root");
  QQuickItem* last = editor.item("host-reference-text-100");
  ASSERT_NE(last, nullptr);
  // Maps the lower edge of the last bullet into the page: for a page 5000 tall it has to be at
  // 4980. The half unit of tolerance allows for fractional text heights.
  EXPECT_NEAR(root->mapFromItem(last, {0, last->height()}).y(), root->height() - 20, 0.5);
}

TEST(MacroApprovalDialog, ShowsTheDefinitionItAsksAboutAndClosesOnlyByItsButtons) {
  Editor editor;
  MacroApprovalDialog dialog = editor.main.facade().macro_approval_dialog();
  std::vector<std::string> approved;
  // The handler only records the id and leaves the dialog alone, which is why the dialog is still
  // open after both approvals below.
  dialog.on_approve_macro_definition_requested([&approved](const std::string& id) { approved.push_back(id); });
  dialog.set_macro_approval_definition_id("upper");
  dialog.set_macro_approval_capabilities("ClipboardRead, NetworkHttp");
  dialog.set_macro_approval_definition_hash("sha256:" + std::string(64, 'a'));
  dialog.set_macro_approval_dialog_visible(true);
  settle();
  EXPECT_EQ(editor.text_of("macro-definition-approval-id"), QString::fromUtf8("定義 ID: upper"));
  EXPECT_EQ(editor.text_of("macro-definition-approval-capabilities"),
            QStringLiteral("capability: ClipboardRead, NetworkHttp"));
  EXPECT_TRUE(editor.text_of("macro-definition-approval-hash").endsWith(QString(64, 'a')));
  QQuickItem* panel = editor.item("macro-definition-approval-dialog");
  EXPECT_EQ(panel->width(), 680);
  // Centred in the window: (1000 - 680) / 2 = 160.
  EXPECT_EQ(panel->x(), 160);

  QTest::mouseClick(&editor.main.window(), Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_TRUE(dialog.get_macro_approval_dialog_visible()) << "a click outside does nothing";

  // Approves once by mouse and once by the Space key, so the same id is recorded twice.
  editor.click("macro-definition-approval-confirm");
  editor.focus("macro-definition-approval-confirm");
  editor.key(Qt::Key_Space);
  EXPECT_EQ(approved, (std::vector<std::string>{"upper", "upper"}));
  EXPECT_TRUE(dialog.get_macro_approval_dialog_visible()) << "closing on success is the handler's work";

  // Dismissing also clears the definition id, so the hidden dialog no longer refers to the
  // definition it asked about.
  editor.key(Qt::Key_Escape);
  EXPECT_FALSE(dialog.get_macro_approval_dialog_visible());
  EXPECT_EQ(dialog.get_macro_approval_definition_id(), "");
  EXPECT_EQ(approved.size(), 2u) << "Esc never approves";
}

// A question that waited behind the shown one comes up with its own definition when Escape closes the first,
// and the next Escape closes it: the dialog never asks about no definition.
TEST(MacroApprovalDialog, EscapeHandsOverToTheWaitingQuestionWithItsDefinition) {
  Editor editor;
  MacroApprovalDialog dialog = editor.main.facade().macro_approval_dialog();
  const auto prompt = std::make_shared<MacroApprovalPrompt>(nullptr);
  const MacroApprovalServices services = macro_approval_services(editor.main.facade());
  install_macro_approval_prompt(dialog, services, prompt, {});
  // The first question takes the dialog; the second finds it in use and waits in the prompt.
  prompt->ask(dialog, services, {"upper", "Macro::upper", "", false});
  prompt->ask(dialog, services, {"lower", "Macro::lower", "", false});
  settle();
  // Escape has to reach the dialog, so the test waits until its cancel button has the focus, and
  // again after the handover.
  ASSERT_TRUE(editor.focus_arrives("macro-definition-approval-cancel"));
  EXPECT_EQ(editor.text_of("macro-definition-approval-id"), QString::fromUtf8("定義 ID: upper"));

  editor.key(Qt::Key_Escape);
  ASSERT_TRUE(dialog.get_macro_approval_dialog_visible());
  // Both the property and, further down, the drawn text are checked, so the second question cannot
  // appear under the first one's id.
  EXPECT_EQ(dialog.get_macro_approval_definition_id(), "lower");
  ASSERT_TRUE(editor.focus_arrives("macro-definition-approval-cancel"));
  EXPECT_EQ(editor.text_of("macro-definition-approval-id"), QString::fromUtf8("定義 ID: lower"));

  editor.key(Qt::Key_Escape);
  EXPECT_FALSE(dialog.get_macro_approval_dialog_visible());
  EXPECT_EQ(prompt->waiting(), 0u);
}

// A palette command's run asks before its first run, so the question opens while the keys are still on their
// way back from the closed palette: Esc gives them to what had them before the palette, not to the window.
TEST(MacroApprovalDialog, AskedAsThePaletteClosesItGivesTheKeysBackToThePalettesOpener) {
  Editor editor;
  // Gives the keys to a known control first; this is where they have to be at the end.
  editor.focus("settings-button");
  ASSERT_TRUE(editor.has_focus("settings-button"));
  CommandPalette palette = editor.main.facade().command_palette();
  palette.set_command_palette_visible(true);
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.item("command-palette-search")->hasActiveFocus(); }, 1000));

  // There is no settle between closing the palette and showing the dialog, so the question opens
  // before the palette's return of the focus has run.
  palette.set_command_palette_visible(false);
  MacroApprovalDialog dialog = editor.main.facade().macro_approval_dialog();
  dialog.set_macro_approval_definition_id("upper");
  dialog.set_macro_approval_dialog_visible(true);
  settle();
  ASSERT_TRUE(editor.focus_arrives("macro-definition-approval-cancel"));

  editor.key(Qt::Key_Escape);
  EXPECT_FALSE(dialog.get_macro_approval_dialog_visible());
  EXPECT_TRUE(editor.focus_arrives("settings-button"));
}

}  // namespace
}  // namespace rararodar
