// The macro side of the settings page driven offscreen through the main window: the macro table and its
// row actions, the approvals with their two-step revocations, the advanced-mode button, the command and
// destination lists, the destination editor and the policy delete dialog, and their look in both schemes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <string>
#include <vector>

#include "offscreen_window.h"
#include "settings_page_fixture.h"

namespace rararodar {
namespace {

using test::settle;
using test::settle_layout;

// Builds one table row from a few arguments. `compatible` sets both the risk text and
// `runtime_compatible`, so macro("old", "移行", false, false) gives a row marked 互換外 that is also
// switched off.
MacroDefinitionRow macro(std::string id, std::string name, bool compatible = true, bool enabled = true) {
  MacroDefinitionRow row;
  row.id = std::move(id);
  row.name = std::move(name);
  // Reads `row.name`, not `name`: the parameter was moved from on the line before and its content
  // can no longer be relied on.
  row.description = "説明 " + row.name;
  row.risk = compatible ? "Low" : "互換外";
  row.source_text = "clipboard.readText()";
  row.accepts_text = true;
  row.enabled = enabled;
  row.runtime_compatible = compatible;
  return row;
}

// The row id is joined from the three arguments, which lets the tests derive the name of a row's
// button: m1, ProcessExecuteAdvanced and AdvancedRun end up in
// "macro-approval-revoke-m1-ProcessExecuteAdvanced-AdvancedRun". Two rows of one macro therefore
// need to differ in capability or launch kind, or their items share a name.
MacroApprovalRow approval(std::string macro_id, std::string capability, std::string launch_kind) {
  return MacroApprovalRow{macro_id + "-" + capability + "-" + launch_kind, capability, "0123456789ab",
                          "2030-01-01T00:00:00Z", launch_kind, macro_id};
}

// A settings page whose macro callbacks write into the fields below instead of changing data. A
// confirmed delete or revocation leaves the rows where they are, so a test can go on clicking
// them. The callbacks capture `this`, so the object has to stay at its address while the window
// lives.
struct MacroSettingsView : test::Page {
  explicit MacroSettingsView(SystemColorScheme scheme = SystemColorScheme::light) : Page(876, scheme) {
    MainWindow& w = main.facade();
    MacroPage macro_page = w.macro_page();
    macro_page.on_sort_macros_requested([this](bool descending) { sorts.push_back(descending); });
    macro_page.on_revoke_definition_approvals_requested([this](const std::string& id) { revoked.push_back(id); });
    macro_page.on_revoke_all_approvals_requested([this] { ++revoked_all; });
    macro_page.on_refresh_approvals_requested([this] { ++refreshed; });
    w.on_advanced_mode_toggle_requested([this] { ++toggled; });
    // Commands and destinations go into one vector, each with its kind in front, so a single
    // comparison checks kind, index and order of arrival together.
    macro_page.on_delete_command_policy_requested(
        [this](int index) { deleted.push_back("command " + std::to_string(index)); });
    macro_page.on_delete_network_policy_requested(
        [this](int index) { deleted.push_back("network " + std::to_string(index)); });
    // Joins the arguments with bars in the order index, name, URL, methods, choice. A new
    // destination with a blank methods field reads "-1|name|url||ask"; the empty part between two
    // bars shows that the value came through empty and was not replaced.
    macro_page.on_save_network_policy_requested([this](int index, const std::string& name, const std::string& url,
                                                       const std::string& methods, bool skip) {
      saved.push_back(std::to_string(index) + "|" + name + "|" + url + "|" + methods + "|" + (skip ? "skip" : "ask"));
    });
  }
  // A missing item gives an empty string, so a comparison with real text fails with a readable
  // message instead of dereferencing null.
  QString text_of(const char* name) { return item(name) ? item(name)->property("text").toString() : QString(); }
  // Asks the accessibility interface, not the item's own text, because the two can differ: a
  // disabled macro draws "×" but is announced as 無効.
  QString label_of(const char* name) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item(name));
    return node ? node->text(QAccessible::Name) : QString();
  }
  // QQuickItem::isEnabled() takes the parents into account, so a button inside a disabled
  // container reads as disabled too. A missing item gives false as well.
  bool enabled(const char* name) { return item(name) && item(name)->isEnabled(); }
  QString ui(const char* name) { return main.root_property(name).toString(); }
  // The key goes to the window, which passes it to the item that has the focus. A test that aims
  // at a certain field has to move the focus there first.
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&main.window(), key, modifiers);
    settle();
  }
  // The page moves the focus some time after the click or state change that asks for it. Call this
  // before `has_focus`, and before sending keys that rely on the new focus.
  void wait_for_focus_timers() { test::settle_windows(); }

  // One entry per click on the sort button; true asks for descending order.
  std::vector<bool> sorts;
  std::vector<std::string> revoked, deleted, saved;
  int revoked_all = 0, refreshed = 0, toggled = 0;
};

// Starts without rows and then sets two, so the same window shows both sides of the switch between
// the empty message and the table.
TEST(MacroTable, EmptyStateOrHeaderAndOneRowPerMacro) {
  MacroSettingsView page;
  EXPECT_TRUE(page.item("macro-definitions-empty")->isVisible());
  EXPECT_FALSE(page.item("macro-table-header")->isVisible());
  EXPECT_EQ(page.item("settings_macro_list_area")->height(), 0);

  // The two rows take opposite values for compatibility and for the enabled flag, which covers
  // both branches of the actions, the status and the mark in one pass.
  page.main.facade().macro_page().set_macro_rows({macro("abc", "整形"), macro("old", "移行", false, false)});
  settle_layout();
  EXPECT_FALSE(page.item("macro-definitions-empty")->isVisible());
  EXPECT_TRUE(page.item("macro-table-header")->isVisible());
  EXPECT_EQ(page.item("settings_macro_list_area")->height(), 88);
  // Table width 876 - 24 - 32 - 32 = 788 capped by the column: 768 gives both text columns 200.
  EXPECT_EQ(page.item("macro-name-abc")->width(), 200);
  EXPECT_EQ(page.item("macro-description-abc")->width(), 200);
  EXPECT_EQ(page.label_of("macro-edit-abc"), QStringLiteral("整形を編集"));
  EXPECT_EQ(page.label_of("macro-delete-abc"), QStringLiteral("整形を削除"));
  EXPECT_EQ(page.text_of("macro-review-status-abc"), QStringLiteral("実行形式確認済み"));
  EXPECT_EQ(page.label_of("macro-enabled-abc"), QStringLiteral("有効"));
  // A migrated definition: no buttons, the read-only group, "互換外" and the red mark.
  EXPECT_EQ(page.item("macro-edit-old"), nullptr);
  // The buttons of a read-only row are not created at all. Hiding or disabling them would leave an
  // item to be found here.
  EXPECT_EQ(page.item("macro-delete-old"), nullptr);
  EXPECT_TRUE(page.item("macro-readonly-actions-old")->isVisible());
  EXPECT_EQ(page.label_of("macro-readonly-actions-old"), QStringLiteral("移行済み定義は読み取り専用"));
  EXPECT_EQ(page.text_of("macro-review-status-old"), QStringLiteral("互換外"));
  // The mark and its spoken name are checked separately, since a screen reader gets the word and
  // not the sign.
  EXPECT_EQ(page.text_of("macro-enabled-old"), QStringLiteral("×"));
  EXPECT_EQ(page.label_of("macro-enabled-old"), QStringLiteral("無効"));
}

// No sorting is done by the test's callback and no new rows are set, so the arrow has to flip in
// the page itself. The first click asks for ascending order (false, ↑), the second for descending
// (true, ↓), and the third shows that the state returns to the start instead of stopping there.
TEST(MacroTable, SortButtonAlternatesAndAsksTheLogic) {
  MacroSettingsView page;
  page.main.facade().macro_page().set_macro_rows({macro("a", "A")});
  settle_layout();
  const QString expected[] = {QStringLiteral("名前 ↑"), QStringLiteral("名前 ↓"), QStringLiteral("名前 ↑")};
  for (const QString& label : expected) {
    page.click("macro-sort-name");
    EXPECT_EQ(page.text_of("macro-sort-name"), label);
  }
  EXPECT_EQ(page.sorts, (std::vector<bool>{false, true, false}));
}

// Opening a row copies its values into the editor and discards the results of any earlier check,
// so a confirmation given for one script cannot carry over to another.
TEST(MacroTable, EditHandsTheRowToTheEditorWithAFreshCheck) {
  MacroSettingsView page;
  MacroEditorPage editor = page.main.facade().macro_editor_page();
  // Leftovers of an earlier session are planted first. Without them the expectations on the
  // confirmation, the check and the error further down could hold merely because nothing had been
  // set.
  editor.set_macro_input_check_current(true);
  editor.set_macro_review_confirmed(true);
  editor.set_macro_form_error("old error");
  page.main.facade().macro_page().set_macro_rows({macro("abc", "整形")});
  settle_layout();
  page.click("macro-edit-abc");
  EXPECT_TRUE(editor.get_macro_editor_visible());
  EXPECT_EQ(page.ui("macro_editor_definition_id"), QStringLiteral("abc"));
  // The id is also copied to the test-run property, the one the test-run overlay hands to its run
  // callback.
  EXPECT_EQ(editor.get_macro_test_run_id(), "abc");
  EXPECT_EQ(editor.get_macro_editor_name(), "整形");
  EXPECT_EQ(editor.get_macro_editor_description(), "説明 整形");
  EXPECT_EQ(editor.get_macro_editor_script(), "clipboard.readText()");
  // The detail line takes over the row's risk text.
  EXPECT_EQ(editor.get_macro_input_check_detail(), "Low");
  EXPECT_FALSE(editor.get_macro_review_confirmed());
  EXPECT_FALSE(editor.get_macro_input_check_current());
  // The wording differs from that of a new macro, which is asked to run the check without the
  // mention of a change.
  EXPECT_EQ(editor.get_macro_input_check_status(), "変更後に入力チェックを実行してください。");
  EXPECT_EQ(editor.get_macro_form_error(), "");
  // While the editor is open every button of the table is locked.
  EXPECT_FALSE(page.enabled("macro-sort-name"));
  EXPECT_FALSE(page.enabled("macro-edit-abc"));
  EXPECT_FALSE(page.enabled("macro-delete-abc"));
}

// The edit comes first to fill the editor with values from a row. Adding a macro must then clear
// the id, name and script; an id left behind would still point at the macro edited before.
TEST(MacroTable, NewMacroResetsTheEditorAfterAnEdit) {
  MacroSettingsView page;
  page.main.facade().macro_page().set_macro_rows({macro("abc", "整形")});
  settle_layout();
  page.click("macro-edit-abc");
  // Closes the editor from the logic's side before the next click, because the table's buttons are
  // locked while it is open.
  page.main.facade().macro_editor_page().set_macro_editor_visible(false);
  settle();
  page.click("macro-add");
  MacroEditorPage editor = page.main.facade().macro_editor_page();
  EXPECT_TRUE(editor.get_macro_editor_visible());
  EXPECT_EQ(page.ui("macro_editor_definition_id"), QString());
  EXPECT_EQ(editor.get_macro_editor_name(), "");
  EXPECT_EQ(editor.get_macro_editor_script(), "");
  EXPECT_EQ(editor.get_macro_input_check_detail(), "Low");
  EXPECT_EQ(editor.get_macro_input_check_status(), "入力チェックを実行してください。");
}

// The first click merely records which macro is meant; the decision is taken with separate
// buttons. While `macro_delete_target_id` is set, the row's label changes to the confirming text,
// and cancelling clears the id and restores the label.
TEST(MacroTable, TwoStepDeleteAndTheFocusComesBackToTheRow) {
  MacroSettingsView page;
  page.main.facade().macro_page().set_macro_rows({macro("abc", "整形")});
  settle_layout();
  page.click("macro-delete-abc");
  EXPECT_EQ(page.ui("settings_delete_name"), QStringLiteral("整形"));
  EXPECT_EQ(page.ui("macro_delete_target_id"), QStringLiteral("abc"));
  EXPECT_EQ(page.label_of("macro-delete-abc"), QStringLiteral("整形の削除を確定"));
  // The row's own button is disabled once its macro is the target, so a quick double click cannot
  // also count as the confirmation.
  EXPECT_FALSE(page.enabled("macro-delete-abc"));
  page.click("settings-delete-cancel");
  page.wait_for_focus_timers();
  EXPECT_EQ(page.ui("macro_delete_target_id"), QString());
  EXPECT_EQ(page.label_of("macro-delete-abc"), QStringLiteral("整形を削除"));
  EXPECT_TRUE(page.has_focus("macro-delete-abc"));
  // An empty target means that the request was used up when the row took the focus. If it stayed
  // set, the focus could be pulled back to this row later.
  EXPECT_EQ(page.main.facade().get_settings_focus_target(), "");
}

// The edited macro is the second of two rows, so giving the focus to the first edit button would
// not pass.
TEST(MacroTable, ClosingTheEditorGivesTheFocusBackToTheRowsEditButton) {
  MacroSettingsView page;
  page.main.facade().macro_page().set_macro_rows({macro("a", "A"), macro("abc", "整形")});
  settle_layout();
  page.click("macro-edit-abc");
  page.main.facade().macro_editor_page().set_macro_editor_visible(false);
  page.wait_for_focus_timers();
  EXPECT_TRUE(page.has_focus("macro-edit-abc"));
  EXPECT_EQ(page.main.facade().get_settings_focus_target(), "");
  // A request for a row that is not there waits for a part of the page that knows it.
  page.main.facade().set_settings_focus_target("macro-edit-gone");
  page.wait_for_focus_timers();
  EXPECT_EQ(page.main.facade().get_settings_focus_target(), "macro-edit-gone");
}

// Arming belongs to the definition, not to the row. Clicking m1's first row arms both rows of m1,
// clicking m2 moves the arm there, and the next click on m1 has to arm it again. The click after
// that lands on m1's other row and still confirms.
TEST(MacroApprovals, RowRevokesInTwoClicksAndArmingMovesBetweenRows) {
  MacroSettingsView page;
  EXPECT_TRUE(page.item("macro-approvals-empty")->isVisible());
  // With no approvals there is nothing to revoke, so the button is locked.
  EXPECT_FALSE(page.enabled("macro-approvals-revoke-all"));
  page.main.facade().macro_page().set_approval_rows({approval("m1", "JavaScriptDefinition", "Persistent"),
                                        approval("m1", "ProcessExecuteAdvanced", "AdvancedRun"),
                                        approval("m2", "ProcessOpenAdvanced", "AdvancedOpen")});
  settle_layout();
  EXPECT_FALSE(page.item("macro-approvals-empty")->isVisible());
  EXPECT_EQ(page.item("settings_approval_list_area")->height(), 230);
  EXPECT_EQ(page.text_of("macro-approval-m1-JavaScriptDefinition-Persistent"),
            QStringLiteral("m1 — JavaScriptDefinition / Persistent"));

  const char* m1_first = "macro-approval-revoke-m1-JavaScriptDefinition-Persistent";
  const char* m1_second = "macro-approval-revoke-m1-ProcessExecuteAdvanced-AdvancedRun";
  const char* m2 = "macro-approval-revoke-m2-ProcessOpenAdvanced-AdvancedOpen";
  page.click(m1_first);
  EXPECT_TRUE(page.revoked.empty());
  EXPECT_EQ(page.text_of(m1_second), QStringLiteral("この定義の全承認取消を確定"));  // both rows of m1
  page.click(m2);
  EXPECT_EQ(page.text_of(m1_first), QStringLiteral("この定義の承認を取り消す"));
  page.click(m1_first);  // arms m1 again, revokes nothing
  EXPECT_TRUE(page.revoked.empty());
  page.click(m1_second);
  // The callback gets the macro id, not the approval id, and gets it once although m1 has two
  // rows.
  EXPECT_EQ(page.revoked, std::vector<std::string>{"m1"});
  // An empty scope means that nothing is armed. It is cleared by the confirming click itself,
  // without waiting for the logic to send new rows.
  EXPECT_EQ(page.ui("approval_revoke_scope"), QString());
  EXPECT_EQ(page.text_of(m1_first), QStringLiteral("この定義の承認を取り消す"));
}

// The row buttons and the revoke-all button share one armed state, held in `approval_revoke_scope`
// and `approval_revoke_definition_id`. Arming one side therefore drops the other, and a click
// confirms if its own scope is already armed.
TEST(MacroApprovals, RevokeAllNeedsTwoClicksAndTheArmExpires) {
  MacroSettingsView page;
  page.main.facade().macro_page().set_approval_rows({approval("m1", "JavaScriptDefinition", "Persistent")});
  settle_layout();
  // Armed row, then the revoke-all button: it arms "all" instead of revoking.
  page.click("macro-approval-revoke-m1-JavaScriptDefinition-Persistent");
  page.click("macro-approvals-revoke-all");
  EXPECT_EQ(page.ui("approval_revoke_scope"), QStringLiteral("all"));
  // The id of the row armed before must be gone, or the scope "all" would still carry a definition
  // with it.
  EXPECT_EQ(page.ui("approval_revoke_definition_id"), QString());
  EXPECT_EQ(page.text_of("macro-approvals-revoke-all"), QStringLiteral("全承認の取消を確定"));
  page.click("macro-approvals-revoke-all");
  EXPECT_EQ(page.revoked_all, 1);
  // The row armed at the start was replaced, not carried out.
  EXPECT_TRUE(page.revoked.empty());
  EXPECT_EQ(page.text_of("macro-approvals-revoke-all"), QStringLiteral("すべての承認を取り消す"));

  // Any other action disarms: a later single click only arms again.
  page.click("macro-approvals-revoke-all");
  page.click("macro-approvals-refresh");
  EXPECT_EQ(page.refreshed, 1);
  EXPECT_EQ(page.ui("approval_revoke_scope"), QString());
  // After the refresh this is a first click again. The count stays at 1; it would be 2 if the arm
  // had survived.
  page.click("macro-approvals-revoke-all");
  EXPECT_EQ(page.revoked_all, 1);

  // And the arm runs out by itself.
  QObject* timer = page.main.object("macro_revoke_all_disarm_timer");
  ASSERT_NE(timer, nullptr);
  // The timer runs because the click just before the lookup armed the button. The lower bound on
  // its interval leaves time for the second click to arrive.
  EXPECT_TRUE(timer->property("running").toBool());
  EXPECT_GE(timer->property("interval").toInt(), 2000);
  // Disarms by hand, so that the next click arms instead of confirming. The short interval is set
  // in between and applies to that fresh arm, which keeps the test from waiting for the normal
  // time.
  page.main.set_root_property("approval_revoke_scope", "");
  settle();
  timer->setProperty("interval", 30);
  page.click("macro-approvals-revoke-all");
  // The 15 seconds are an upper limit, as the wait ends when the scope becomes empty. On failure
  // the message shows the scope that is still armed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return page.ui("approval_revoke_scope") == QString(); }, 15000))
      << page.ui("approval_revoke_scope").toStdString();
  settle();
  // The click comes after the expiry and must count as a first one, so the total is still the 1
  // from the confirmed revocation above.
  page.click("macro-approvals-revoke-all");
  EXPECT_EQ(page.revoked_all, 1);
}

// The label and the button follow the saved mode set through the facade. A click just asks the
// logic to toggle; here the callback counts it and changes nothing.
TEST(MacroAdvancedMode, ButtonFollowsTheSavedModeAndAsksTheLogic) {
  MacroSettingsView page;
  EXPECT_EQ(page.text_of("macro_advanced_mode_label"), QStringLiteral("設定: 無効"));
  EXPECT_EQ(page.text_of("settings-advanced-macro-toggle"), QStringLiteral("警告を確認して有効化"));
  EXPECT_TRUE(page.item("settings-advanced-macro-toggle")->property("primary").toBool());
  page.main.facade().settings_page().set_saved_advanced_mode_enabled(true);
  settle();
  EXPECT_EQ(page.text_of("macro_advanced_mode_label"), QStringLiteral("設定: 有効"));
  EXPECT_EQ(page.text_of("settings-advanced-macro-toggle"), QStringLiteral("無効化して全承認を失効"));
  // The button is highlighted while it offers to enable the mode and loses the highlight once it
  // offers to switch it off.
  EXPECT_FALSE(page.item("settings-advanced-macro-toggle")->property("primary").toBool());
  page.click("settings-advanced-macro-toggle");
  EXPECT_EQ(page.toggled, 1);
  EXPECT_EQ(page.text_of("macro-approval-state"), QStringLiteral("[Select Refresh approvals.]"));
}

struct PolicyPage : MacroSettingsView {
  using MacroSettingsView::MacroSettingsView;
  // The destination rows are filled by position: methods first, then name, URL pattern and the
  // skip flag. The save callback takes its values in another order, with the name and URL before
  // the methods. Two entries per list let the tests tell row 1 from row 0.
  void fill() {
    main.facade().macro_page().set_command_policy_rows({{"git", "/usr/bin/git", true}, {"make", "/usr/bin/make", false}});
    main.facade().macro_page().set_network_policy_rows({{"GET, POST", "Example API", "https://api.example.com/*", false},
                                           {"GET", "Local", "http://127.0.0.1:8080/*", true}});
    settle_layout();
  }
};

// Editing copies the row's values and index into the editor; deleting goes through one dialog
// shared by both lists, with the kind, index and name as its state.
TEST(PolicyLists, RowsShowTheirEntriesAndStartEditsAndDeletions) {
  PolicyPage page;
  ASSERT_NE(page.item("allowed_command_list"), nullptr);
  page.fill();
  EXPECT_EQ(page.label_of("command-policy-delete-1"), QStringLiteral("makeを削除"));
  EXPECT_EQ(page.label_of("network-policy-edit-0"), QStringLiteral("Example APIを編集"));

  // The old error is planted so that the expectation below proves the edit click clears it.
  page.main.facade().macro_page().set_network_policy_error("old");
  page.click("network-policy-edit-0");
  EXPECT_TRUE(page.main.facade().macro_page().get_network_policy_editor_visible());
  EXPECT_EQ(page.main.facade().macro_page().get_network_policy_editor_index(), 0);
  EXPECT_EQ(page.ui("network_policy_editor_name"), QStringLiteral("Example API"));
  EXPECT_EQ(page.ui("network_policy_editor_url_pattern"), QStringLiteral("https://api.example.com/*"));
  EXPECT_EQ(page.ui("network_policy_editor_methods"), QStringLiteral("GET, POST"));
  EXPECT_FALSE(page.main.root_property("network_policy_editor_skip_confirmation").toBool());
  EXPECT_EQ(page.main.facade().macro_page().get_network_policy_error(), "");
  // Every row button is locked while the dialog is open.
  for (const char* button : {"command-policy-delete-0", "network-policy-edit-1", "network-policy-delete-1",
                             "network-policy-add"}) {
    EXPECT_FALSE(page.enabled(button)) << button;
  }
  page.key(Qt::Key_Escape);  // the focus is not in the dialog yet: the window's own handling
  // Closes the editor from outside, so the deletions below do not depend on what Escape did. Their
  // buttons stay locked until then.
  page.main.facade().macro_page().set_network_policy_editor_visible(false);
  settle();

  // Both cases use the second row, so an index stuck at 0 or at the resting value -1 would show.
  struct Case {
    const char* button;
    const char* kind;
    int index;
    const char* name;
  } cases[] = {{"command-policy-delete-1", "command", 1, "make"}, {"network-policy-delete-1", "network", 1, "Local"}};
  for (const Case& c : cases) {
    page.click(c.button);
    EXPECT_EQ(page.ui("policy_delete_kind"), QString::fromUtf8(c.kind));
    EXPECT_EQ(page.main.facade().macro_page().get_policy_delete_index(), c.index);
    EXPECT_EQ(page.ui("policy_delete_name"), QString::fromUtf8(c.name));
    // Confirming reports to the logic and puts the dialog back to rest, with an empty kind and
    // index -1. The next case relies on that to open it again.
    page.click("policy-delete-confirm");
    EXPECT_EQ(page.ui("policy_delete_kind"), QString());
    EXPECT_EQ(page.main.facade().macro_page().get_policy_delete_index(), -1);
  }
  EXPECT_EQ(page.deleted, (std::vector<std::string>{"command 1", "network 1"}));
}

// A new destination starts from fixed values: index -1, no name, the method GET and no skipping of
// the confirmation. The stale error has to go here just as it does for an edit.
TEST(PolicyLists, EmptyListsShowTheirBoxesAndNewDestinationsAsk) {
  PolicyPage page;
  EXPECT_TRUE(page.main.object("allowed_command_list") != nullptr);
  page.main.facade().macro_page().set_network_policy_error("old");
  page.click("network-policy-add");
  // The same -1 is later handed to the save callback and tells the logic that this is a new entry,
  // not an edited row.
  EXPECT_EQ(page.main.facade().macro_page().get_network_policy_editor_index(), -1);
  EXPECT_EQ(page.ui("network_policy_editor_name"), QString());
  EXPECT_EQ(page.ui("network_policy_editor_methods"), QStringLiteral("GET"));
  EXPECT_FALSE(page.main.root_property("network_policy_editor_skip_confirmation").toBool());
  EXPECT_EQ(page.main.facade().macro_page().get_network_policy_error(), "");
  EXPECT_EQ(page.text_of("network_policy_editor_title"), QStringLiteral("許可済み通信先"));
  EXPECT_FALSE(page.item("network-policy-skip-confirmation")->property("checked").toBool());
}

// The dialog opens with the focus on the cancel button, so a stray Enter keeps the entry. Tab
// moves to the confirm button, and a second Tab wraps round to cancel. A new window per case keeps
// the focus and the recorded deletions of one case out of the next.
TEST(PolicyDeleteDialog, KeysAndFocus) {
  struct Case {
    const char* what;
    std::vector<Qt::Key> keys;
    Qt::KeyboardModifiers modifiers;
    bool deletes;
  } cases[] = {
      {"Enter right after it opened keeps the entry", {Qt::Key_Return}, {}, false},
      {"Esc", {Qt::Key_Escape}, {}, false},
      {"Shift+Esc", {Qt::Key_Escape}, Qt::ShiftModifier, false},
      {"Ctrl+Esc", {Qt::Key_Escape}, Qt::ControlModifier, false},
      {"Tab then Space confirms", {Qt::Key_Tab, Qt::Key_Space}, {}, true},
      {"Tab twice comes back to no", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PolicyPage page;
    page.fill();
    page.click("network-policy-delete-0");
    // The keys must not be sent before the focus has reached the dialog; until then they would go
    // to whatever had it before.
    page.wait_for_focus_timers();
    EXPECT_TRUE(page.has_focus("policy-delete-cancel"));
    for (Qt::Key key : c.keys) page.key(key, c.modifiers);
    // The dialog is closed in all the cases; the recorded deletions tell whether it was by
    // confirming or by keeping the entry.
    EXPECT_EQ(page.ui("policy_delete_kind"), QString());
    EXPECT_EQ(page.deleted, c.deletes ? std::vector<std::string>{"network 0"} : std::vector<std::string>{});
  }
}

// Sets the dialog's state directly instead of clicking a row, which makes it possible to try a
// kind that no list produces. "network" selects the destination wording; "other" falls back to the
// command wording and to the command callback, which is why the last recorded entry is "command
// 3".
TEST(PolicyDeleteDialog, MessageCardAndOutsideClicks) {
  struct Case {
    const char* kind;
    const char* name;
    const char* message;
  } cases[] = {
      {"command", "git", "許可済みコマンド「git」を削除してもよろしいですか？"},
      {"network", "Example API", "許可済み通信先「Example API」を削除してもよろしいですか？"},
      {"other", "", "許可済みコマンド「」を削除してもよろしいですか？"},
  };
  PolicyPage page;
  for (const Case& c : cases) {
    page.main.set_root_property("policy_delete_name", QString::fromUtf8(c.name));
    page.main.set_root_property("policy_delete_kind", QString::fromUtf8(c.kind));
    // No rows were set on this page, so 3 matches no entry. The dialog passes the index on as it
    // was given.
    page.main.facade().macro_page().set_policy_delete_index(3);
    settle_layout();
    EXPECT_EQ(page.text_of("policy_delete_message"), QString::fromUtf8(c.message));
    QQuickItem* card = page.item("policy-delete-dialog");
    EXPECT_EQ(card->width(), 460);
    EXPECT_EQ(card->height(), 190);
    // Clicks beside the card. The dialog must stay open, so leaving it takes a button or a key.
    QTest::mouseClick(&page.main.window(), Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_EQ(page.ui("policy_delete_kind"), QString::fromUtf8(c.kind));  // still open
    page.click("policy-delete-confirm");
  }
  EXPECT_EQ(page.deleted, (std::vector<std::string>{"command 3", "network 3", "command 3"}));
}

// Follows one card through a refused save, a save with odd values and a save after typing. The
// page tests for emptiness and nothing more; trimming or judging the values is left to the logic
// behind the callback.
TEST(NetworkDestinationEditor, SaveChecksOnlyTheEmptyFieldsAndPassesValuesAsTyped) {
  PolicyPage page;
  page.fill();
  page.click("network-policy-add");
  page.click("network-policy-save");
  EXPECT_EQ(page.main.facade().macro_page().get_network_policy_error(), "表示名とURL パターンを入力してください。");
  EXPECT_TRUE(page.item("network-policy-error")->isVisible());
  EXPECT_TRUE(page.saved.empty());
  // Three spaces are not empty, so the name passes and arrives untrimmed. An empty methods field
  // is accepted as well.
  page.main.set_root_property("network_policy_editor_name", "   ");
  page.main.set_root_property("network_policy_editor_url_pattern", "https://h.example/*");
  page.main.set_root_property("network_policy_editor_methods", "");
  settle();
  EXPECT_EQ(page.item("network-policy-name")->property("text").toString(), QStringLiteral("   "));
  page.click("network-policy-save");
  // Comparing the whole vector also shows that the refused save reported nothing. The card is
  // still in use after the save, as the steps below go on typing into it.
  EXPECT_EQ(page.saved, std::vector<std::string>{"-1|   |https://h.example/*||ask"});
  // Typing goes straight to the window; a ticked option saves as skipping.
  page.item("network-policy-url")->forceActiveFocus();
  page.key(Qt::Key_End);
  test::type_text(page.main.window(), "x");
  page.click("network-policy-skip-confirmation");
  page.click("network-policy-save");
  EXPECT_EQ(page.saved.back(), "-1|   |https://h.example/*x||skip");
  // The title follows the index at once; Esc inside the card closes.
  page.main.facade().macro_page().set_network_policy_editor_index(2);
  settle();
  // The title depends on the index alone: -1 gave the title for a new entry, and 2 gives the
  // editing title although the page holds just two destinations, 0 and 1.
  EXPECT_EQ(page.text_of("network_policy_editor_title"), QStringLiteral("許可済み通信先の編集"));
  // Escape has to reach the card's own handling, so one of its fields takes the focus first.
  page.item("network-policy-name")->forceActiveFocus();
  page.key(Qt::Key_Escape);
  EXPECT_FALSE(page.main.facade().macro_page().get_network_policy_editor_visible());
}

// The card is 700 by 500 and centred when there is room: in 900 by 600 that leaves (900 - 700) / 2
// = 100 and (600 - 500) / 2 = 50. In 400 by 300 it shrinks to keep 16 on each side, which gives
// 400 - 32 = 368 and 300 - 32 = 268.
TEST(NetworkDestinationEditor, CardGeometry) {
  struct Case {
    int width, height;
    QRectF card;
  } cases[] = {{900, 600, {100, 50, 700, 500}}, {400, 300, {16, 16, 368, 268}}};
  for (const Case& c : cases) {
    test::OffscreenMainWindow main(SystemColorScheme::light, c.width, c.height);
    main.facade().macro_page().set_network_policy_editor_visible(true);
    settle_layout();
    QQuickItem* card = main.item("network-policy-editor");
    ASSERT_NE(card, nullptr);
    // Mapping to the scene checks the position in the window along with the size.
    EXPECT_EQ(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())), c.card) << c.width;
  }
}

// One picture of each list with rows, and of each dialog, in both schemes.
TEST(MacroSettingsLook, ListsAndDialogsInBothSchemes) {
  for (auto scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    const QString suffix = scheme == SystemColorScheme::dark ? "_dark" : "_light";
    // The scheme is handed over when the window is built, so each scheme gets a page of its own.
    PolicyPage page(scheme);
    page.main.facade().macro_page().set_macro_rows({macro("abc", "整形"), macro("old-id", "名称なしの移行マクロ", false, false)});
    page.main.facade().macro_page().set_approval_rows({approval("m1", "JavaScriptDefinition", "Persistent"),
                                          approval("m2", "ProcessExecuteAdvanced", "AdvancedRun")});
    // Besides adding the policies, this settles the layout, so the macro and approval rows set
    // above are in place before the first picture.
    page.fill();
    page.scroll_into_view(page.item("macro-table-header"));
    test::compare_with_golden(page.main.window().grabWindow(), "macro_settings_table" + suffix);
    page.scroll_into_view(page.item("settings_approval_list_area"));
    test::compare_with_golden(page.main.window().grabWindow(), "macro_settings_approvals" + suffix);
    page.scroll_into_view(page.item("network-policy-add"));
    test::compare_with_golden(page.main.window().grabWindow(), "macro_settings_policies" + suffix);
    page.click("network-policy-edit-0");
    // Sets an error so that the picture of the editor includes the error line.
    page.main.facade().macro_page().set_network_policy_error("表示名とURL パターンを入力してください。");
    settle_layout();
    test::compare_with_golden(page.main.window().grabWindow(), "network_destination_editor" + suffix);
    // The row buttons are locked while the editor is visible, so the delete click below needs it
    // closed.
    page.main.facade().macro_page().set_network_policy_editor_visible(false);
    settle();
    page.click("network-policy-delete-0");
    // Waits until the focus has reached the dialog, so that the picture does not depend on when it
    // moves.
    page.wait_for_focus_timers();
    test::compare_with_golden(page.main.window().grabWindow(), "policy_delete_dialog" + suffix);
  }
}

}  // namespace
}  // namespace rararodar
