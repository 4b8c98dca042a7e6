// The consent question's handlers on a service whose model and consent store the test controls: a target
// is recorded once, for its own purpose, and only while the service still serves it.
#include "app/ai_consent/ai_consent_handlers.h"
#include "support/request_only_ai_service.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace rararodar {
namespace {

// Consent kept per purpose; the target follows the configured model, as a settings change would move it.
class ConsentRecordingAi final : public test::RequestOnlyAiService {
 public:
  // The one part of the target the tests vary. Changing it between request and confirm makes
  // consent_target return another identity, so the captured target no longer compares equal.
  std::string model = "llama3";
  std::map<std::string, bool, std::less<>> consent;
  bool store_fails = false;
  // Counts successful grants; a withdrawal or a failing store leaves it alone. The map alone could
  // not tell one grant from two, since writing true twice looks the same.
  int grants = 0;

  ProviderIdentity provider_identity() override { return {model, "http://127.0.0.1:11434", "ollama", "not-applicable"}; }
  // The purpose is ignored and everything but the model is constant, so two targets differ exactly
  // when the model differs.
  AiResult<ConsentTarget> consent_target(std::string_view) override {
    return ConsentTarget{std::string(64, 'a'), provider_identity(), 0};
  }
  // The target is worked out again at grant time and compared with the captured one. Captured with
  // "llama3" and granted with "llama3:70b", the two are unequal and set_consent is not reached. A
  // changed target and a failing store give the same error.
  AiResult<void> grant_consent_if_unchanged(std::string_view purpose, const ConsentTarget& expected,
                                            bool granted) override {
    auto current = consent_target(purpose);
    if (!current || *current != expected) return std::unexpected(NetworkErrorKind::ConsentUnusable);
    return set_consent(purpose, granted);
  }
  AiResult<bool> consent_status(std::string_view purpose) override {
    auto found = consent.find(purpose);
    return found != consent.end() && found->second;
  }
  AiResult<void> set_consent(std::string_view purpose, bool granted) override {
    // This check comes before the write, so a failing store leaves the map untouched; the tests
    // rely on that when they expect it to be empty.
    if (store_fails) return std::unexpected(NetworkErrorKind::ConsentUnusable);
    consent[std::string(purpose)] = granted;
    if (granted) ++grants;
    return {};
  }
  AiResult<AiAnswerText> generate_text(std::string_view, std::string_view) override { return AiAnswerText{}; }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view, std::string_view, const Bgra8Image&) override {
    return AiAnswerText{};
  }
  AiResult<std::vector<std::byte>> generate_image(std::string_view, std::string_view) override {
    return std::vector<std::byte>();
  }
};

// The tests call the handlers directly, without clicking in the dialog. Member order matters:
// window_ takes the address of properties_, and dialog_ and services_ come from window_, so each
// must be declared after what it is built from.
class ConsentHandlers : public testing::Test {
 protected:
  void SetUp() override {
    context_->gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*context_->gate).has_value());
    context_->service = ai_;
    // Posted work is queued, not run, and true reports it as accepted. A test can therefore look
    // at the window between a handler's return and its posted work, and decides with run_ui when
    // that work runs.
    context_->post_to_ui = [this](std::move_only_function<void()> closure) {
      ui_queue_.push_back(std::move(closure));
      return true;
    };
  }
  void run_ui() {
    while (!ui_queue_.empty()) {
      // The closure is moved out and removed before it is called, so a closure that posts more
      // work may safely grow the queue. Such work runs in the same loop.
      auto closure = std::move(ui_queue_.front());
      ui_queue_.pop_front();
      closure();
    }
  }

  // The context's service points to this same object, so changes a test makes through ai_ are what
  // the handlers meet next.
  std::shared_ptr<ConsentRecordingAi> ai_ = std::make_shared<ConsentRecordingAi>();
  std::shared_ptr<AiConsentContext> context_ = std::make_shared<AiConsentContext>();
  // The AI settings' record of the Smart Actions consent, saving or failing as the test says.
  struct SmartActionsRecord final : SmartActionsConsentRecord {
    bool saves = false;
    bool commit() const override { return saves; }
  } smart_actions_;
  std::deque<std::move_only_function<void()>> ui_queue_;
  MainWindowProperties properties_;
  MainWindow window_{&properties_};
  AiConsentDialog dialog_ = window_.ai_consent_dialog();
  AiConsentServices services_ = ai_consent_services(window_);
};

TEST_F(ConsentHandlers, RequestShowsTheBindingAndPayloadAndConfirmRecordsOnce) {
  request_ai_consent(dialog_, services_, context_, "macro-authoring", "prompt ü");
  EXPECT_TRUE(dialog_.get_ai_consent_dialog_visible());
  EXPECT_EQ(dialog_.get_ai_consent_purpose(), "macro-authoring");
  EXPECT_EQ(dialog_.get_ai_consent_binding_summary(),
            "Provider: ollama | Backend: not-applicable | Model: llama3 | Endpoint: http://127.0.0.1:11434 | "
            "Purpose: macro-authoring");
  // "prompt " takes seven bytes and "ü" two, which gives 9; counting characters would give 8.
  EXPECT_EQ(dialog_.get_ai_consent_payload_text(), "Payload type: UTF-8 text | Size: 9 bytes") << "UTF-8 bytes";
  EXPECT_FALSE(dialog_.get_ai_consent_granted());

  // smart_actions_ would refuse to save here, yet the consent is granted: for this purpose the
  // confirm goes to the service and does not depend on that record.
  confirm_ai_consent_requested(dialog_, services_, context_, smart_actions_, "macro-authoring");
  EXPECT_TRUE(dialog_.get_ai_consent_granted());
  EXPECT_EQ(window_.get_ai_status_text(), kConsentGrantedText);
  EXPECT_TRUE(ai_->consent["macro-authoring"]);

  // The target is used up: a second confirm records nothing.
  ai_->consent.clear();
  confirm_ai_consent_requested(dialog_, services_, context_, smart_actions_, "macro-authoring");
  EXPECT_FALSE(dialog_.get_ai_consent_granted());
  EXPECT_EQ(window_.get_ai_status_text(), kConsentNotChangedText);
  EXPECT_EQ(ai_->grants, 1);
}

// One way for a confirm to be refused. The function runs after a request for "transform" and
// before the confirm, which then names confirmed_purpose. The lambdas capture nothing, so they
// convert to a plain function pointer.
struct Refusal {
  const char* name;
  void (*between)(ConsentRecordingAi&, MainWindow&, const std::shared_ptr<AiConsentContext>&);
  const char* confirmed_purpose;
};

TEST_F(ConsentHandlers, ConfirmRecordsNothingWhenTheQuestionNoLongerHolds) {
  // The first two rows change nothing in between and confirm the wrong purpose; the other three
  // confirm the right purpose after something else has changed.
  const std::vector<Refusal> refusals = {
      {"purpose differs from the captured one", [](ConsentRecordingAi&, MainWindow&, const auto&) {},
       "transformation-custom"},
      {"purpose differs only in case", [](ConsentRecordingAi&, MainWindow&, const auto&) {}, "Transform"},
      {"model changed between request and confirm",
       [](ConsentRecordingAi& ai, MainWindow&, const auto&) { ai.model = "llama3:70b"; }, "transform"},
      {"dismissed before the confirm",
       [](ConsentRecordingAi&, MainWindow& window, const auto& context) {
         ai_consent_dismissed(window.ai_consent_dialog(), ai_consent_services(window), context);
       },
       "transform"},
      {"the consent store fails", [](ConsentRecordingAi& ai, MainWindow&, const auto&) { ai.store_fails = true; },
       "transform"},
  };
  // The rows share one fixture. The fake is assigned over in place, so the context keeps pointing
  // to it while its model, consents and failure flag return to their defaults.
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    *ai_ = ConsentRecordingAi{};
    // A request made while a question is shown waits instead of opening, so a dialog left visible
    // by the row before must be hidden first.
    dialog_.set_ai_consent_dialog_visible(false);
    request_ai_consent(dialog_, services_, context_, "transform", "x");
    refusal.between(*ai_, window_, context_);
    confirm_ai_consent_requested(dialog_, services_, context_, smart_actions_, refusal.confirmed_purpose);
    EXPECT_FALSE(dialog_.get_ai_consent_granted());
    EXPECT_EQ(window_.get_ai_status_text(), kConsentNotChangedText);
    EXPECT_TRUE(ai_->consent.empty());
    // Nothing is left over for a retry of the right purpose either.
    ai_->model = "llama3";
    ai_->store_fails = false;
    // The model and the store are back to normal, so a captured target that was still held would
    // match and be recorded here. The empty map shows that the refused confirm gave it up.
    confirm_ai_consent_requested(dialog_, services_, context_, smart_actions_, "transform");
    EXPECT_TRUE(ai_->consent.empty());
  }
}

TEST_F(ConsentHandlers, WithoutAServiceNothingOpensOrIsRecorded) {
  context_->service = nullptr;
  request_ai_consent(dialog_, services_, context_, "transform", "x");
  EXPECT_FALSE(dialog_.get_ai_consent_dialog_visible());
  EXPECT_EQ(window_.get_ai_status_text(), kConsentIncompleteSettingsText);
  confirm_ai_consent_requested(dialog_, services_, context_, smart_actions_, "transform");
  EXPECT_EQ(window_.get_ai_status_text(), kConsentNotChangedText);
  // The last argument is the callback that switches Smart Actions off; it stays empty because this
  // purpose is not the Smart Actions one.
  revoke_ai_consent_requested(dialog_, services_, context_, "transform", {});
  EXPECT_EQ(window_.get_ai_status_text(), kConsentNotChangedText);
}

TEST_F(ConsentHandlers, DismissHidesAndSaysNothingWasStored) {
  request_ai_consent(dialog_, services_, context_, "transform", "x");
  ai_consent_dismissed(dialog_, services_, context_);
  // Dismissing hides the dialog within the handler, whereas after a confirm the dialog's own steps
  // hide it.
  EXPECT_FALSE(dialog_.get_ai_consent_dialog_visible());
  EXPECT_FALSE(dialog_.get_ai_consent_granted());
  EXPECT_EQ(window_.get_ai_status_text(), kConsentDismissedText);
}

TEST_F(ConsentHandlers, ALaterRequestWaitsAndNeverChangesTheShownQuestion) {
  request_ai_consent(dialog_, services_, context_, "transform", "first");
  request_ai_consent(dialog_, services_, context_, "macro-authoring", "second request");
  EXPECT_EQ(dialog_.get_ai_consent_purpose(), "transform");
  EXPECT_EQ(dialog_.get_ai_consent_payload_text(), "Payload type: UTF-8 text | Size: 5 bytes");

  confirm_ai_consent_requested(dialog_, services_, context_, smart_actions_, "transform");
  EXPECT_TRUE(ai_->consent["transform"]) << "the shown question records its own target";
  // contains is used because reading through operator[] would itself insert the missing purpose.
  EXPECT_FALSE(ai_->consent.contains("macro-authoring"));
  EXPECT_EQ(dialog_.get_ai_consent_purpose(), "transform") << "the dialog's own steps still read its values";

  dialog_.set_ai_consent_dialog_visible(false);  // what the dialog does after the handler returns
  // The waiting question appears through the posted work, so it is not shown until the queue runs.
  // Its size, 14 bytes, is that of "second request", which shows that purpose and payload waited
  // together.
  run_ui();
  EXPECT_TRUE(dialog_.get_ai_consent_dialog_visible());
  EXPECT_EQ(dialog_.get_ai_consent_purpose(), "macro-authoring");
  EXPECT_EQ(dialog_.get_ai_consent_payload_text(), "Payload type: UTF-8 text | Size: 14 bytes");
}

TEST_F(ConsentHandlers, RevokeWithdrawsTheRecordedConsent) {
  int switched_off = 0;
  // Stands in for the switch's own handler and counts how often the revoke hands over to it.
  const auto switch_off = [&] { ++switched_off; };
  ai_->consent["transform"] = true;
  revoke_ai_consent_requested(dialog_, services_, context_, "transform", switch_off);
  EXPECT_FALSE(ai_->consent["transform"]);
  EXPECT_EQ(window_.get_ai_status_text(), kConsentRevokedText);
  EXPECT_EQ(switched_off, 0);

  // The Smart Actions consent is withdrawn by the switch's own handler.
  window_.set_ai_status_text("unchanged");
  revoke_ai_consent_requested(dialog_, services_, context_, std::string(kSmartActionsPurpose), switch_off);
  EXPECT_EQ(switched_off, 1);
  // The marker text survives, so for this purpose the revoke leaves the status line to the
  // callback.
  EXPECT_EQ(window_.get_ai_status_text(), "unchanged");
}

TEST_F(ConsentHandlers, SmartActionsConfirmReportsTheSettingsOutcome) {
  // The successful round comes first, so the failing one has to clear a consent mark that is
  // already set, not merely leave it unset.
  for (const bool saves : {true, false}) {
    SCOPED_TRACE(saves);
    smart_actions_.saves = saves;
    window_.ai_settings_page().set_smart_actions_enabled(true);
    window_.set_smart_actions_running(true);
    // No request comes before this confirm: for the Smart Actions purpose the outcome follows what
    // commit returns.
    confirm_ai_consent_requested(dialog_, services_, context_, smart_actions_, std::string(kSmartActionsPurpose));
    EXPECT_EQ(dialog_.get_ai_consent_granted(), saves);
    EXPECT_EQ(window_.ai_settings_page().get_smart_actions_consent_checked(), saves);
    // The switch and the running flag go off in both rounds, so even a saved consent does not turn
    // the feature on by itself.
    EXPECT_FALSE(window_.ai_settings_page().get_smart_actions_enabled());
    EXPECT_FALSE(window_.get_smart_actions_running());
    EXPECT_EQ(window_.get_settings_status_text(),
              saves ? kSmartActionsConsentSavedText : kSmartActionsConsentFailedText);
  }
}

}  // namespace
}  // namespace rararodar
