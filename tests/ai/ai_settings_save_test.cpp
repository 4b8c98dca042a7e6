/*
 * Checks that saving settings swaps the running AI service as one step of the settings
 * transaction. The fixture writes default settings to a temporary folder, starts a runtime for an
 * Ollama model, and saves with the AI component first in the list. A component whose commit fails
 * can be placed behind it, which makes the transaction undo the swap. The slot's generation, the
 * reported model and the stored consents show what took place.
 */
#include "ai/ai_runtime_setup.h"

#include <gtest/gtest.h>

#include "settings/secret_test_support.h"
#include "settings/settings_reader.h"
#include "settings/settings_save.h"
#include "settings/settings_test_support.h"
#include "settings/settings_update.h"

namespace rararodar {
namespace {

// Follows the window group and fails its commit, so the transaction rolls back what was committed before it.
class FailingComponent final : public RuntimeComponent {
 public:
  std::string name() const override { return "failing"; }
  // It watches only the window group, so a save has to change a window value for this component to
  // take part.
  std::vector<SettingsChange> watched_changes() const override { return {SettingsChange::Window}; }
  bool watches_protected_fields() const override { return false; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings&, const AppSettings&,
                                               const SettingsChangeSet&) override {
    // The first function is the commit and reports failure; the second is the rollback.
    return std::make_unique<OneShotRuntimeChange>([] { return false; }, [] { return true; });
  }
};

class AiSettingsSaveTest : public ::testing::Test {
 protected:
  // Each step feeds the next: the file must exist before the store opens it, and the store's
  // document is parsed into settings_. The Ollama choice is then made in settings_ alone, so the
  // file still holds the defaults when the runtime starts.
  void SetUp() override {
    path_ = folder_.path() / "settings.json";
    test::write_file(path_, render_settings_json(build_default_settings_document().value()).value());
    store_ = open_settings_store(path_).value();
    settings_ = parse_and_validate_settings(store_.document).value();
    settings_.selected_ai_provider = AiProviderKind::Ollama;
    settings_.ollama_model_id = "llama3";
    runtime_ = start_ai_runtime(store_.document, settings_, sealer_, path_);
  }

  std::expected<SettingsTransactionOutcome, SettingsTransactionError> save_model(
      std::string model, std::vector<std::shared_ptr<RuntimeComponent>> extra = {}) {
    // settings_ is not updated by a save, so each call starts again from the fixture's own
    // settings.
    AppSettings updated = settings_;
    updated.ollama_model_id = std::move(model);
    // Widening the window gives the extra component a change it watches; without it the failing
    // commit would not run.
    if (!extra.empty()) updated.window_width += 10;
    std::vector<std::shared_ptr<RuntimeComponent>> components = {
        ai_runtime_component_for_save(runtime_.slot, updated, {}, path_)};
    components.insert(components.end(), extra.begin(), extra.end());
    // All five secrets keep their stored values, so only plain settings differ in the save.
    const SecretSettingUpdates keep = {SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                       SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                       SecretSettingUpdate::keep()};
    return save_settings_with_secrets(store_, updated, keep, sealer_, components);
  }

  test::TempFolder folder_{"ai-settings"};
  std::filesystem::path path_;
  test::TestSealer sealer_{folder_.path() / "keys"};
  SettingsStore store_;
  AppSettings settings_;
  AiRuntimeHandles runtime_;
};

TEST_F(AiSettingsSaveTest, ASaveSwapsTheServiceAndWithdrawsSmartActionsConsent) {
  ASSERT_TRUE(runtime_.service->set_consent(kSmartActionsPurpose, true).has_value());
  ASSERT_TRUE(runtime_.service->set_consent("transformation-summarize", true).has_value());
  EXPECT_EQ(runtime_.service->provider_identity().model_id, "llama3");

  // The same connection again: its consent outlives the swap, except the smart actions'.
  ASSERT_TRUE(save_model("llama3").has_value());
  EXPECT_EQ(runtime_.slot->generation(), 2u);
  EXPECT_FALSE(runtime_.service->consent_status(kSmartActionsPurpose).value());
  EXPECT_TRUE(runtime_.service->consent_status("transformation-summarize").value());

  ASSERT_TRUE(save_model("mistral").has_value());
  EXPECT_EQ(runtime_.slot->generation(), 3u);
  EXPECT_EQ(runtime_.service->provider_identity().model_id, "mistral");
  // The grant was made for llama3. With mistral configured the record no longer matches the
  // connection and reads as not granted.
  EXPECT_FALSE(runtime_.service->consent_status("transformation-summarize").value());
}

TEST_F(AiSettingsSaveTest, AFailedSaveRestoresThePreviousService) {
  // Components commit in the order given: the AI swap first, then the failing one.
  auto failed = save_model("mistral", {std::make_shared<FailingComponent>()});
  // By the time the second component failed, the AI swap was already done, so llama3 is back
  // through a rollback and did not simply stay in place.
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, 7) << "the commit failed";
  EXPECT_EQ(runtime_.service->provider_identity().model_id, "llama3");
  EXPECT_EQ(runtime_.slot->generation(), 3u) << "swapped in, then back";
}

TEST_F(AiSettingsSaveTest, ACloudProviderWithoutAKeyLeavesNoService) {
  AppSettings cloud = settings_;
  cloud.selected_ai_provider = AiProviderKind::OpenAI;
  // With no OpenAI key among the secrets the builder returns null, not a service that could never
  // send a request.
  EXPECT_EQ(build_ai_service_for_settings(cloud, {}, path_), nullptr);
  // Callers are not handed that null: the runtime still provides a service object, which answers
  // as unavailable.
  auto handles = start_ai_runtime(store_.document, cloud, sealer_, path_);
  EXPECT_EQ(handles.service->provider_id(), "unavailable");
  EXPECT_EQ(handles.service->generate_text("transformation-summarize", "x").error(), NetworkErrorKind::IoFailure);
}

}  // namespace
}  // namespace rararodar
