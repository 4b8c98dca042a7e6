// The AI consent dialog driven offscreen through the main window's properties, with recording handlers:
// what Confirm resumes (and when it resumes nothing), the two Escapes, the explanation by purpose and the
// panel's place.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <string>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::settle;

// Test fixture that owns the window and logs, in order, each handler call the dialog or the pages
// make. The handlers capture this, so a Consent must stay where it was constructed and must not be
// copied or moved.
struct Consent {
  explicit Consent(SystemColorScheme scheme = SystemColorScheme::light, int width = 1000, int height = 760)
      : main(scheme, width, height) {
    MainWindow& window = main.facade();
    // Plays the application's part in a confirmation: it logs the purpose, then writes the answer
    // into the granted property before returning. Whether anything is resumed afterwards depends
    // on that property, which is how a test with grant set to false gets a confirmation without a
    // run.
    window.ai_consent_dialog().on_confirm_ai_consent_requested([this](const std::string& purpose) {
      calls.push_back("confirm(" + purpose + ")");
      main.facade().ai_consent_dialog().set_ai_consent_granted(grant);
    });
    window.ai_consent_dialog().on_ai_consent_dismissed([this] { calls.push_back("dismissed"); });
    window.home_page().on_run_transformation_requested(
        [this](const std::string& id, const std::string& text, bool paste) {
          calls.push_back("run(" + id + "," + text + "," + (paste ? "paste" : "no paste") + ")");
        });
    window.macro_editor_page().on_generate_macro_with_ai_requested(
        [this](const std::string& instruction) { calls.push_back("generate(" + instruction + ")"); });
    // Logs keys that get as far as the window's shortcut handler and reports them as handled. The
    // Escape test relies on this to notice a key that slips past the open dialog.
    window.on_shortcut_key_pressed([this](const std::string& name, bool, bool, bool) {
      calls.push_back("key " + name);
      return true;
    });
    main.window().requestActivate();
    // Key events and focus need an active window. This is EXPECT and not ASSERT because the ASSERT
    // macros return from the function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    settle();
  }

  // Fills in the request and shows the dialog last, so that it appears with its texts and pending
  // run already in place. The granted flag is reset each time, or a yes from an earlier
  // confirmation in the same window would carry over. Paste is always pending, hence the "paste"
  // in the expected run entries.
  void open(const std::string& purpose, const std::string& pending_id = "", const std::string& pending_text = "") {
    AiConsentDialog dialog = main.facade().ai_consent_dialog();
    dialog.set_ai_consent_binding_summary(
        "Provider: ollama | Backend: not-applicable | Model: llama3 | Endpoint: http://127.0.0.1:11434 | Purpose: " +
        purpose);
    dialog.set_ai_consent_payload_text("Payload type: UTF-8 text | Size: 12 bytes");
    dialog.set_ai_consent_purpose(purpose);
    dialog.set_ai_consent_pending_transformation_id(pending_id);
    dialog.set_ai_consent_pending_argument(pending_text);
    dialog.set_ai_consent_pending_paste(true);
    dialog.set_ai_consent_granted(false);
    dialog.set_ai_consent_dialog_visible(true);
    settle();
  }

  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  // Clicks the middle of the named item, converted to window coordinates. A missing item ends only
  // this helper through ASSERT_NE; the calling test goes on and reports its own failures too.
  void click(const char* name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name;
    QTest::mouseClick(&main.window(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    settle();
  }
  // Closing must do three things: turn the visible property off, empty the pending id and argument
  // so that a later confirmation cannot pick up old values, and remove the panel so that it is no
  // longer found by name.
  void expect_closed_and_cleared() {
    EXPECT_FALSE(main.facade().ai_consent_dialog().get_ai_consent_dialog_visible());
    EXPECT_EQ(main.facade().ai_consent_dialog().get_ai_consent_pending_transformation_id(), "");
    EXPECT_EQ(main.facade().ai_consent_dialog().get_ai_consent_pending_argument(), "");
    EXPECT_EQ(item("ai-consent-dialog"), nullptr);
  }

  test::OffscreenMainWindow main;
  std::vector<std::string> calls;
  // The answer the confirm handler gives; set it before clicking Confirm.
  bool grant = true;
};

TEST(AiConsentDialog, ConfirmWithConsentResumesThePendingRunOnce) {
  Consent consent;
  consent.open("transformation-custom", "custom-1", "copied text");
  consent.click("ai-consent-confirm");
  // Comparing the whole list checks the order and that the run happens once: the handler is asked
  // first, then custom-1 runs with the pending text and paste flag. The outer parentheses keep the
  // preprocessor from splitting the macro argument at the comma between the two strings.
  EXPECT_EQ(consent.calls,
            (std::vector<std::string>{"confirm(transformation-custom)", "run(custom-1,copied text,paste)"}));
  consent.expect_closed_and_cleared();
}

// Each block builds its own window, so no state passes between them. The first refuses consent;
// the second grants it, but the purpose smart-actions-recommendation starts no run even with a
// transformation id pending. Both must still close and clear the dialog.
TEST(AiConsentDialog, ConfirmResumesNothingWithoutConsentOrForSmartActions) {
  {
    Consent consent;
    consent.grant = false;
    consent.open("transform", "text.ai.translate", "x");
    consent.click("ai-consent-confirm");
    EXPECT_EQ(consent.calls, std::vector<std::string>{"confirm(transform)"});
    consent.expect_closed_and_cleared();
  }
  {
    Consent consent;
    consent.open("smart-actions-recommendation", "text.ai.translate", "x");
    consent.click("ai-consent-confirm");
    EXPECT_EQ(consent.calls, std::vector<std::string>{"confirm(smart-actions-recommendation)"});
    consent.expect_closed_and_cleared();
  }
}

// The pending argument serves as the instruction here, and no transformation id is set. With the
// editor hidden a granted confirmation logs only itself; with the editor visible the same request
// also logs generate(make a macro).
TEST(AiConsentDialog, MacroAuthoringGeneratesOnlyWhileTheEditorIsOpen) {
  Consent consent;
  consent.open("macro-authoring", "", "make a macro");
  consent.click("ai-consent-confirm");
  EXPECT_EQ(consent.calls, std::vector<std::string>{"confirm(macro-authoring)"}) << "the macro editor is closed";

  consent.calls.clear();
  consent.main.facade().macro_editor_page().set_macro_editor_visible(true);
  consent.open("macro-authoring", "", "make a macro");
  consent.click("ai-consent-confirm");
  EXPECT_EQ(consent.calls, (std::vector<std::string>{"confirm(macro-authoring)", "generate(make a macro)"}));
  consent.expect_closed_and_cleared();
}

TEST(AiConsentDialog, CancelAndBothEscapesDismiss) {
  Consent consent;
  consent.open("transform", "text.ai.translate", "x");
  consent.click("ai-consent-cancel");
  EXPECT_EQ(consent.calls, std::vector<std::string>{"dismissed"});
  consent.expect_closed_and_cleared();

  // The question takes the keys when it opens, on キャンセル; Escape dismisses.
  consent.calls.clear();
  consent.open("transform", "text.ai.translate", "x");
  // Waits until Cancel holds the focus, as an Escape sent earlier might not reach the dialog. The
  // 15000 milliseconds are an upper limit; the wait ends as soon as the condition is true.
  ASSERT_TRUE(QTest::qWaitFor([&] { return consent.item("ai-consent-cancel")->property("focused").toBool(); }, 15000));
  QTest::keyClick(&consent.main.window(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(consent.calls, std::vector<std::string>{"dismissed"});
  EXPECT_FALSE(consent.main.facade().ai_consent_dialog().get_ai_consent_dialog_visible());

  // Other keys reach nothing behind the dialog; Escape still dismisses and clears the pending run.
  consent.calls.clear();
  consent.open("transform", "text.ai.translate", "x");
  ASSERT_TRUE(QTest::qWaitFor([&] { return consent.item("ai-consent-cancel")->property("focused").toBool(); }, 15000));
  // A letter and an arrow key stand for typing and navigation. Either one reaching the shortcut
  // handler would add an entry beginning with "key " to the log.
  QTest::keyClick(&consent.main.window(), Qt::Key_A);
  QTest::keyClick(&consent.main.window(), Qt::Key_Down);
  settle();
  EXPECT_TRUE(consent.calls.empty()) << "other keys do nothing in the dialog";
  EXPECT_TRUE(consent.main.facade().ai_consent_dialog().get_ai_consent_dialog_visible());
  QTest::keyClick(&consent.main.window(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(consent.calls, std::vector<std::string>{"dismissed"});
  consent.expect_closed_and_cleared();
}

TEST(AiConsentDialog, BackdropPressChangesNothing) {
  Consent consent;
  consent.open("transform", "text.ai.translate", "x");
  // In a window 1000 wide the panel starts 160 from the left, so the point (4, 4) lies on the
  // backdrop.
  QTest::mouseClick(&consent.main.window(), Qt::LeftButton, {}, QPoint(4, 4));
  settle();
  EXPECT_TRUE(consent.calls.empty());
  EXPECT_TRUE(consent.main.facade().ai_consent_dialog().get_ai_consent_dialog_visible());
}

TEST(AiConsentDialog, ExplanationFollowsThePurposeExactly) {
  const char* transform_text = "この変換はクリップボードの内容を外部AIへ送信します。送信先と目的を確認してください。";
  // Only the exact spelling selects a special text: "Macro-Authoring" with capitals, an empty
  // purpose and an unlisted one all fall back to the transform text.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"smart-actions-recommendation",
       "有効化後に取得するクリップボードのテキスト本文をAIへ送信し、おすすめの変換を選定します。送信先と目的を確認してください。"},
      {"macro-authoring",
       "入力したマクロ作成の指示と生成用プロンプトを外部AIへ送信します。クリップボードの内容は送りません。送信先と目的を確認してください。"},
      {"Macro-Authoring", transform_text},
      {"", transform_text},
      {"transformation-custom", transform_text},
  };
  Consent consent;
  consent.open("transform");
  for (const auto& [purpose, text] : cases) {
    SCOPED_TRACE(purpose);
    // The purpose changes while the dialog stays open, so the text has to follow the property and
    // not just the value present at opening.
    consent.main.facade().ai_consent_dialog().set_ai_consent_purpose(purpose);
    settle();
    EXPECT_EQ(consent.item("ai_consent_explanation")->property("text").toString(), QString::fromUtf8(text));
  }
  EXPECT_EQ(consent.item("ai-consent-payload-metadata")->property("text").toString(),
            QStringLiteral("Payload type: UTF-8 text | Size: 12 bytes"));
}

// A window size and the panel rectangle expected in it, in scene coordinates.
struct PanelCase {
  int width, height;
  QRectF panel;
};

TEST(AiConsentDialog, PanelIsCentredWithButtonsAtTheRight) {
  // The small window leaves a margin of 16 on each side: 400 - 32 = 368 and 300 - 32 = 268. In the
  // large one the panel is 680 by 360 and centred: (1000 - 680) / 2 = 160 and (800 - 360) / 2 =
  // 220.
  const std::vector<PanelCase> cases = {{400, 300, QRectF(16, 16, 368, 268)}, {1000, 800, QRectF(160, 220, 680, 360)}};
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width));
    Consent consent(SystemColorScheme::light, c.width, c.height);
    // Lowered before the resize, since a larger minimum size would keep the window from shrinking
    // to 400 by 300.
    consent.main.window().setMinimumSize(QSize(1, 1));
    consent.main.window().resize(c.width, c.height);
    consent.open("transform");
    QQuickItem* panel = consent.item("ai-consent-dialog");
    ASSERT_NE(panel, nullptr);
    const QRectF drawn = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    EXPECT_EQ(drawn, c.panel);
    QQuickItem* confirm = consent.item("ai-consent-confirm");
    QQuickItem* cancel = consent.item("ai-consent-cancel");
    const QRectF confirm_rect = confirm->mapRectToScene(QRectF(0, 0, confirm->width(), confirm->height()));
    const QRectF cancel_rect = cancel->mapRectToScene(QRectF(0, 0, cancel->width(), cancel->height()));
    EXPECT_EQ(confirm_rect.width(), 150);
    EXPECT_EQ(cancel_rect.width(), 120);
    // Confirm is the rightmost button, 30 inside the panel's edge, with Cancel 8 to its left. For
    // the large window the panel ends at 840, so Confirm spans 660 to 810 and Cancel 532 to 652.
    EXPECT_EQ(drawn.right() - confirm_rect.right(), 30);
    EXPECT_EQ(confirm_rect.left() - cancel_rect.right(), 8);
  }
}

TEST(AiConsentDialog, LooksAsDrawnInBothSchemes) {
  for (const bool dark : {false, true}) {
    Consent consent(dark ? SystemColorScheme::dark : SystemColorScheme::light);
    consent.open("transformation-custom", "custom-1", "x");
    // The grab is converted to one fixed pixel format without alpha before the comparison. Each
    // scheme has its own reference image, so an intended change of look affects both.
    test::compare_with_golden(consent.main.window().grabWindow().convertToFormat(QImage::Format_RGB32),
                              dark ? QStringLiteral("ai_consent_dialog_dark") : QStringLiteral("ai_consent_dialog_light"));
  }
}

}  // namespace
}  // namespace rararodar
