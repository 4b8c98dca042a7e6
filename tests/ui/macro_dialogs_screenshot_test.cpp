// What a user sees of the macro editor, the approval dialog, the host API reference and the macro
// message window, in both colour schemes, against committed goldens.
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include "app/macro_editor/macro_message_driver.h"
#include "offscreen_window.h"

namespace rararodar {
namespace {

// Renders the macro windows with fixed content and compares each image with a golden whose name
// ends in the scheme. The editor, the reference and the approval dialog are filled through the
// main window's facade and captured by grab(). The message window takes another path: a second
// thread posts a request into a slot, and a driver on the test's thread turns it into a window
// with a QML engine of its own.
QString scheme_name(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

// The font is named outright, so that the Japanese text does not depend on the machine's default
// choice. The editor is made visible last, with its values already in place.
void fill_editor(MainWindow& window) {
  window.set_content_font_family("Noto Sans Mono CJK JP");
  MacroEditorPage page = window.macro_editor_page();
  page.set_macro_editor_name("大文字に変換");
  page.set_macro_editor_description("クリップボードのテキストを大文字にします");
  page.set_macro_editor_script("const text = clip.readText();\nreturn text.toUpperCase();");
  page.set_macro_editor_accepts_text(true);
  page.set_macro_editor_enabled(true);
  page.set_macro_input_check_detail("Medium");
  page.set_macro_input_check_status("入力チェック成功 · リスク Medium · capability: ClipboardRead, ProcessExecute");
  page.set_macro_input_check_current(true);
  page.set_macro_review_confirmed(true);
  page.set_macro_editor_visible(true);
}

// RGB32 has no transparency, so the image that is compared holds colours only, in one known
// format.
QImage grab(test::OffscreenMainWindow& main) {
  test::settle_windows();
  return main.window().grabWindow().convertToFormat(QImage::Format_RGB32);
}

// The parameter is true for the dark scheme.
class MacroDialogsLook : public ::testing::TestWithParam<bool> {};

TEST_P(MacroDialogsLook, EditorMatchesItsGolden) {
  const bool dark = GetParam();
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  fill_editor(main.facade());
  test::compare_with_golden(grab(main), QStringLiteral("macro_editor_") + scheme_name(dark));
}

// A message comes at the form's end, below the buttons: the form is scrolled to it.
TEST_P(MacroDialogsLook, EditorScrolledToItsMessageMatchesItsGolden) {
  const bool dark = GetParam();
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  fill_editor(main.facade());
  main.facade().macro_editor_page().set_macro_form_error(
      "保存できません。入力チェックの確認、形式、または外部変更を確認してください。");
  test::compare_with_golden(grab(main), QStringLiteral("macro_editor_end_") + scheme_name(dark));
}

TEST_P(MacroDialogsLook, HostApiReferenceMatchesItsGolden) {
  const bool dark = GetParam();
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  fill_editor(main.facade());
  main.set_root_property("host_api_dialog_visible", true);
  test::compare_with_golden(grab(main), QStringLiteral("macro_host_api_reference_") + scheme_name(dark));
}

TEST_P(MacroDialogsLook, ApprovalDialogMatchesItsGolden) {
  const bool dark = GetParam();
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  MacroApprovalDialog dialog = main.facade().macro_approval_dialog();
  dialog.set_macro_approval_definition_id("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  dialog.set_macro_approval_capabilities("ClipboardRead, NetworkHttp, ProcessExecute");
  dialog.set_macro_approval_definition_hash("sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
  dialog.set_macro_approval_dialog_visible(true);
  test::compare_with_golden(grab(main), QStringLiteral("macro_approval_") + scheme_name(dark));
}

TEST_P(MacroDialogsLook, MessageWindowMatchesItsGolden) {
  const bool dark = GetParam();
  test::ensure_offscreen_application();
  // Declared before the driver, whose loader uses the engine and the provider by reference. Locals
  // are destroyed in reverse order, so the driver goes first.
  QQmlEngine engine;
  test::fail_on_program_qml_warnings(engine);
  FixedColorSchemeProvider provider{dark ? SystemColorScheme::dark : SystemColorScheme::light};
  auto slot = std::make_shared<MacroMessageSlot>();
  MacroMessageDriver driver(
      slot, [&] { return load_macro_message_window(engine, provider); },
      [] { return QStringLiteral("Noto Sans CJK JP"); });
  // The request comes from another thread, while this one stays free to run the event loop and the
  // driver.
  std::thread poster([&slot] {
    (void)submit_macro_message_request(slot, MacroMessageKey{std::string(64, 'a'), 1, 1},
                                       MessagePayload{"3件のテキストを大文字に変換します。\nよろしいですか？", "確認",
                                                      MessageButtons::OkCancel},
                                       [] { return UserInteractionVerdict::GoOn; });
  });
  // Runs events until the request has reached the slot, for 15 seconds at most; a refresh before
  // that would find nothing to show.
  ASSERT_TRUE(QTest::qWaitFor([&] { return slot->pending().has_value(); }, 15000));
  // Called by hand, so the window is there for the next line without waiting for anything else to
  // wake the driver.
  driver.refresh();
  ASSERT_NE(driver.shown_window(), nullptr);
  QQuickWindow& window = driver.shown_window()->window();
  window.resize(1000, 760);
  // The content item takes on the new size only once the resize has been handled, and a grab
  // before that could have the wrong dimensions.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.contentItem()->size() == QSizeF(1000, 760); }, 15000));
  test::settle();
  const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
  // Nobody answers the message here, so the driver is stopped before the thread is joined; the
  // join could otherwise wait on an open request. The comparison comes last, when no thread is
  // left running.
  driver.stop();
  poster.join();
  test::compare_with_golden(image, QStringLiteral("macro_message_window_") + scheme_name(dark));
}

// Bool() yields false and true, so the five cases become ten tests, with names ending in /Light or
// /Dark.
INSTANTIATE_TEST_SUITE_P(BothSchemes, MacroDialogsLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace rararodar
