// The main window's root key layer driven by real key events, with recording handlers on the callbacks.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// Every callback the key layer may raise, as text lines in the order they came.
struct Recorder {
  // The handlers capture this, and the facade keeps them. The recorder must therefore stay where
  // it was built, neither copied nor moved, and must be alive while keys are sent. The tests
  // declare it after the window and send their keys while both are in scope.
  explicit Recorder(OffscreenMainWindow& main, bool logic_answer) {
    MainWindow& facade = main.facade();
    facade.ai_consent_dialog().on_ai_consent_dismissed([this] { calls.push_back("ai_consent_dismissed"); });
    facade.on_execute_command_requested([this](const std::string& id) { calls.push_back("execute " + id); });
    facade.on_hide_window_requested([this] { calls.push_back("hide_window"); });
    // The returned value plays the part of the application logic: true says the key was used,
    // false says it was declined. The row for Shift+Alt+Down returns false and expects the key
    // event to end up unaccepted, so the answer has to travel back through the key layer.
    facade.on_shortcut_key_pressed([this, logic_answer](const std::string& name, bool control, bool shift, bool alt) {
      // Modifiers are appended in a fixed order, whatever order they were pressed in, so the
      // expected texts must follow it: Shift+Alt+Down is recorded as "key down shift alt", and a
      // plain Delete as "key delete".
      calls.push_back("key " + name + (control ? " ctrl" : "") + (shift ? " shift" : "") + (alt ? " alt" : ""));
      return logic_answer;
    });
  }
  // The tests compare this list as a whole, so an extra call fails a case just as a missing or
  // reordered one does.
  std::vector<std::string> calls;
};

// Opens the palette with rows cmd-0 to cmd-(count-1) and then places the selection. The selection
// may lie outside the rows on purpose: -1 stands for no selection, and the empty palette is given
// 2 to see it corrected to -1 by the next key.
void set_palette(OffscreenMainWindow& main, int count, int selected, int disabled_row = -1) {
  std::vector<CommandPaletteEntryData> rows;
  for (int i = 0; i < count; ++i) {
    CommandPaletteEntryData row;
    row.command_id = "cmd-" + std::to_string(i);
    // The default disabled_row of -1 equals no loop index, so the rows are enabled unless a test
    // names one. With count 5 and disabled_row 3, cmd-3 alone is disabled.
    row.enabled = i != disabled_row;
    rows.push_back(row);
  }
  main.facade().command_palette().set_command_palette_entries(rows);
  main.facade().command_palette().set_command_palette_visible(true);
  QCoreApplication::processEvents();  // the opening reaction resets the selection
  // This has to come after the events were processed. Set earlier, the selection would be
  // overwritten by the reset, and a case meant to start at row 4 would start somewhere else.
  main.facade().command_palette().set_command_palette_selected_index(selected);
}

// Sends one key press to the window's focused element; true when it was accepted.
bool press(OffscreenMainWindow& main, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
  // sendEvent delivers synchronously and does not take ownership, so the event can live on the
  // stack, and the handlers have run by the time the accept flag is read below.
  QCoreApplication::sendEvent(&main.window(), &event);
  return event.isAccepted();
}

using Prepare = std::function<void(OffscreenMainWindow&)>;
using Check = std::function<void(OffscreenMainWindow&)>;

// Each row runs against a window of its own: setup opens the surfaces, one key is pressed, then
// the accept flag, the recorded callbacks and the remaining state are compared. Rows with two
// surfaces open fix the precedence between them, since one Escape may close just the front one.
TEST(MainWindowKeys, DecisionTable) {
  // The text a real key press would carry along with its key code. The rows pass both, so that a
  // handler looking at the text and one looking at the code see a consistent event.
  const QString esc = QStringLiteral("\u001b");
  const QString ret = QStringLiteral("\r");
  auto nothing = [](OffscreenMainWindow&) {};
  // The returned setup keeps the bare pointer, not a copy of the name. That holds because the rows
  // pass string literals, which live as long as the program; a temporary string's c_str() would
  // dangle by the time the row runs.
  auto root_true = [](const char* name) {
    return [name](OffscreenMainWindow& main) { main.set_root_property(name, true); };
  };
  auto root_is = [](const char* name, QVariant value) {
    return [name, value](OffscreenMainWindow& main) { EXPECT_EQ(main.root_property(name), value) << name; };
  };
  // Expected indices follow from the row count. With five rows, valid indices are 0 to 4, so Down
  // from 4 gives 0 and Up from 0 gives 4; from -1, Down enters at 0 and Up at 4. Without rows the
  // result is -1, even if the selection stood at 2 before.
  auto palette_index_is = [](int index) {
    return [index](OffscreenMainWindow& main) {
      EXPECT_EQ(main.facade().command_palette().get_command_palette_selected_index(), index);
    };
  };
  struct Case {
    const char* description;
    Prepare setup;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    // What the recorder answers if the key gets as far as the logic. Where the expected calls hold
    // no "key" line, the answer is not consulted, so its value there has no effect on the outcome.
    bool logic_answer;
    std::vector<std::string> calls;
    // True means the window used the key up. This is separate from the calls: a surface that
    // swallows a letter accepts it with no call at all, while a key the logic declines is recorded
    // and still comes back unaccepted.
    bool accepted;
    Check check;
  };
  const std::vector<Case> cases = {
      {"Escape cancels the network destination editor", root_true("network_policy_editor_visible"), Qt::Key_Escape,
       {}, esc, true, {}, true, root_is("network_policy_editor_visible", false)},
      {"editor dialog swallows letters", root_true("macro_editor_visible"), Qt::Key_C, Qt::ControlModifier,
       QStringLiteral("\u0003"), false, {}, true, nothing},
      {"help swallows letters", root_true("shortcut_help_visible"), Qt::Key_A, {}, QStringLiteral("a"), true, {},
       true, root_is("shortcut_help_visible", true)},
      {"help swallows Return", root_true("shortcut_help_visible"), Qt::Key_Return, {}, ret, true, {}, true, nothing},
      {"Escape closes help opened with ?", root_true("shortcut_help_visible"), Qt::Key_Escape, {}, esc, true, {},
       true,
       [](OffscreenMainWindow& main) {
         // Help was opened here without the from-palette flag, so closing it must not bring up the
         // palette. The next row sets that flag and expects the opposite.
         EXPECT_FALSE(main.facade().get_shortcut_help_visible());
         EXPECT_FALSE(main.facade().command_palette().get_command_palette_visible());
       }},
      {"Escape closes help opened from the palette and reopens it",
       [](OffscreenMainWindow& main) {
         main.facade().set_shortcut_help_visible(true);
         main.facade().set_shortcut_help_from_palette(true);
       },
       Qt::Key_Escape, {}, esc, true, {}, true,
       [](OffscreenMainWindow& main) {
         EXPECT_FALSE(main.facade().get_shortcut_help_visible());
         // The flag must be used up by the return to the palette. If it stayed set, help opened
         // later by other means would lead back to the palette as well.
         EXPECT_FALSE(main.facade().get_shortcut_help_from_palette());
         EXPECT_TRUE(main.facade().command_palette().get_command_palette_visible());
       }},
      {"palette Escape", [](OffscreenMainWindow& main) { set_palette(main, 5, 2); }, Qt::Key_Escape, {}, esc, true,
       {}, true, root_is("command_palette_visible", false)},
      {"palette Down wraps from the last row", [](OffscreenMainWindow& main) { set_palette(main, 5, 4); },
       Qt::Key_Down, {}, QString(), true, {}, true, palette_index_is(0)},
      {"palette Up wraps from the first row", [](OffscreenMainWindow& main) { set_palette(main, 5, 0); },
       Qt::Key_Up, {}, QString(), true, {}, true, palette_index_is(4)},
      {"palette Down from no selection", [](OffscreenMainWindow& main) { set_palette(main, 5, -1); }, Qt::Key_Down,
       {}, QString(), true, {}, true, palette_index_is(0)},
      {"palette Up from no selection", [](OffscreenMainWindow& main) { set_palette(main, 5, -1); }, Qt::Key_Up, {},
       QString(), true, {}, true, palette_index_is(4)},
      {"palette Down in the middle", [](OffscreenMainWindow& main) { set_palette(main, 5, 1); }, Qt::Key_Down, {},
       QString(), true, {}, true, palette_index_is(2)},
      {"palette Home", [](OffscreenMainWindow& main) { set_palette(main, 5, 3); }, Qt::Key_Home, {}, QString(), true,
       {}, true, palette_index_is(0)},
      {"palette End", [](OffscreenMainWindow& main) { set_palette(main, 5, 1); }, Qt::Key_End, {}, QString(), true,
       {}, true, palette_index_is(4)},
      {"empty palette Home", [](OffscreenMainWindow& main) { set_palette(main, 0, 0); }, Qt::Key_Home, {}, QString(),
       true, {}, true, palette_index_is(-1)},
      {"empty palette Down", [](OffscreenMainWindow& main) { set_palette(main, 0, 2); }, Qt::Key_Down, {}, QString(),
       true, {}, true, palette_index_is(-1)},
      {"palette Return runs the selected command", [](OffscreenMainWindow& main) { set_palette(main, 5, 3); },
       Qt::Key_Return, {}, ret, true, {"execute cmd-3"}, true, nothing},
      // The page behind would run its own Return (a transformation, a copy) over the user's clipboard.
      {"palette Return on a disabled row stays in the palette",
       [](OffscreenMainWindow& main) { set_palette(main, 5, 3, 3); }, Qt::Key_Return, {}, ret, true, {}, true,
       root_is("command_palette_visible", true)},
      {"palette Return with no selection stays in the palette",
       [](OffscreenMainWindow& main) { set_palette(main, 5, -1); }, Qt::Key_Return, {}, ret, true, {}, true,
       root_is("command_palette_visible", true)},
      {"palette Ctrl+Return with no rows stays in the palette", [](OffscreenMainWindow& main) { set_palette(main, 0, -1); },
       Qt::Key_Return, Qt::ControlModifier, ret, true, {}, true, root_is("command_palette_visible", true)},
      // Letters typed into the search field filter; with the panel's key scope focused they reach no page
      // behind the palette, which holds the keys.
      {"palette keeps letters from the page behind", [](OffscreenMainWindow& main) {
         set_palette(main, 5, 0);
         // The palette's pending focus changes have to be over before the key scope is focused, or
         // a late one could move the focus again and the letter would go elsewhere.
         test::settle_windows();
         QMetaObject::invokeMethod(main.item("command-palette-dialog"), "focus_key_scope");
       }, Qt::Key_X,
       {}, QStringLiteral("x"), true, {}, true, root_is("command_palette_visible", true)},
      {"Escape hides AI consent first", [](OffscreenMainWindow& main) {
         main.facade().ai_consent_dialog().set_ai_consent_dialog_visible(true);
         main.facade().snippets_page().set_snippet_editor_visible(true);
       }, Qt::Key_Escape, {}, esc, true, {"ai_consent_dismissed"}, true,
       [](OffscreenMainWindow& main) {
         // Both surfaces were open and one Escape was sent, so exactly the consent dialog may
         // close. The dismissal callback is expected too: hiding the dialog alone would not pass
         // this row.
         EXPECT_FALSE(main.facade().ai_consent_dialog().get_ai_consent_dialog_visible());
         EXPECT_TRUE(main.facade().snippets_page().get_snippet_editor_visible());
       }},
      // The question of a pending run would stay open behind a hidden window.
      {"Escape cancels the macro approval before the AI consent", [](OffscreenMainWindow& main) {
         main.facade().macro_approval_dialog().set_macro_approval_dialog_visible(true);
         main.facade().macro_approval_dialog().set_macro_approval_definition_id("m-1");
         main.facade().ai_consent_dialog().set_ai_consent_dialog_visible(true);
       }, Qt::Key_Escape, {}, esc, true, {}, true,
       [](OffscreenMainWindow& main) {
         EXPECT_FALSE(main.facade().macro_approval_dialog().get_macro_approval_dialog_visible());
         // Hiding the dialog is not enough; the id must be emptied with it, so that no definition
         // stays marked as awaiting an answer. The snippet input row makes the same demand of its
         // id and typed value.
         EXPECT_EQ(main.facade().macro_approval_dialog().get_macro_approval_definition_id(), "");
         EXPECT_TRUE(main.facade().ai_consent_dialog().get_ai_consent_dialog_visible());
       }},
      {"Escape clears the history confirmation", [](OffscreenMainWindow& main) {
         main.facade().set_history_confirm_mode("delete");
         main.facade().set_history_confirm_item_id("item-1");
       }, Qt::Key_Escape, {}, esc, true, {}, true,
       [](OffscreenMainWindow& main) {
         EXPECT_EQ(main.facade().get_history_confirm_mode(), "");
         EXPECT_EQ(main.facade().get_history_confirm_item_id(), "");
       }},
      {"Escape clears the snippet delete target",
       [](OffscreenMainWindow& main) { main.facade().snippets_page().set_snippet_delete_target_id("s-1"); },
       Qt::Key_Escape, {}, esc, true, {}, true,
       [](OffscreenMainWindow& main) { EXPECT_EQ(main.facade().snippets_page().get_snippet_delete_target_id(), ""); }},
      {"Escape closes the snippet editor before the preview", [](OffscreenMainWindow& main) {
         main.facade().snippets_page().set_snippet_editor_visible(true);
         main.facade().snippets_page().set_snippet_preview_visible(true);
       }, Qt::Key_Escape, {}, esc, true, {}, true,
       [](OffscreenMainWindow& main) {
         EXPECT_FALSE(main.facade().snippets_page().get_snippet_editor_visible());
         EXPECT_TRUE(main.facade().snippets_page().get_snippet_preview_visible());
       }},
      {"Escape closes the snippet input and clears it", [](OffscreenMainWindow& main) {
         main.facade().snippets_page().set_snippet_input_dialog_visible(true);
         main.facade().snippets_page().set_snippet_input_snippet_id("s-2");
         main.facade().snippets_page().set_snippet_input_value("typed");
       }, Qt::Key_Escape, {}, esc, true, {}, true,
       [](OffscreenMainWindow& main) {
         EXPECT_FALSE(main.facade().snippets_page().get_snippet_input_dialog_visible());
         EXPECT_EQ(main.facade().snippets_page().get_snippet_input_snippet_id(), "");
         EXPECT_EQ(main.facade().snippets_page().get_snippet_input_value(), "");
       }},
      {"Escape closes the snippet preview", root_true("snippet_preview_visible"), Qt::Key_Escape, {}, esc, true, {},
       true, root_is("snippet_preview_visible", false)},
      {"? opens the help", nothing, Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?"), true, {}, true,
       [](OffscreenMainWindow& main) {
         EXPECT_TRUE(main.facade().get_shortcut_help_visible());
         // The flag must be false here, as it decides where the Escape that closes help leads.
         EXPECT_FALSE(main.facade().get_shortcut_help_from_palette());
       }},
      {"Escape with nothing open hides the window", nothing, Qt::Key_Escape, {}, esc, false, {"hide_window"}, true,
       nothing},
      {"Ctrl+C reaches the logic as c", nothing, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\u0003"), true,
       {"key c ctrl"}, true, nothing},
      {"Ctrl+Return reaches the logic as enter", nothing, Qt::Key_Return, Qt::ControlModifier, ret, true,
       {"key enter ctrl"}, true, nothing},
      {"Delete reaches the logic", nothing, Qt::Key_Delete, {}, QStringLiteral("\u007f"), true, {"key delete"}, true,
       nothing},
      {"Shift+Alt+Down with the logic declining", nothing, Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier,
       QString(), false, {"key down shift alt"}, false, nothing},
      {"Meta is not passed", nothing, Qt::Key_P, Qt::MetaModifier, QStringLiteral("p"), true, {"key p"}, true,
       nothing},
      {"a confirmation keeps Delete from the logic",
       [](OffscreenMainWindow& main) { main.facade().set_history_confirm_mode("delete"); }, Qt::Key_Delete, {},
       QStringLiteral("\u007f"), true, {}, true, root_is("history_confirm_mode", QStringLiteral("delete"))},
      {"a confirmation keeps the arrows from the logic",
       [](OffscreenMainWindow& main) { main.facade().snippets_page().set_snippet_delete_target_id("s-1"); },
       Qt::Key_Down, {}, QString(), true, {}, true, nothing},
      // Ctrl+C would copy the selected row of the page behind the question.
      {"a confirmation keeps the other keys from the logic too",
       [](OffscreenMainWindow& main) { main.facade().set_history_confirm_mode("clear"); }, Qt::Key_C,
       Qt::ControlModifier, QStringLiteral("\u0003"), true, {}, true, nothing},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    // A new window per row keeps surfaces left open by one row, such as the help after the
    // swallowed letter, from catching the next row's key.
    OffscreenMainWindow main;
    Recorder recorder(main, test.logic_answer);
    test.setup(main);
    // Lets reactions queued by the setup run before the key arrives, so the key meets the settled
    // state.
    QCoreApplication::processEvents();
    EXPECT_EQ(press(main, test.key, test.modifiers, test.text), test.accepted);
    EXPECT_EQ(recorder.calls, test.calls);
    test.check(main);
  }
}

// A held key arrives as one ordinary press followed by repeats. The key layer must pass the
// repeats on as well, or holding Down would move a list by a single row.
TEST(MainWindowKeys, HeldKeysAreOfferedAgain) {
  OffscreenMainWindow main;
  Recorder recorder(main, true);
  for (int i = 0; i < 3; ++i) {
    // The last argument is the auto-repeat flag: false for i = 0, true for i = 1 and 2. No release
    // is sent in between, as the key stays down.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, {}, QString(), i > 0);
    QCoreApplication::sendEvent(&main.window(), &event);
  }
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"key down", "key down", "key down"}));
}

}  // namespace
}  // namespace rararodar
