// The custom AI command editor driven offscreen through the main window's properties, with a recording
// save handler: the field checks, the values handed over, the choosers, the Tab ring and the card.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::settle;

// The first two must match, character for character, what the editor itself writes when Save finds
// a field empty. The third is supplied by these tests, so the check there is that it comes back
// unchanged.
constexpr const char* name_missing = "コマンド名を入力してください。";
constexpr const char* prompt_missing = "プロンプトを入力してください。";
constexpr const char* cannot_save = "保存できません。名前、プロンプト、形式、または外部変更を確認してください。";

// The save handler fills this by position, so the member order must stay the handler's argument
// order. With seven strings in a row, a swapped pair would still compile.
struct SavedCommand {
  std::string id, name, description, prompt, icon, input, output;
  bool enabled = false;
};

// Owns a whole main window and stands in for the logic behind it. The save handler captures
// `this`, so an Editor has to stay where it was constructed.
struct Editor {
  explicit Editor(SystemColorScheme scheme = SystemColorScheme::light, int width = 1000, int height = 760)
      : main(scheme, width, height) {
    MainWindow& window = main.facade();
    // Recording comes before the answer, so a refused save is counted too. On success it is this
    // handler that hides the editor; the editor leaves itself open after handing the values over,
    // as the refusal test shows.
    window.custom_ai_page().on_save_custom_ai_command_requested(
        [this](const std::string& id, const std::string& name, const std::string& description,
               const std::string& prompt, const std::string& icon, const std::string& input,
               const std::string& output, bool enabled) {
          saved.push_back({id, name, description, prompt, icon, input, output, enabled});
          if (refuse) {
            main.facade().custom_ai_page().set_custom_ai_form_error(cannot_save);
          } else {
            main.facade().custom_ai_page().set_custom_ai_editor_visible(false);
            main.facade().custom_ai_page().set_custom_ai_form_error("");
          }
        });
    // Items get active focus only while their window is active, so `has_focus` and `key` depend on
    // this.
    main.window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    settle();
  }

  // What the settings page's add button and a row's edit button write before showing the editor.
  void open(const std::string& id = "", const std::string& name = "", const std::string& prompt = "",
            const std::string& icon = "Bot", const std::string& input = "Text", const std::string& output = "Text") {
    // Each call rewrites the fields and clears the three error texts, so a second `open` on the
    // same Editor starts clean. A test that wants an error or a disabled command must set it
    // afterwards. Visibility comes last, so the editor appears with its final values.
    CustomAiPage page = main.facade().custom_ai_page();
    main.set_root_property("custom_ai_editor_command_id", QString::fromStdString(id));
    page.set_custom_ai_editor_name(name);
    page.set_custom_ai_editor_description("");
    page.set_custom_ai_editor_prompt(prompt);
    page.set_custom_ai_editor_icon(icon);
    page.set_custom_ai_editor_input_type(input);
    page.set_custom_ai_editor_output_type(output);
    page.set_custom_ai_editor_enabled(true);
    page.set_custom_ai_form_error("");
    page.set_custom_ai_name_error("");
    page.set_custom_ai_prompt_error("");
    page.set_custom_ai_editor_visible(true);
    test::settle_windows();  // the 1 ms focus timer
  }

  // Looked up anew on each call, because the editor's items come and go with its visibility. Null
  // means there is no such item at the moment, and some tests check for exactly that.
  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  // Layouts place their children when the window polishes, before the next frame.
  void click(const char* name) {
    QQuickItem* target = item(name);
    // ASSERT leaves `click` only. The calling test runs on with the failure recorded, so later
    // failures there may just be consequences.
    ASSERT_NE(target, nullptr) << name;
    // A control of the settings page is scrolled to the top of the page first, as a user would.
    if (QQuickItem* page = item("settings_page"); page && page->isAncestorOf(target)) {
      // The position has to settle before the centre is mapped below, or the press would land
      // where the control used to be.
      QMetaObject::invokeMethod(page, "scroll_to", Q_ARG(QQuickItem*, target));
      settle();
    }
    // A real press at the control's centre in scene coordinates: an 80 x 32 button at (100, 50) is
    // pressed at (140, 66). Whatever covers that point gets the press instead.
    QTest::mouseClick(&main.window(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    test::settle_windows();
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&main.window(), key, modifiers);
    settle();
  }
  // Active focus may sit on an inner part of a control, so the walk goes up through the parents
  // until the name matches. The name of a container therefore matches for anything focused inside
  // it. With no focus item the answer is false.
  bool has_focus(const char* name) {
    for (QQuickItem* at = main.window().activeFocusItem(); at; at = at->parentItem())
      if (at->objectName() == QString::fromUtf8(name)) return true;
    return false;
  }
  // An empty optional means the line does not exist, which is different from a line with empty
  // text. EXPECT_TRUE on the result therefore proves presence and says nothing about the wording.
  std::optional<QString> error_line(const char* name) {
    QQuickItem* line = item(name);
    if (!line) return std::nullopt;
    return line->property("text").toString();
  }
  // Needs an open editor, as the title item is used without a null check.
  QString title() { return item("custom_ai_editor_title")->property("text").toString(); }

  test::OffscreenMainWindow main;
  std::vector<SavedCommand> saved;
  // Read at each save, so a test may set it at any time before the press.
  bool refuse = false;
};

TEST(CustomAiEditor, EmptyNameAndPromptShowBothLinesAndSaveNothing) {
  Editor editor;
  editor.open();
  // Measured before any error line exists, as the base for the growth checked below.
  const double form_height = editor.item("custom_ai_editor_form")->height();
  editor.click("custom-ai-save");
  EXPECT_TRUE(editor.saved.empty());
  EXPECT_EQ(editor.error_line("custom-ai-name-error"), QString::fromUtf8(name_missing));
  EXPECT_EQ(editor.error_line("custom-ai-prompt-error"), QString::fromUtf8(prompt_missing));
  EXPECT_FALSE(editor.error_line("custom-ai-form-error")) << "the form line belongs to the logic";
  const double line_height = editor.item("custom-ai-name-error")->height();
  // Each line adds its own height plus 12 px of spacing. With a 16 px line the form grows by 2 *
  // (16 + 12) = 56 px.
  EXPECT_NEAR(editor.item("custom_ai_editor_form")->height(), form_height + 2 * (line_height + 12), 0.5);
  EXPECT_TRUE(editor.main.facade().custom_ai_page().get_custom_ai_editor_visible());

  // A name typed after the error leaves the line until the next Save, which drops it.
  editor.main.facade().custom_ai_page().set_custom_ai_editor_name("名前");
  settle();
  EXPECT_TRUE(editor.error_line("custom-ai-name-error"));
  editor.click("custom-ai-save");
  EXPECT_FALSE(editor.error_line("custom-ai-name-error"));
  EXPECT_EQ(editor.error_line("custom-ai-prompt-error"), QString::fromUtf8(prompt_missing));
  EXPECT_TRUE(editor.saved.empty());
}

TEST(CustomAiEditor, FilledFieldsAreHandedOverOnceAndUnchanged) {
  Editor editor;
  // Three spaces count as a name: the field check looks for an empty text, not a blank one.
  editor.open("cmd-7", "   ", "", "Wand", "FilePaths", "Html");
  editor.main.facade().custom_ai_page().set_custom_ai_editor_enabled(false);
  // Typed into the real fields: each edit reaches the property at once.
  editor.item("custom-ai-description")->forceActiveFocus();
  test::type_text(editor.main.window(), QStringLiteral("説明"));
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_editor_description(), "説明");
  editor.item("custom-ai-prompt")->forceActiveFocus();
  // The outer spaces and the braces must all arrive in the handler as typed.
  test::type_text(editor.main.window(), QStringLiteral(" {0} "));
  editor.click("custom-ai-save");
  ASSERT_EQ(editor.saved.size(), 1u);
  const SavedCommand& saved = editor.saved.front();
  EXPECT_EQ(saved.id, "cmd-7");
  EXPECT_EQ(saved.name, "   ") << "the editor trims nothing";
  EXPECT_EQ(saved.description, "説明");
  EXPECT_EQ(saved.prompt, " {0} ");
  EXPECT_EQ(saved.icon, "Wand");
  EXPECT_EQ(saved.input, "FilePaths");
  EXPECT_EQ(saved.output, "Html");
  EXPECT_FALSE(saved.enabled);
  EXPECT_FALSE(editor.main.facade().custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_EQ(editor.item("custom_ai_editor_root"), nullptr);
}

TEST(CustomAiEditor, ARefusalShowsTheFormErrorAndKeepsTheFields) {
  Editor editor;
  editor.refuse = true;
  // The editor neither limits nor cuts the name: all 201 characters reach the handler, and the
  // refusal comes from there.
  editor.open("", std::string(201, 'n'), "prompt");
  editor.click("custom-ai-save");
  ASSERT_EQ(editor.saved.size(), 1u);
  EXPECT_TRUE(editor.main.facade().custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_EQ(editor.error_line("custom-ai-form-error"), QString::fromUtf8(cannot_save));
  EXPECT_EQ(editor.item("custom-ai-name")->property("text").toString().size(), 201);
  EXPECT_EQ(editor.item("custom-ai-prompt")->property("text").toString(), QStringLiteral("prompt"));

  // A later press that fails the field checks keeps the logic's line; Cancel clears all three.
  editor.main.facade().custom_ai_page().set_custom_ai_editor_name("");
  editor.click("custom-ai-save");
  // Still the one refused attempt from above: the second press stopped at the empty name and never
  // reached the handler.
  EXPECT_EQ(editor.saved.size(), 1u);
  EXPECT_TRUE(editor.error_line("custom-ai-name-error"));
  EXPECT_TRUE(editor.error_line("custom-ai-form-error"));
  editor.click("custom-ai-cancel");
  EXPECT_FALSE(editor.main.facade().custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_form_error(), "");
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_name_error(), "");
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_prompt_error(), "");
}

// The error texts serve as the probe. Cancel clears them, so finding them afterwards shows that
// these two ways out leave the state alone.
TEST(CustomAiEditor, CloseButtonAndEscapeOnlyHide) {
  Editor editor;
  editor.open("", "", "");
  editor.click("custom-ai-save");
  editor.click("custom-editor-close");
  EXPECT_FALSE(editor.main.facade().custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_name_error(), name_missing);

  editor.open("", "kept", "");
  // Set after `open`, which has just cleared it.
  editor.main.facade().custom_ai_page().set_custom_ai_prompt_error(prompt_missing);
  // Escape goes to the focused item, so the focus must already be inside the dialog for the key to
  // mean anything.
  ASSERT_TRUE(editor.has_focus("custom-ai-name"));
  editor.key(Qt::Key_Escape);
  EXPECT_FALSE(editor.main.facade().custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_prompt_error(), prompt_missing);
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_editor_name(), "kept");
}

TEST(CustomAiEditor, TheSettingsAddButtonOpensAFreshEditorAndGetsTheFocusBack) {
  Editor editor;
  // Every value checked after the add button starts out different here, from the id to the enabled
  // flag. A field the button forgot to reset would show its leftover.
  editor.open("old-id", "old name", "old prompt", "Star", "Html", "Html");
  editor.main.facade().custom_ai_page().set_custom_ai_name_error(name_missing);
  editor.main.facade().custom_ai_page().set_custom_ai_editor_enabled(false);
  editor.key(Qt::Key_Escape);
  editor.main.facade().set_current_page("settings");
  settle();
  editor.click("custom-ai-add");
  test::settle_windows();
  MainWindow& window = editor.main.facade();
  ASSERT_TRUE(window.custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_EQ(editor.main.root_property("custom_ai_editor_command_id").toString(), QString());
  EXPECT_EQ(window.custom_ai_page().get_custom_ai_editor_name(), "");
  EXPECT_EQ(window.custom_ai_page().get_custom_ai_editor_prompt(), "");
  EXPECT_EQ(window.custom_ai_page().get_custom_ai_editor_icon(), "Bot");
  EXPECT_EQ(window.custom_ai_page().get_custom_ai_editor_input_type(), "Text");
  EXPECT_EQ(window.custom_ai_page().get_custom_ai_editor_output_type(), "Text");
  EXPECT_TRUE(window.custom_ai_page().get_custom_ai_editor_enabled());
  EXPECT_FALSE(editor.error_line("custom-ai-name-error"));
  EXPECT_EQ(editor.title(), QString::fromUtf8("新しいAIコマンド"));
  EXPECT_TRUE(editor.has_focus("custom-ai-name"));

  editor.click("custom-ai-cancel");
  // The focus may come back some time after the click, so this polls and ends as soon as it
  // arrives; 15 s is only the limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.has_focus("custom-ai-add"); }, 15000))
      << "cancelling a new command gives the focus back to the add button";
}

TEST(CustomAiEditor, TitleFollowsTheCommandId) {
  Editor editor;
  editor.open();
  EXPECT_EQ(editor.title(), QString::fromUtf8("新しいAIコマンド"));
  // Changed while the editor is open, so the title has to follow the property and not just be
  // chosen on opening.
  editor.main.set_root_property("custom_ai_editor_command_id", QStringLiteral("x"));
  settle();
  EXPECT_EQ(editor.title(), QString::fromUtf8("AIコマンドの編集"));
}

// `value` is written to the property behind `chooser`; `entries` and `selected` are the list and
// index expected from it.
struct ChooserCase {
  const char* chooser;
  const char* value;
  QStringList entries;
  int selected;
};

// Asks the control for the texts it offers, through `textAt`, which is called by name at run time.
// If that call failed, the entry would stay empty and the comparison would show it.
QStringList entries_of(QQuickItem* combo) {
  QStringList entries;
  const int count = combo->property("count").toInt();
  for (int i = 0; i < count; ++i) {
    QString text;
    QMetaObject::invokeMethod(combo, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
    entries << text;
  }
  return entries;
}

// Text and Image are the standing formats, and a third appears only while the property holds it.
// Input "FilePaths" gives three entries with index 2; output "FilePaths" is not accepted and gives
// two entries with index 0. An unknown icon also falls back to index 0.
TEST(CustomAiEditor, ChoosersOfferTheStoredFormatOnlyForTheCommandThatHasIt) {
  const QStringList icons{"Bot", "Edit", "Translate", "Code", "Document", "Star", "Wand"};
  const std::vector<ChooserCase> cases = {
      {"custom-ai-icon", "Bot", icons, 0},
      {"custom-ai-icon", "Translate", icons, 2},
      {"custom-ai-icon", "Wand", icons, 6},
      {"custom-ai-icon", "edit", icons, 0},  // compared exactly
      {"custom-ai-icon", "", icons, 0},
      {"custom-ai-input-type", "Text", {"Text", "Image"}, 0},
      {"custom-ai-input-type", "Image", {"Text", "Image"}, 1},
      {"custom-ai-input-type", "Html", {"Text", "Image", "Html"}, 2},
      {"custom-ai-input-type", "FilePaths", {"Text", "Image", "FilePaths"}, 2},
      {"custom-ai-output-type", "Text", {"Text", "Image"}, 0},
      {"custom-ai-output-type", "Image", {"Text", "Image"}, 1},
      {"custom-ai-output-type", "Html", {"Text", "Image", "Html"}, 2},
      {"custom-ai-output-type", "FilePaths", {"Text", "Image"}, 0},
  };
  Editor editor;
  editor.open();
  // One editor serves all cases, so each also tests the change from the one before: going from
  // "Html" to "FilePaths", the Html entry must disappear.
  for (const ChooserCase& c : cases) {
    SCOPED_TRACE(std::string(c.chooser) + " = " + c.value);
    const std::string chooser = c.chooser;
    MainWindow& window = editor.main.facade();
    if (chooser == "custom-ai-icon") window.custom_ai_page().set_custom_ai_editor_icon(c.value);
    if (chooser == "custom-ai-input-type") window.custom_ai_page().set_custom_ai_editor_input_type(c.value);
    if (chooser == "custom-ai-output-type") window.custom_ai_page().set_custom_ai_editor_output_type(c.value);
    settle();
    QQuickItem* combo = editor.item(c.chooser);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(entries_of(combo), c.entries);
    EXPECT_EQ(combo->property("currentIndex").toInt(), c.selected);
  }

  // A pick writes the entry's text; picking "Image" drops the stored third entry.
  editor.main.facade().custom_ai_page().set_custom_ai_editor_input_type("FilePaths");
  // "edit" is displayed as entry 0, "Bot". A chooser that wrote its displayed selection back would
  // change the property, which is checked after the pick in the other chooser.
  editor.main.facade().custom_ai_page().set_custom_ai_editor_icon("edit");
  settle();
  QQuickItem* input = editor.item("custom-ai-input-type");
  input->forceActiveFocus();
  // Moves from index 2 (FilePaths) to 1 (Image). The list then shrinks to two entries, and index 1
  // is still valid.
  editor.key(Qt::Key_Up);  // the standard drop-down moves its selection with the arrows
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_editor_input_type(), "Image");
  EXPECT_EQ(entries_of(input), (QStringList{"Text", "Image"}));
  EXPECT_EQ(input->property("currentIndex").toInt(), 1);
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_editor_icon(), "edit") << "no pick, no write";
  // In QML an imperative write to a bound property ends the binding, so the chooser is tested once
  // more after a pick.
  editor.main.facade().custom_ai_page().set_custom_ai_editor_input_type("Text");
  settle();
  EXPECT_EQ(input->property("currentIndex").toInt(), 0) << "a pick leaves the chooser following the property";
}

TEST(CustomAiEditor, TabAndBacktabRingInsideTheDialog) {
  Editor editor;
  editor.open();
  ASSERT_TRUE(editor.has_focus("custom-ai-name")) << "the name field has the focus after opening";
  // The name field is where the ring starts, so it stands last in the list: nine Tabs lead back to
  // it.
  const std::vector<const char*> ring = {"custom-ai-description", "custom-ai-prompt",   "custom-ai-icon",
                                         "custom-ai-input-type",  "custom-ai-output-type", "custom-ai-save",
                                         "custom-ai-cancel",      "custom-editor-close", "custom-ai-name"};
  for (const char* next : ring) {
    editor.key(Qt::Key_Tab);
    EXPECT_TRUE(editor.has_focus(next)) << "Tab should reach " << next;
  }
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_editor_prompt(), "") << "Tab types nothing into the prompt";
  // The loop ended on the name field, so going backwards passes close, Cancel and Save in that
  // order.
  editor.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(editor.has_focus("custom-editor-close"));
  editor.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(editor.has_focus("custom-ai-cancel"));
  editor.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(editor.has_focus("custom-ai-save"));
  // Return in a text field does not save: the dialog has no default button.
  editor.item("custom-ai-name")->forceActiveFocus();
  // Both fields are empty, so a Save would be stopped by the field checks and record nothing. The
  // name error is what would give it away, hence the second check below.
  editor.key(Qt::Key_Return);
  EXPECT_TRUE(editor.saved.empty());
  EXPECT_EQ(editor.main.facade().custom_ai_page().get_custom_ai_name_error(), "");
}

TEST(CustomAiEditor, BackdropSwallowsPresses) {
  Editor editor;
  editor.open("", "n", "p");
  // At 1000 x 760 the 500 px card starts at x = 250, so (5, 5) is on the backdrop. The fields are
  // filled so that an accidental save would be recorded.
  QTest::mouseClick(&editor.main.window(), Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_TRUE(editor.main.facade().custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_TRUE(editor.saved.empty());
}

struct CardCase {
  int width, height;
  QRectF card;
};

// The card is 500 x 680 at most and keeps 16 px at the sides and 8 px above and below. At 1200 x
// 900 its left is (1200 - 500) / 2 = 350 and its top (900 - 680) / 2 = 110. At 300 x 600 it
// shrinks to 300 - 32 = 268 by 600 - 16 = 584.
TEST(CustomAiEditor, CardIsCentredAndBounded) {
  const std::vector<CardCase> cases = {
      {1200, 900, QRectF(350, 110, 500, 680)},
      {300, 600, QRectF(16, 8, 268, 584)},
      {700, 500, QRectF(100, 8, 500, 484)},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Editor editor(SystemColorScheme::light, c.width, c.height);
    // Lowered before the resize, since a larger minimum would keep the window from becoming 300 px
    // wide.
    editor.main.window().setMinimumSize(QSize(1, 1));
    editor.main.window().resize(c.width, c.height);
    editor.open();
    QQuickItem* card = editor.item("custom-ai-editor");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())), c.card);
  }
}

// The name is empty and the prompt filled, so Save shows the name line alone and never calls the
// handler. The form error is therefore set by hand, which puts both kinds of line into one
// picture.
QImage grab(bool dark) {
  Editor editor(dark ? SystemColorScheme::dark : SystemColorScheme::light);
  editor.open("", "", "次の文を関西弁にしてください:\n{0}", "Translate", "Text", "Text");
  editor.click("custom-ai-save");
  editor.main.facade().custom_ai_page().set_custom_ai_form_error(cannot_save);
  settle();
  return editor.main.window().grabWindow().convertToFormat(QImage::Format_RGB32);
}

TEST(CustomAiEditor, LooksAsDrawnInBothSchemes) {
  // Each scheme gets a fresh window and its own golden image, so a change to the layout or to a
  // displayed text affects both images.
  for (const bool dark : {false, true}) {
    test::compare_with_golden(grab(dark), dark ? QStringLiteral("custom_ai_editor_dark")
                                               : QStringLiteral("custom_ai_editor_light"));
  }
}

}  // namespace
}  // namespace rararodar
