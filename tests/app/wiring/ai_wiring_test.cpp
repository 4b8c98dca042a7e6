// The AI service as start-up makes it, end to end against a provider on loopback: consent kept in its
// store across a restart, and an AI transformation publishing the provider's answer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "ai/fake_provider_server.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/smart_actions_switch.h"
#include "app/wiring/ai_wiring.h"
#include "clipboard/system_clipboard_port.h"
#include "platform/memory/memory_clipboard_system.h"
#include "services/clipboard_history_service.h"
#include "settings/secret_test_support.h"
#include "settings/settings_reader.h"
#include "settings/settings_test_support.h"
#include "settings/settings_update.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

// The purpose that consent is asked for and recorded under. run() takes the transformation's own
// id, "text.summarize.ai", instead; the two strings name different things and are not
// interchangeable.
constexpr std::string_view kSummarize = "transformation-summarize";

// Each test gets its own folder, keys, settings, server and clipboard. Two calls of start() in one
// test share these members and what lies on disk, which is how a restart is played.
class AiWiringTest : public ::testing::Test {
 protected:
  AiWiringTest() {
    // The one answer the tests get from the server. Its "response" field is the text they later
    // expect from generate_text and on the clipboard.
    server_.answer(test::http_answer(200, R"({"model":"llama3","response":"the fake's summary","done":true})"));
    lookup_->add("127.0.0.1", {{127, 0, 0, 1}});
    // The file has to exist before it is opened. document_ and settings_ both come from this
    // default content.
    test::write_file(path_, render_settings_json(build_default_settings_document().value()).value());
    document_ = open_settings_store(path_).value().document;
    settings_ = parse_and_validate_settings(document_).value();
    // These three changes stay in settings_: neither document_ nor the file on disk learns of
    // Ollama here.
    settings_.selected_ai_provider = AiProviderKind::Ollama;
    settings_.ollama_base_url = server_.base_url();
    settings_.ollama_model_id = "llama3";
  }

  // The wiring is given the address of resolver_, so it must not outlive the fixture. Locals in a
  // test body meet this, as they are gone before the fixture is destroyed.
  AiWiring start() { return start_ai_wiring(document_, settings_, sealer_, path_, AiNetworkAccess{&resolver_, nullptr}); }

  // Runs one transformation on the worker with the wiring's service and a memory clipboard.
  std::optional<TransformationCompletion> run(const AiWiring& ai, std::string_view id, std::string text) {
    std::shared_ptr<SharedHistory> history = new_shared_history(*open_history_full_store(folder_.path() / "history.json"), 100);
    // The sleep function does nothing, so a wait the port asks for costs no time. The port is new
    // for each run, but system_ belongs to the fixture.
    auto port = std::make_shared<SystemClipboardPort>(*system_, ClipboardLimits{}, [](std::chrono::milliseconds) {});
    auto registry = create_transformation_registry(0);
    // An empty result means that no completion came at all. That differs from a completion whose
    // outcome is an error, so tests check has_value() on the result first and on its outcome
    // second.
    if (!registry) return std::nullopt;
    TransformationRequest request;
    request.transformation_id = std::string(id);
    request.input = assemble_clipboard_data(std::move(text), std::nullopt, std::nullopt, {}, {}).value();
    request.running = std::make_shared<std::atomic<bool>>(true);
    // Carries ai.usable into the registry, so a run with an unusable wiring goes through the same
    // steps with the flag false.
    request.registry = with_ai_transport_flag(std::move(*registry), ai.usable);
    request.runtime_definitions = std::make_shared<CustomAiRunDefinitions>();
    request.ai_service = ai.runtime.service;
    // Kept in the fixture because clipboard_text() reads through it after this run has returned.
    service_ = std::make_shared<ClipboardHistoryService>(history, port);
    request.history_service = service_;
    // With auto-paste off and no paste target, the result is only looked for on the clipboard.
    request.auto_paste_enabled = std::make_shared<std::atomic<bool>>(false);
    request.paste_target = std::make_shared<NamedMutex<std::optional<PasteTarget>>>("paste target");
    // The callback writes to this local by reference. The worker function is called directly
    // below, so the completion has to be posted before that call returns.
    std::optional<TransformationCompletion> posted;
    request.post_completion = [&](TransformationCompletion&& completion) {
      posted = std::move(completion);
      return true;
    };
    run_transformation_worker(std::move(request));
    return posted;
  }

  // Gives an empty string in three cases: no run yet, a failed read, or content without text. An
  // empty result alone does not tell which one it was.
  std::string clipboard_text() {
    if (!service_) return {};
    auto content = read_clipboard_via_port(*service_);
    if (!content || !content->text()) return {};
    return std::string(*content->text());
  }

  // The order of the members matters: path_ and sealer_ are built from folder_, and resolver_ from
  // lookup_. Destruction goes the other way, so the folder goes last, after everything declared
  // below it.
  test::TempFolder folder_{"ai-wiring"};
  std::filesystem::path path_ = folder_.path() / "settings.json";
  test::TestSealer sealer_{folder_.path() / "keys"};
  SettingsDocument document_;
  AppSettings settings_;
  test::FakeProviderServer server_;
  std::shared_ptr<test::TableHostLookup> lookup_ = std::make_shared<test::TableHostLookup>();
  NameResolver resolver_{lookup_};
  std::shared_ptr<MemoryClipboardSystem> system_ = std::make_shared<MemoryClipboardSystem>();
  std::shared_ptr<ClipboardHistoryService> service_;
};

TEST_F(AiWiringTest, ConsentKeptAcrossARestartAndTheAnswerIsPublished) {
  {
    // Lives in its own scope, so the first wiring is destroyed before the second one is made.
    AiWiring first = start();
    ASSERT_TRUE(first.usable);
    ASSERT_NE(first.consent, nullptr);
    // A successful result holding false: the question could be answered, and the answer is no. An
    // error would not compare equal to it.
    EXPECT_EQ(first.runtime.service->consent_status(kSummarize), AiResult<bool>(false));

    // Without consent the run stops for the question, and the port captures what it asks about.
    auto refused = run(first, "text.summarize.ai", "a long text");
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->outcome.has_value());
    // Nothing was sent: the refusal came before any connection to the provider.
    EXPECT_EQ(server_.connections(), 0);
    auto target = first.consent->capture_pending_consent(kSummarize);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->provider, "ollama");
    EXPECT_EQ(target->model, "llama3");
    EXPECT_EQ(target->purpose, kSummarize);

    // Recorded through the service, without the dialog. Nothing after this sets consent again, so
    // the true read after the restart must come from what was stored here.
    ASSERT_TRUE(first.runtime.service->set_consent(kSummarize, true).has_value());
  }
  AiWiring restarted = start();
  ASSERT_TRUE(restarted.usable);
  EXPECT_EQ(restarted.runtime.service->consent_status(kSummarize), AiResult<bool>(true));

  auto done = run(restarted, "text.summarize.ai", "a long text");
  ASSERT_TRUE(done.has_value());
  ASSERT_TRUE(done->outcome.has_value()) << done->outcome.error();
  // Counts the whole test: 0 from the refused run and 1 from this one.
  EXPECT_EQ(server_.connections(), 1);
  EXPECT_EQ(clipboard_text(), "the fake's summary");
}

// The settings name a provider that needs a key and none was stored. Start-up still returns a
// wiring, with usable false and consent null, and a run ends in a completion with an error.
TEST_F(AiWiringTest, ACloudProviderWithoutAKeyLeavesTheProgramWithoutAService) {
  settings_.selected_ai_provider = AiProviderKind::OpenAI;
  AiWiring ai = start();
  EXPECT_FALSE(ai.usable);
  EXPECT_EQ(ai.consent, nullptr);
  auto refused = run(ai, "text.summarize.ai", "a long text");
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->outcome.has_value());
  EXPECT_EQ(server_.connections(), 0);
  // This reads through the service of the refused run, so empty means that the run published
  // nothing.
  EXPECT_TRUE(clipboard_text().empty());
}

// No provider was usable at start; then the settings page saves Ollama. The consent question, its confirm
// and the Smart Actions consent reach the service that save installed, without a restart.
TEST_F(AiWiringTest, AProviderSetUpWhileRunningIsAskedRecordedAndSentTo) {
  settings_.selected_ai_provider = AiProviderKind::OpenAI;  // no key: nothing to ask at start
  AiWiring ai = start();
  ASSERT_FALSE(ai.usable);
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate).has_value());
  auto consent = make_ai_consent_context(ai, gate);
  auto settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", open_settings_store(path_).value());
  // Shares the slot, service and consent slot of the wiring. The settings side and the consent
  // dialog therefore work on the same objects, and a change made through one is seen by the other.
  auto ai_settings = std::make_shared<AiSettingsContext>();
  ai_settings->slot = ai.runtime.slot;
  ai_settings->service = ai.runtime.service;
  ai_settings->consent_slot = ai.consent_slot;
  const SmartActionsConsentCommit smart_actions(ai_settings, settings);
  MainWindowProperties properties;
  MainWindow window{&properties};

  // With no provider to name, the request shows no dialog and explains itself on the status line.
  request_ai_consent(window.ai_consent_dialog(), ai_consent_services(window), consent, kSummarize, "a long text");
  EXPECT_FALSE(window.ai_consent_dialog().get_ai_consent_dialog_visible());
  EXPECT_EQ(window.get_ai_status_text(), kConsentIncompleteSettingsText);

  // What the AI settings save does once the file is written.
  settings_.selected_ai_provider = AiProviderKind::Ollama;
  // Installs the new service in the slot. ai.runtime.service is not assigned again, yet the checks
  // below use it and expect Ollama, so holders of that pointer need no update.
  ASSERT_TRUE(reload_ai_runtime(*ai.runtime.slot,
                                build_ai_service_for_settings(settings_, {}, path_, AiNetworkAccess{&resolver_, nullptr}),
                                true)
                  .has_value());

  request_ai_consent(window.ai_consent_dialog(), ai_consent_services(window), consent, kSummarize, "a long text");
  ASSERT_TRUE(window.ai_consent_dialog().get_ai_consent_dialog_visible());
  EXPECT_NE(window.ai_consent_dialog().get_ai_consent_binding_summary().find("Model: llama3 | Endpoint: " +
                                                                             server_.base_url()),
            std::string::npos)
      << window.ai_consent_dialog().get_ai_consent_binding_summary();
  // Hidden by hand before the confirm call, which acts on the target the request above captured.
  window.ai_consent_dialog().set_ai_consent_dialog_visible(false);
  confirm_ai_consent_requested(window.ai_consent_dialog(), ai_consent_services(window), consent, smart_actions,
                               kSummarize);
  EXPECT_TRUE(window.ai_consent_dialog().get_ai_consent_granted());
  EXPECT_EQ(window.get_ai_status_text(), kConsentGrantedText);
  EXPECT_EQ(ai.runtime.service->consent_status(kSummarize), AiResult<bool>(true));
  EXPECT_EQ(ai.runtime.service->generate_text(kSummarize, "prompt"), AiResult<AiAnswerText>(AiAnswerText{"the fake's summary"}));
  // Asking and confirming made no connection; the only one is from generate_text.
  EXPECT_EQ(server_.connections(), 1);

  // The Smart Actions switch captured the new provider's target; agreeing records it and saves it.
  ASSERT_TRUE(ai.consent_slot->capture_pending_consent(*ai.runtime.service, kSmartActionsPurpose).has_value());
  confirm_ai_consent_requested(window.ai_consent_dialog(), ai_consent_services(window), consent, smart_actions,
                               kSmartActionsPurpose);
  EXPECT_EQ(window.get_settings_status_text(), kSmartActionsConsentSavedText);
  EXPECT_TRUE(window.ai_settings_page().get_saved_smart_actions_consent());
  EXPECT_EQ(ai.runtime.service->consent_status(kSmartActionsPurpose), AiResult<bool>(true));
  // Opened again from disk, so this checks that the consent reached the file and not just the
  // store held in memory.
  const AppSettings saved = parse_and_validate_settings(open_settings_store(path_).value().document).value();
  EXPECT_TRUE(saved.smart_actions_data_transmission_consent);
  // The saved identity must equal the binding of the current target, which ties the agreement to
  // this provider setup.
  EXPECT_EQ(saved.smart_actions_consent_identity, ai.runtime.service->consent_target(kSmartActionsPurpose).value().binding);
}

}  // namespace
}  // namespace rararodar
