/*
 * Runs whole settings saves against a real file in a temporary folder, with fake runtime
 * components and a test sealer in place of the real ones. A save picks the components that watch
 * what changed, applies them, seals the new secrets, writes the file and then commits; the fakes
 * append each step to one shared log, so the tests can assert the order across components. The
 * failure tests break one stage at a time and check the error kind, the rollbacks, the component
 * states and the bytes on disk. Smaller tests cover the grouping of changed keys, the one-shot
 * commit and rollback object, and the restore of a snapshot.
 */
#include "settings/protected_settings.h"
#include "settings/settings_reader.h"
#include "settings/settings_transaction.h"
#include "settings/settings_update.h"
#include "secret_test_support.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rararodar {
namespace {

using test::read_file;
using test::TempFolder;
using test::TestSealer;
using test::write_file;
using Change = SettingsChange;

// Calls of the fake components, in order: "apply:name", "commit:name", "rollback:name".
using EventLog = std::vector<std::string>;

// A component whose state is one value: apply captures the old and the new, commit sets the new,
// rollback puts the old back.
class FakeComponent final : public RuntimeComponent {
 public:
  // The log is kept by reference and shared by the components of a test, so it must outlive them.
  FakeComponent(std::string name, std::vector<Change> watched, bool protected_fields, EventLog& log)
      : name_(std::move(name)), watched_(std::move(watched)), protected_fields_(protected_fields), log_(log) {}

  std::string name() const override { return name_; }
  std::vector<Change> watched_changes() const override { return watched_; }
  bool watches_protected_fields() const override { return protected_fields_; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings&, const AppSettings& updated,
                                               const SettingsChangeSet&) override {
    // Logged before the failure check, so a refused apply still leaves its "apply:" entry. It gets
    // no "rollback:" entry, because no prepared change exists to roll back.
    log_.push_back("apply:" + name_);
    if (fail_apply) return nullptr;
    // Captured at apply time, not at commit, so a rollback restores the state from before the
    // transaction whether or not the commit ran.
    const uint64_t old_value = state;
    // The new state is the window width whatever group the component watches. A theme component
    // committed with a width of 1300 therefore ends with state 1300.
    const uint64_t new_value = updated.window_width;
    // Both callbacks capture this, so the component must live as long as the prepared change; the
    // fixture's components_ list keeps it alive during a save. The third constructor argument is
    // left out, and the rollback callback then runs even when nothing was committed.
    return std::make_unique<OneShotRuntimeChange>(
        [this, new_value] {
          log_.push_back("commit:" + name_);
          // Runs before the failure check, so one commit can both disturb the file and fail. The
          // state is set only after both, so a failed commit leaves it as it was.
          if (on_commit) on_commit();
          if (fail_commit) return false;
          state = new_value;
          return true;
        },
        [this, old_value] {
          log_.push_back("rollback:" + name_);
          if (fail_rollback) return false;
          state = old_value;
          return true;
        });
  }

  // Tests give this a value that differs from the window width, so that an unwanted commit shows.
  uint64_t state = 0;
  bool fail_apply = false;
  bool fail_commit = false;
  bool fail_rollback = false;
  std::function<void()> on_commit;

 private:
  std::string name_;
  std::vector<Change> watched_;
  bool protected_fields_;
  EventLog& log_;
};

// One entry for each protected field, addressed by position: the tests use slot 0 for GeminiApiKey
// and slot 1 for OpenAIApiKey. A test starts from this and replaces only the slots it means to
// change.
SecretSettingUpdates all_keep() {
  return {SecretSettingUpdate::keep(), SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
          SecretSettingUpdate::keep(), SecretSettingUpdate::keep()};
}

// The members are public because the case tables call component() through a reference to this
// class, which protected access would not allow from a derived test.
class SettingsTransactionTest : public ::testing::Test {
 public:
  void SetUp() override {
    path_ = folder_.path() / "settings.json";
    auto defaults = build_default_settings_document();
    ASSERT_TRUE(defaults.has_value());
    // Written directly, not through the store, so that each test starts with no backup file and a
    // save generation of 0.
    write_file(path_, render_settings_json(*defaults).value());
    auto store = open_settings_store(path_);
    ASSERT_TRUE(store.has_value());
    store_ = std::move(*store);
    // Parsed from the opened store, not taken from the defaults, so it is what the store itself
    // reads as. The failure checks compare against it later.
    current_ = parse_and_validate_settings(store_.document).value();
  }

  // The order of these calls is the order in which the components are applied and committed. The
  // returned pointer shares ownership with the list, so a test can still set failure flags and
  // read the state after registration.
  std::shared_ptr<FakeComponent> component(std::string name, std::vector<Change> watched, bool protected_fields = false) {
    auto made = std::make_shared<FakeComponent>(std::move(name), std::move(watched), protected_fields, log_);
    components_.push_back(made);
    return made;
  }
  // The general settings list, in the order the general save handler passes it.
  void general_list() {
    component("history-runtime", {Change::History});
    component("theme-runtime", {Change::Theme});
    component("font-runtime", {Change::Font});
    component("auto-paste-runtime", {Change::AutoPaste});
    component("hotkey-runtime", {Change::Hotkeys});
    component("window-runtime", {Change::Window});
    component("startup-runtime", {Change::Startup});
    component("floating-widget-runtime", {Change::FloatingWidget});
    // The only entry in this list that watches protected fields, so a save that changes nothing
    // but a secret prepares this one alone. No entry watches Change::Ai, which leaves that group
    // free for a test to add its own component.
    component("macro-safety-runtime", {Change::MacroSafety}, true);
    component("clipboard-temp-cache", {Change::TempCache});
  }

  std::expected<SettingsTransactionOutcome, SettingsTransactionError> save(
      const AppSettings& updated, const SecretSettingUpdates& secrets = all_keep()) {
    return save_settings_with_secrets(store_, updated, secrets, sealer_, components_);
  }

  // The file and the store as they were before the failed transaction.
  void expect_untouched(const std::string& bytes_before) {
    // The disk, the bytes the store remembers and the store's parsed document are checked
    // separately, because a partial restore could put back one and leave another on the new
    // settings.
    EXPECT_EQ(read_file(path_), bytes_before);
    EXPECT_EQ(store_.last_bytes, bytes_before);
    EXPECT_EQ(parse_and_validate_settings(store_.document).value(), current_);
  }

  TempFolder folder_;
  std::filesystem::path path_;
  SettingsStore store_;
  AppSettings current_;
  // The default initialiser uses folder_, so folder_ must stay declared above it. The sealer's key
  // file also lands in the temporary folder, where the search for plain secrets covers it.
  TestSealer sealer_{folder_.path() / "state" / "rararodar"};
  EventLog log_;
  // Declared after log_ and therefore destroyed first, so no component is left with a dangling log
  // reference.
  std::vector<std::shared_ptr<RuntimeComponent>> components_;
};

TEST(SettingsChanges, EachKeyFallsInItsGroup) {
  const AppSettings base = default_settings();
  struct Case {
    std::function<void(AppSettings&)> change;
    SettingsChangeSet expected;
  };
  // Each case edits a copy of the defaults and names the exact set expected, so an extra group
  // fails as surely as a missing one. The first case pins that equal records give an empty set,
  // and the last that edits in three groups are all reported together.
  const std::vector<Case> cases = {
      {[](AppSettings&) {}, {}},
      {[](AppSettings& s) { s.max_history_items = 5; }, {Change::History}},
      {[](AppSettings& s) { s.temp_directory_path = "/tmp/x"; }, {Change::TempCache}},
      {[](AppSettings& s) { s.theme_mode = ThemeMode::Dark; }, {Change::Theme}},
      {[](AppSettings& s) { s.ui_font_family = "Noto"; }, {Change::Font}},
      {[](AppSettings& s) { s.auto_paste_enabled = true; }, {Change::AutoPaste}},
      {[](AppSettings& s) { s.command_palette_hot_key = ""; }, {Change::Hotkeys}},
      {[](AppSettings& s) { s.image_generation_provider = AiProviderKind::OpenAI; }, {Change::Ai}},
      {[](AppSettings& s) { s.smart_actions_consent_identity = "x"; }, {Change::Ai}},
      {[](AppSettings& s) { s.advanced_macro_process_execution_enabled = true; }, {Change::MacroSafety}},
      {[](AppSettings& s) { s.auto_start = true; }, {Change::Startup}},
      {[](AppSettings& s) { s.window_height = 600; }, {Change::Window}},
      {[](AppSettings& s) { s.floating_widget_display_duration_ms = 1; }, {Change::FloatingWidget}},
      {[](AppSettings& s) {
         s.floating_widget_width = 1;
         s.max_history_items = 1;
         s.ollama_model_id = "m";
       },
       {Change::History, Change::Ai, Change::FloatingWidget}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    AppSettings changed = base;
    cases[i].change(changed);
    EXPECT_EQ(settings_changes(base, changed), cases[i].expected) << i;
  }
}

// The callbacks use the comma operator: they take effect first and then return the value after the
// comma.
TEST(OneShotRuntimeChange, CommitsOnceAndRollsBackOnce) {
  int value = 0;
  OneShotRuntimeChange change([&] { return ++value, true; }, [&] { return value = 0, true; });
  EXPECT_TRUE(change.commit());
  // The second commit reports failure without running its callback, so value stays at 1.
  EXPECT_FALSE(change.commit());
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(change.rollback());
  EXPECT_EQ(value, 0);
  // A marker value: if the second rollback ran its callback, this 5 would go back to 0. The
  // repeated rollback still reports success, since there is nothing left to undo.
  value = 5;
  EXPECT_TRUE(change.rollback());  // no second effect
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(change.commit());  // rolled back: never commits

  int rollbacks = 0;
  // With the third argument true, a rollback before any commit succeeds without calling the
  // callback, so the counter stays at 0.
  OneShotRuntimeChange lazy([] { return true; }, [&] { return ++rollbacks, true; }, true);
  EXPECT_TRUE(lazy.rollback());
  EXPECT_EQ(rollbacks, 0);
  // Once committed, the same kind of change does run its rollback callback and passes the
  // callback's false on to the caller.
  OneShotRuntimeChange lazy_committed([] { return true; }, [&] { return ++rollbacks, false; }, true);
  EXPECT_TRUE(lazy_committed.commit());
  EXPECT_FALSE(lazy_committed.rollback());
  EXPECT_EQ(rollbacks, 1);
}

// A save without changes is a success, not an error: no component is applied, the file is not
// rewritten and no backup appears.
TEST_F(SettingsTransactionTest, NothingChangedWritesNothing) {
  general_list();
  const std::string before = read_file(path_);
  auto outcome = save(current_);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->committed_changes, 0u);
  EXPECT_FALSE(outcome->file_written);
  EXPECT_FALSE(outcome->protected_fields_changed);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(std::filesystem::exists(settings_backup_path(path_)));
  expect_untouched(before);
}

TEST_F(SettingsTransactionTest, OneChangedGroupPreparesAndCommitsOneComponent) {
  general_list();
  const std::string before = read_file(path_);
  AppSettings updated = current_;
  updated.window_width = 1280;
  auto outcome = save(updated);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->committed_changes, 1u);
  EXPECT_TRUE(outcome->file_written);
  EXPECT_FALSE(outcome->protected_fields_changed);
  // The full list is registered, but only the component whose group changed is called at all.
  EXPECT_EQ(log_, (EventLog{"apply:window-runtime", "commit:window-runtime"}));
  EXPECT_EQ(parse_and_validate_settings(store_.document).value().window_width, 1280u);
  // The backup holds the bytes from before this save, not the new ones.
  EXPECT_EQ(read_file(settings_backup_path(path_)), before);

  // Every protected key is now present: kept ones as they were, absent ones as "".
  const auto root = nlohmann::json::parse(read_file(path_));
  for (auto key : kProtectedFieldOrder) EXPECT_EQ(root[std::string(key)], "") << key;
}

TEST_F(SettingsTransactionTest, ProtectedFieldChangesPrepareOnlyTheComponentsThatWatchThem) {
  general_list();
  SecretSettingUpdates secrets = all_keep();
  // The general record passed below equals the current one, so the secret is the only change in
  // this save.
  secrets[1] = SecretSettingUpdate::set(SecretBuffer("sk-openai-key"));
  auto outcome = save(current_, secrets);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->committed_changes, 1u);
  EXPECT_TRUE(outcome->protected_fields_changed);
  EXPECT_EQ(log_, (EventLog{"apply:macro-safety-runtime", "commit:macro-safety-runtime"}));
  // The outer value() unwraps the read result and the inner one the optional text, which is empty
  // when the field holds nothing.
  const std::string sealed = read_protected_field_text(store_.document, "OpenAIApiKey").value().value();
  EXPECT_EQ(sealer_.unprotect(sealed).value().view(), "sk-openai-key");

  // Keep leaves the sealed text byte for byte; Clear empties it.
  log_.clear();
  ASSERT_TRUE(save(current_, [] {
    auto s = all_keep();
    s[0] = SecretSettingUpdate::set(SecretBuffer("sk-gemini"));
    return s;
  }()));
  // This save touched slot 0 only. Comparing the stored text, not the secret inside it, shows that
  // slot 1 was carried over and not sealed again into different text.
  EXPECT_EQ(read_protected_field_text(store_.document, "OpenAIApiKey").value(), sealed);
  ASSERT_TRUE(save(current_, [] {
    auto s = all_keep();
    s[1] = SecretSettingUpdate::clear();
    return s;
  }()));
  // A cleared field reads as no value, while the Gemini field set by the save before stays.
  EXPECT_EQ(read_protected_field_text(store_.document, "OpenAIApiKey").value(), std::nullopt);
  EXPECT_NE(read_protected_field_text(store_.document, "GeminiApiKey").value(), std::nullopt);
}

// Every case changes the theme only, and apart from the first each list does cover Change::Theme,
// so the fault named in the case is the one reason to fail.
TEST_F(SettingsTransactionTest, MalformedListsAndUncoveredChangesFailWithKind4) {
  struct Case {
    const char* name;
    std::function<void(SettingsTransactionTest&)> build;
  };
  // The blank name is a space followed by an ideographic space, so the check for blankness must
  // know Unicode white space and not just ASCII. In the case with an idle component, the theme is
  // covered by another entry, which leaves the empty watched list as the only fault.
  const std::vector<Case> cases = {
      {"no component for the change", [](SettingsTransactionTest& t) { t.component("window-runtime", {Change::Window}); }},
      {"blank name", [](SettingsTransactionTest& t) { t.component(" \u3000", {Change::Theme}); }},
      {"repeated name",
       [](SettingsTransactionTest& t) {
         t.component("theme-runtime", {Change::Theme});
         t.component("theme-runtime", {Change::Window});
       }},
      {"empty watched list",
       [](SettingsTransactionTest& t) {
         t.component("theme-runtime", {Change::Theme});
         t.component("idle", {});
       }},
      {"a group listed twice", [](SettingsTransactionTest& t) { t.component("theme-runtime", {Change::Theme, Change::Theme}); }},
      {"a group handled by two",
       [](SettingsTransactionTest& t) {
         t.component("theme-runtime", {Change::Theme});
         t.component("theme-again", {Change::Window, Change::Theme});
       }},
  };
  for (const auto& c : cases) {
    // The components pile up in the fixture, so each case must start from an empty list and an
    // empty log.
    components_.clear();
    log_.clear();
    c.build(*this);
    const std::string before = read_file(path_);
    AppSettings updated = current_;
    updated.theme_mode = ThemeMode::Dark;
    auto outcome = save(updated);
    ASSERT_FALSE(outcome.has_value()) << c.name;
    EXPECT_EQ(outcome.error().kind, 4) << c.name;
    expect_untouched(before);
    // Whatever was prepared was rolled back.
    for (const auto& event : log_) {
      // The prefix "apply:" is 6 characters long, so substr(6) turns "apply:theme-runtime" into
      // "theme-runtime". An empty log passes as well, so the test does not fix whether a list is
      // refused before or during the applies.
      if (event.starts_with("apply:")) {
        EXPECT_NE(std::ranges::find(log_, "rollback:" + event.substr(6)), log_.end()) << c.name;
      }
    }
    EXPECT_EQ(std::ranges::count_if(log_, [](const std::string& e) { return e.starts_with("commit:"); }), 0) << c.name;
  }
}

TEST_F(SettingsTransactionTest, FailuresBeforeTheWriteLeaveTheFileAlone) {
  const std::string before = read_file(path_);
  auto theme = component("theme-runtime", {Change::Theme});
  auto hotkeys = component("hotkey-runtime", {Change::Hotkeys});
  // Neither of the two edited settings belongs to this component, so it joins only in the step
  // that sets a secret.
  auto macro = component("macro-safety-runtime", {Change::MacroSafety}, true);
  theme->state = 7;
  AppSettings updated = current_;
  updated.theme_mode = ThemeMode::Light;
  updated.ui_hot_key = "Ctrl+Alt+K";

  // Kind 3: a component cannot prepare; the one prepared before it is rolled back.
  hotkeys->fail_apply = true;
  auto outcome = save(updated);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, 3);
  // The refused component has no rollback entry, and the macro component after it is never
  // reached.
  EXPECT_EQ(log_, (EventLog{"apply:theme-runtime", "apply:hotkey-runtime", "rollback:theme-runtime"}));
  EXPECT_EQ(theme->state, 7u);
  expect_untouched(before);

  // Kind 5: a protected field cannot be sealed.
  hotkeys->fail_apply = false;
  log_.clear();
  sealer_.fail_protect = true;
  SecretSettingUpdates secrets = all_keep();
  // Setting a secret brings in the macro component as the third one applied. All three applies
  // come before the failure, so sealing happens after the components are prepared, and the
  // rollbacks then run in reverse order.
  secrets[4] = SecretSettingUpdate::set(SecretBuffer("consent"));
  outcome = save(updated, secrets);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, 5);
  EXPECT_EQ(log_, (EventLog{"apply:theme-runtime", "apply:hotkey-runtime", "apply:macro-safety-runtime",
                            "rollback:macro-safety-runtime", "rollback:hotkey-runtime", "rollback:theme-runtime"}));
  expect_untouched(before);

  // Kind 1: the new record is refused.
  sealer_.fail_protect = false;
  log_.clear();
  // A width of 0 is out of range. The empty log shows that the record is checked before any
  // component is applied.
  updated.window_width = 0;
  outcome = save(updated);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, 1);
  EXPECT_TRUE(log_.empty());
  expect_untouched(before);

  // Kind 6: the file was changed by someone else since it was read.
  updated.window_width = current_.window_width;
  // One trailing space leaves the JSON and its settings the same, so only a comparison of bytes
  // can notice the change.
  const std::string external = before + " ";
  write_file(path_, external);
  outcome = save(updated);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, 6);
  // Nothing of this transaction reached the disk, so there was nothing to restore, and the other
  // writer's bytes stay.
  EXPECT_FALSE(outcome.error().restore_failed);
  EXPECT_EQ(read_file(path_), external);
  EXPECT_EQ(theme->state, 7u);
  // Rollbacks run in reverse, so the component applied first is the last in the log.
  EXPECT_EQ(log_.back(), "rollback:theme-runtime");
}

TEST_F(SettingsTransactionTest, ACurrentFileThatDoesNotReadAsSettingsFailsWithKind1) {
  // Files that open, but whose ordinary keys do not make a settings record.
  struct Case {
    const char* name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"a number given as text", R"({"WindowHeight": "tall"})"},
      {"a size out of range", R"({"WindowHeight": 10})"},
      {"null for a text", R"({"OllamaModelId": null})"},
      {"an unknown provider", R"({"SelectedAIProvider": "Nobody"})"},
  };
  general_list();
  // Built from the valid record of SetUp, so the refusal can come only from the stored file and
  // not from the new values.
  AppSettings updated = current_;
  updated.window_width = 1280;
  updated.theme_mode = ThemeMode::Dark;
  SecretSettingUpdates secrets = all_keep();
  secrets[1] = SecretSettingUpdate::set(SecretBuffer("sk-openai-key"));
  for (const auto& c : cases) {
    log_.clear();
    write_file(path_, c.file);
    // Opening succeeds for these files, while reading them as a record does not. The two
    // assertions below confirm that premise before the save is tried.
    auto store = open_settings_store(path_);
    ASSERT_TRUE(store.has_value()) << c.name;
    store_ = std::move(*store);
    ASSERT_FALSE(parse_and_validate_settings(store_.document).has_value()) << c.name;

    auto outcome = save(updated, secrets);
    ASSERT_FALSE(outcome.has_value()) << c.name;
    EXPECT_EQ(outcome.error().kind, 1) << c.name;
    EXPECT_FALSE(outcome.error().rollback_incomplete) << c.name;
    EXPECT_FALSE(outcome.error().restore_failed) << c.name;
    EXPECT_TRUE(log_.empty()) << c.name;
    // No seal was attempted, so the stored record is checked before the secret is handled as well
    // as before any component runs.
    EXPECT_EQ(sealer_.protect_calls, 0) << c.name;
    EXPECT_EQ(read_file(path_), c.file) << c.name;
    EXPECT_EQ(store_.last_bytes, c.file) << c.name;
    EXPECT_EQ(store_.save_generation, 0u) << c.name;
    EXPECT_FALSE(std::filesystem::exists(settings_backup_path(path_))) << c.name;
  }
}

TEST_F(SettingsTransactionTest, FailuresAfterTheWritePutThePreviousFileBack) {
  const std::string before = read_file(path_);
  auto theme = component("theme-runtime", {Change::Theme});
  auto window = component("window-runtime", {Change::Window});
  // Two different values, neither equal to the new width of 1300, so a missed or crossed rollback
  // can be told apart.
  theme->state = 11;
  window->state = 22;
  AppSettings updated = current_;
  updated.theme_mode = ThemeMode::Dark;
  updated.window_width = 1300;

  // Kind 7: the second commit fails; the first, already committed, is rolled back too.
  window->fail_commit = true;
  auto outcome = save(updated);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, 7);
  // Commits follow the apply order and rollbacks reverse it. The component whose commit failed is
  // rolled back too, not just the one that succeeded.
  EXPECT_EQ(log_, (EventLog{"apply:theme-runtime", "apply:window-runtime", "commit:theme-runtime",
                            "commit:window-runtime", "rollback:window-runtime", "rollback:theme-runtime"}));
  EXPECT_EQ(theme->state, 11u);
  EXPECT_EQ(window->state, 22u);
  expect_untouched(before);
  // The restore takes the save generation back along with the bytes, so the store looks as if
  // nothing had been saved.
  EXPECT_EQ(store_.save_generation, 0u);

  // Kind 6 after the write: a Set field that does not read back as its value.
  window->fail_commit = false;
  log_.clear();
  // The sealed text is written but unseals to something else, so the check that reads the field
  // back fails. That check runs before the first commit, hence the count of 0 below.
  sealer_.alter_unprotected = true;
  SecretSettingUpdates secrets = all_keep();
  secrets[3] = SecretSettingUpdate::set(SecretBuffer("sk-anthropic"));
  outcome = save(updated, secrets);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, 6);
  EXPECT_EQ(std::ranges::count_if(log_, [](const std::string& e) { return e.starts_with("commit:"); }), 0);
  expect_untouched(before);
  sealer_.alter_unprotected = false;

  // Kind 8: a rollback fails as well.
  log_.clear();
  window->fail_commit = true;
  // The theme commits first and reaches 1300, the window commit fails, and the theme then refuses
  // to go back. The file is restored all the same: a failed component rollback does not stop the
  // file from being put back.
  theme->fail_rollback = true;
  outcome = save(updated);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, 8);
  EXPECT_TRUE(outcome.error().rollback_incomplete);
  EXPECT_FALSE(outcome.error().restore_failed);
  expect_untouched(before);
  EXPECT_EQ(theme->state, 1300u);  // its rollback failed
  EXPECT_EQ(window->state, 22u);
  theme->fail_rollback = false;
  // Reset by hand, because the failed rollback left 1300 here and the next step expects 11.
  theme->state = 11;

  // Kind 8: the file was changed between the write and the failed commit, so it is not put back.
  log_.clear();
  const std::string external = R"({"written": "by someone else"})";
  // The window component still has fail_commit set, so its commit first replaces the file and then
  // fails. This step comes last because it leaves the disk and the store in disagreement.
  window->on_commit = [&] { write_file(path_, external); };
  outcome = save(updated);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, 8);
  EXPECT_FALSE(outcome.error().rollback_incomplete);
  EXPECT_TRUE(outcome.error().restore_failed);
  EXPECT_EQ(read_file(path_), external);
  // The component is rolled back even though the file could not be restored; the two are reported
  // by separate flags.
  EXPECT_EQ(theme->state, 11u);
}

TEST_F(SettingsTransactionTest, RestoreRefusesALaterSaveOrAChangedFile) {
  AppSettings updated = current_;
  updated.window_width = 1111;
  auto document = write_settings_json(store_.document, updated).value();
  auto first = save_settings_document(store_, document).value();
  updated.window_width = 1222;
  // Built on the store's current document, which already holds the width 1111 from the first save.
  document = write_settings_json(store_.document, updated).value();
  auto second = save_settings_document(store_, document).value();
  // Only the newest save can be undone. Restoring the first snapshot here would silently drop the
  // save of 1222.
  EXPECT_EQ(restore_settings_snapshot(store_, first).error(), SettingsRestoreFailure::LaterSave);

  const std::string written = read_file(path_);
  write_file(path_, written + "\n");
  EXPECT_EQ(restore_settings_snapshot(store_, second).error(), SettingsRestoreFailure::FileChanged);
  // With the exact bytes back, the same snapshot works, so a refused restore does not use it up.
  write_file(path_, written);
  ASSERT_TRUE(restore_settings_snapshot(store_, second).has_value());
  EXPECT_EQ(read_file(path_), second.previous_bytes);
  EXPECT_EQ(store_.last_bytes, second.previous_bytes);
  EXPECT_EQ(store_.save_generation, second.previous_generation);
  // Undoing the save of 1222 returns to 1111, the state after the first save, and not to the
  // default width.
  EXPECT_EQ(parse_and_validate_settings(store_.document).value().window_width, 1111u);
}

TEST_F(SettingsTransactionTest, NoPlainSecretReachesTheFilesOrTheOutput) {
  const std::string key = "sk-live-7Hq2ZpX9vR4mN8kL3wT6";
  general_list();
  // This component and the macro one both watch protected fields, and the saves below succeed. The
  // limit of one component applies to the change groups only.
  component("reloadable-ai-runtime", {Change::Ai}, true);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  for (size_t field = 0; field < 4; ++field) {
    SecretSettingUpdates secrets = all_keep();
    secrets[field] = SecretSettingUpdate::set(SecretBuffer(key));
    AppSettings updated = current_;
    // The widths run from 900 to 903, so each save also changes an ordinary setting. The untouched
    // slots say keep, so the four keys add up over the loop.
    updated.window_width = 900 + field;
    ASSERT_TRUE(save(updated, secrets).has_value());
  }
  // A failed save that had the key in hand.
  SecretSettingUpdates secrets = all_keep();
  // The new secret begins with the old key, so a search for the key would find this one as well.
  secrets[0] = SecretSettingUpdate::set(SecretBuffer(key + "-2"));
  sealer_.alter_unprotected = true;
  EXPECT_FALSE(save(current_, secrets).has_value());
  sealer_.alter_unprotected = false;
  // Fetching the text also ends the capture, so messages from the checks below reach the real
  // output.
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(out.find(key), std::string::npos);
  EXPECT_EQ(err.find(key), std::string::npos);
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(read_file(entry.path()).find(key), std::string::npos) << entry.path();
  }
  // Guards against a walk that finds no files, which would let the search above pass without
  // looking at anything.
  EXPECT_GE(files, 3u);  // settings.json, settings.json.bak and the key file
  ASSERT_TRUE(std::filesystem::exists(settings_backup_path(path_)));
  for (auto field : {"GeminiApiKey", "OpenAIApiKey", "OpenAIImageApiKey", "AnthropicApiKey"}) {
    const auto text = read_protected_field_text(store_.document, field).value();
    ASSERT_TRUE(text.has_value()) << field;
    // Shows that the keys really were stored, so their absence from the files is not because
    // nothing was saved. The Gemini field still holds the first key, without "-2", because the
    // failed save was undone.
    EXPECT_EQ(sealer_.unprotect(*text).value().view(), key) << field;
  }
}

}  // namespace
}  // namespace rararodar
