// What assistive technology finds in the macro editor: role and label of each exposed element, read
// through Qt's accessibility interfaces, with the enabled state the press actions obey.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include "offscreen_window.h"

namespace rararodar {
namespace {

// Finds the editor's items by id in an offscreen window and asks Qt for the accessibility
// interface of each. One test compares role, name and enabled flag with a table, first with the
// editor in the open and then with the host API reference over it. The other fires press actions
// and reads their effect from the page object. Its steps share one form, so their order counts:
// the confirmation can be ticked only once a check is current, and closing asks first only because
// the form was edited. Changes are settled before they are read.
struct Node {
  const char* id;
  QAccessible::Role role;
  const char* label;  // nullptr: not checked (text inputs report their value)
};

// The editor's exposed elements that carry an id, in form order.
const Node kEditorNodes[] = {
    {"macro-editor", QAccessible::Grouping, "クリップボード・マクロ"},
    {"macro-editor-close", QAccessible::Button, "閉じる"},
    {"macro-name", QAccessible::EditableText, nullptr},
    {"macro-description", QAccessible::EditableText, nullptr},
    {"macro-enabled", QAccessible::CheckBox, "有効"},
    {"macro-input-text", QAccessible::CheckBox, "テキスト"},
    {"macro-input-html", QAccessible::CheckBox, "HTML"},
    {"macro-input-image", QAccessible::CheckBox, "画像"},
    {"macro-input-files", QAccessible::CheckBox, "ファイル"},
    {"macro-validation-status", QAccessible::EditableText, nullptr},
    {"macro-risk", QAccessible::EditableText, nullptr},
    {"macro-ai-request", QAccessible::EditableText, nullptr},
    {"macro-ai-disclosure", QAccessible::StaticText,
     "AIから生成すると、この指示をmacro-authoring目的で選択中のAIプロバイダーへ送信します。"},
    {"macro-ai-generate", QAccessible::Button, "AI から生成"},
    {"macro-review", QAccessible::Button, "入力チェック"},
    {"macro-script", QAccessible::EditableText, "JavaScript"},
    {"macro-host-api-help", QAccessible::Button, "Host API リファレンスを開く"},
    {"macro-review-summary", QAccessible::StaticText, "入力チェックを実行してください。"},
    {"macro-review-confirm", QAccessible::CheckBox, "表示されたcapabilityとリスクを確認しました"},
    {"macro-save", QAccessible::Button, "保存"},
    {"macro-cancel", QAccessible::Button, "キャンセル"},
};

TEST(MacroEditorAccessibility, EveryElementHasItsRoleLabelAndEnabledState) {
  test::OffscreenMainWindow main(SystemColorScheme::light, 1000, 760);
  MacroEditorPage page = main.facade().macro_editor_page();
  page.set_macro_editor_accepts_text(true);
  page.set_macro_editor_enabled(true);
  page.set_macro_input_check_detail("Low");
  // The table expects this same text as the label of macro-review-summary, so the two have to be
  // changed together.
  page.set_macro_input_check_status("入力チェックを実行してください。");
  page.set_macro_editor_visible(true);
  test::settle();

  // An ASSERT inside the lambda leaves only the lambda: the remaining nodes of that pass are
  // skipped, but the test goes on.
  const auto check_all = [&](bool covered) {
    for (const Node& node : kEditorNodes) {
      SCOPED_TRACE(node.id);
      QQuickItem* item = main.item(QString::fromUtf8(node.id));
      ASSERT_NE(item, nullptr);
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
      ASSERT_NE(accessible, nullptr);
      EXPECT_EQ(accessible->role(), node.role);
      if (node.label != nullptr) {
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(node.label));
      }
      // Groups and static texts do nothing when pressed, so their enabled flag is not compared.
      const bool control = node.role != QAccessible::Grouping && node.role != QAccessible::StaticText;
      if (!control) continue;
      // The confirmation follows the check as well; every other control only the reference. (Qt 6.4's
      // bridge reports no disabled state for Qt Quick items; the item's own flag is what the actions obey.)
      const bool expect_enabled = !covered && std::string(node.id) != "macro-review-confirm";
      // No check is made current in this test, so macro-review-confirm is disabled in both passes.
      // macro-save, for one, is expected enabled in the first and disabled in the second.
      EXPECT_EQ(item->isEnabled(), expect_enabled);
    }
  };
  check_all(false);
  main.set_root_property("host_api_dialog_visible", true);
  test::settle();
  // The second pass repeats roles and labels too: covering the editor may change only the enabled
  // flags.
  check_all(true);

  // Read-only fields say so; the placeholder of the AI area has no blank, its caption has one.
  main.set_root_property("host_api_dialog_visible", false);
  test::settle();
  // These fields have the same EditableText role as macro-name and are enabled like it, so the
  // readOnly state is what tells a screen reader that they cannot be edited.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(main.item("macro-risk"))->state().readOnly);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(main.item("macro-validation-status"))->state().readOnly);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(main.item("macro-name"))->state().readOnly);
  EXPECT_EQ(main.item("macro-ai-request")->property("placeholderText").toString(), QString::fromUtf8("AIに作らせる指示"));
  EXPECT_EQ(main.item("macro-name")->property("placeholderText").toString(), QString::fromUtf8("マクロ名"));
}

TEST(MacroEditorAccessibility, PressActionsDoWhatAClickDoes) {
  test::OffscreenMainWindow main(SystemColorScheme::light, 1000, 760);
  MacroEditorPage page = main.facade().macro_editor_page();
  int checks = 0;
  // The handler only counts the requests and delivers no result, so the check stays out of date
  // until the test marks it as current.
  page.on_check_macro_input_requested(
      [&checks](const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) {
        ++checks;
      });
  page.set_macro_editor_visible(true);
  test::settle();
  // Settles after the action, so that the expectations after each press see its finished effect.
  const auto press = [&](const char* id) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(main.item(QString::fromUtf8(id)));
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr) << id;
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    test::settle();
  };
  press("macro-review");
  EXPECT_EQ(checks, 1);
  press("macro-input-image");
  EXPECT_TRUE(page.get_macro_editor_accepts_image());
  press("macro-review-confirm");
  EXPECT_FALSE(page.get_macro_review_confirmed()) << "disabled until a check is current";
  // Stands in for the answer to the check, which enables the confirmation; the same press then
  // takes effect.
  page.set_macro_input_check_current(true);
  test::settle();
  press("macro-review-confirm");
  EXPECT_TRUE(page.get_macro_review_confirmed());
  main.set_root_property("host_api_dialog_visible", true);
  test::settle();
  press("macro-review");
  // Text input was never switched on in this test, so a press that got through would turn the
  // value to true.
  press("macro-input-text");
  EXPECT_EQ(checks, 1) << "nothing reacts while the reference covers the editor";
  EXPECT_FALSE(page.get_macro_editor_accepts_text());
  main.set_root_property("host_api_dialog_visible", false);
  test::settle();
  // The ticks set above are the edits. The first press therefore only brings up the question, and
  // the editor closes when the discard button is pressed.
  press("macro-editor-close");
  EXPECT_TRUE(page.get_macro_editor_visible()) << "the form was edited: closing asks first";
  press("macro-editor-discard-confirm");
  EXPECT_FALSE(page.get_macro_editor_visible());
}

}  // namespace
}  // namespace rararodar
