// The macro side of the settings page below the QML: approval rows and the expiry text, the policy rows
// and edits against a real settings file, the approval and advanced-mode handlers, and the approvals as
// the two sealed trust files hold them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/macro_settings/approval_handlers.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/macro_settings/macro_list.h"
#include "app/macro_settings/policy_handlers.h"
#include "app/macro_settings/policy_lists.h"
#include "common/digest.h"
#include "platform/secret_sealing.h"
#include "settings/protected_settings.h"
#include "macro/trust/trust_test_support.h"
#include "support/live_settings.h"
#include "support/temp_folder.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(ApprovalRows, ExpiryTextInsideTheYearsOneToNineThousandNineHundredNinetyNine) {
  struct Case {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00+00:00"},
      {1777636800123, "2026-05-01T12:00:00.123+00:00"},
      {-1, "1969-12-31T23:59:59.999+00:00"},
      {-62135596800000, "0001-01-01T00:00:00+00:00"},
      {-62135596800001, "invalid expiry"},
      {253402300799999, "9999-12-31T23:59:59.999+00:00"},
      {253402300800000, "invalid expiry"},
      {std::numeric_limits<int64_t>::max(), "invalid expiry"},
      {std::numeric_limits<int64_t>::min(), "invalid expiry"},
  };
  for (const Case& c : cases) EXPECT_EQ(approval_expiry_text(c.ms), c.text) << c.ms;
}

TEST(ApprovalRows, KeyAndShortHash) {
  auto row = approval_row_of({"m1", "sha256:0123456789abcdef", "ProcessExecuteAdvanced", "AdvancedRun", 0});
  EXPECT_EQ(row.approval_key, "m1-ProcessExecuteAdvanced-AdvancedRun");
  EXPECT_EQ(row.definition_hash, "0123456789ab");
  EXPECT_EQ(approval_row_of({"m", "SHA256:0123456789abcdef", "c", "k", 0}).definition_hash, "SHA256:01234");
  EXPECT_EQ(approval_row_of({"m", "abc", "c", "k", 0}).definition_hash, "abc");
}

class WithWindow : public ::testing::Test {
 protected:
  void SetUp() override { test::ensure_offscreen_application(); }
  MacroDefinitionRow macro(std::string id) {
    MacroDefinitionRow row;
    row.id = std::move(id);
    row.approval = "個別承認: 未確認";
    return row;
  }
  test::OffscreenMainWindow main;
};

using ApprovalList = WithWindow;

TEST_F(ApprovalList, ListingFillsRowsStatusAndTheMacroColumn) {
  MacroPage w = main.facade().macro_page();
  w.set_macro_rows({macro("m1"), macro("m2")});
  show_approvals(w, std::vector<ApprovalListing>{{"m1", "h", "A", "K", 0}, {"m1", "h", "B", "K", 0}});
  EXPECT_EQ(w.get_approval_rows().size(), 2u);
  EXPECT_TRUE(w.get_approvals_available());
  EXPECT_EQ(w.get_approvals_status_text(), "2 active definition approval(s).");
  EXPECT_EQ(w.get_macro_rows()[0].approval, "前回確認時の個別承認記録: 2件（実行時に再検証）");
  EXPECT_EQ(w.get_macro_rows()[1].approval, "前回確認時の個別承認記録: 0件（実行時に再検証）");

  show_approvals(w, std::vector<ApprovalListing>{});
  EXPECT_EQ(w.get_approvals_status_text(), "No active definition approvals.");

  show_approvals(w, std::unexpected(ApprovalStoreUnavailable{}));
  EXPECT_TRUE(w.get_approval_rows().empty());
  EXPECT_FALSE(w.get_approvals_available());
  EXPECT_EQ(w.get_approvals_status_text(), "Approvals are unavailable or invalid. Management is fail-closed.");
  EXPECT_EQ(w.get_macro_rows()[0].approval, "個別承認: 未確認または読込不可");
}

using MacroList = WithWindow;

TEST_F(MacroList, NativeAndMigratedRowsInIdOrderAndTheChosenSortIsKept) {
  test::TempFolder folder{"macro-list"};
  RuntimeDefinitions definitions;
  definitions.macros["b-native"] = RuntimeMacro{"b-native", folder.path() / "b.json", std::nullopt, false, false};
  definitions.macros["a-migrated-without-file-0123"] =
      RuntimeMacro{"a-migrated-without-file-0123", folder.path() / "missing.json", std::nullopt, true, true};
  NativeMacroEntry native{"b-native", "整形", "説明", "clipboard.readText()", {"Text", "Html"}, "Text", false,
                          {"ClipboardWrite", "ClipboardRead"}, "Low", "b.json"};
  NativeMacroEntry earlier = native;
  earlier.name = "古い";

  MacroPage w = main.facade().macro_page();
  show_approvals(w, std::vector<ApprovalListing>{{"b-native", "h", "A", "K", 0}});
  const std::vector<NativeMacroEntry> natives = {earlier, native};
  refresh_macro_list(w, definitions, natives);

  auto rows = w.get_macro_rows();
  ASSERT_EQ(rows.size(), 2u);
  const MacroDefinitionRow& migrated = rows[0];
  EXPECT_EQ(migrated.name, "名称なしの移行マクロ（ID: a-migrated-w）");
  EXPECT_EQ(migrated.description, "移行済みマクロ");
  EXPECT_EQ(migrated.input_types, "移行定義を参照");
  EXPECT_EQ(migrated.risk, "互換外");
  EXPECT_EQ(migrated.validation_state, "移行形式が未対応・実行不可");
  EXPECT_FALSE(migrated.runtime_compatible);
  const MacroDefinitionRow& own = rows[1];
  EXPECT_EQ(own.name, "整形");  // the later of two entries with one id
  EXPECT_EQ(own.capabilities, "ClipboardRead, ClipboardWrite");
  EXPECT_EQ(own.input_types, "Html, Text");
  EXPECT_TRUE(own.accepts_html && own.accepts_text && !own.accepts_image && !own.accepts_files);
  EXPECT_EQ(own.validation_state, "入力チェック済み・無効");
  EXPECT_EQ(own.approval, "前回確認時の個別承認記録: 1件（実行時に再検証）");
  EXPECT_TRUE(own.runtime_compatible);

  // The header's sort choice outlives a rebuild: descending by name puts "整形" before "名称なし…".
  w.set_macro_sort_state(2);
  refresh_macro_list(w, definitions, natives);
  EXPECT_EQ(w.get_macro_sort_state(), 2);
  ASSERT_EQ(w.get_macro_rows().size(), 2u);
  EXPECT_EQ(w.get_macro_rows()[0].id, "b-native");
  EXPECT_EQ(w.get_macro_rows()[0].approval, "前回確認時の個別承認記録: 1件（実行時に再検証）");
}

// Answers from a script; counts what was asked.
struct ScriptedApprovals : MacroApprovalAdmin {
  std::expected<std::vector<ApprovalListing>, ApprovalStoreUnavailable> listing = std::vector<ApprovalListing>{};
  bool revoke_answer = true;
  std::vector<std::string> revoked;
  int all = 0;
  std::expected<std::vector<ApprovalListing>, ApprovalStoreUnavailable> list() override { return listing; }
  bool revoke_definition(std::string_view id) override {
    revoked.emplace_back(id);
    return revoke_answer;
  }
  bool revoke_all() override {
    ++all;
    return revoke_answer;
  }
};

TEST_F(ApprovalList, RevocationsKeepTheirOutcomeOnTheStateLineAfterTheRebuild) {
  MacroPage w = main.facade().macro_page();
  struct Case {
    bool all;
    bool succeeds;
    const char* status;
  } cases[] = {
      {false, true, "All scopes for the definition were revoked. Stop was requested for owned active requests; "
                    "already launched external apps may continue."},
      {false, false, "Definition approval could not be revoked. No success was recorded."},
      {true, true, "All definition approvals revoked. Global consent remains unchanged."},
      {true, false, "Definition approvals could not be revoked. No success was recorded."},
  };
  for (const Case& c : cases) {
    ScriptedApprovals approvals;
    approvals.revoke_answer = c.succeeds;
    approvals.listing = std::vector<ApprovalListing>{{"m2", "h", "A", "K", 0}};
    if (c.all) {
      revoke_all_approvals(w, approvals);
      EXPECT_EQ(approvals.all, 1);
    } else {
      revoke_definition_approvals(w, approvals, "m1");
      EXPECT_EQ(approvals.revoked, std::vector<std::string>{"m1"});
    }
    EXPECT_EQ(w.get_approvals_status_text(), c.status);
    EXPECT_EQ(w.get_approval_rows().size(), 1u);  // rebuilt from the listing
  }
}

TEST_F(ApprovalList, EmergencyStopStopsTheRequestsFirstAndLeavesTheApprovalsAlone) {
  MacroPage w = main.facade().macro_page();
  ScriptedApprovals approvals;
  approvals.listing = std::vector<ApprovalListing>{{"m2", "h", "A", "K", 0}};
  refresh_approvals(w, approvals);
  w.set_approvals_status_text("before");
  std::vector<std::string> status_at_stop;
  emergency_stop_macros(w, [&] { status_at_stop.push_back(w.get_approvals_status_text()); });
  EXPECT_EQ(status_at_stop, std::vector<std::string>{"before"});
  EXPECT_EQ(w.get_approvals_status_text(),
            "Emergency stop requested for owned active requests. Already launched external apps may continue. "
            "Consent and stored approvals were not changed.");
  EXPECT_EQ(approvals.all, 0);
  EXPECT_TRUE(approvals.revoked.empty());
  EXPECT_EQ(w.get_approval_rows().size(), 1u);
}

// A settings file on disk behind the store lock, as start-up opens it.
class PolicySettings : public WithWindow {
 protected:
  void write(const json& document) {
    path = root.path() / "settings.json";
    std::ofstream(path) << document.dump();
    auto opened = open_settings_store(path);
    ASSERT_TRUE(opened);
    settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", std::move(*opened));
    MacroPage page = main.facade().macro_page();
    refresh_policy_lists(page, settings.get());
  }
  json stored() {
    std::ifstream in(path);
    return json::parse(in);
  }
  test::TempFolder root{"macro-policies"};
  fs::path path;
  std::shared_ptr<NamedMutex<SettingsStore>> settings;
};

TEST_F(PolicySettings, RowsFollowTheStoredArrays) {
  write({{"ApprovedCommandPolicies", json::array({{{"Name", "git"}, {"Executable", "/usr/bin/git"}}, 7})},
         {"ApprovedNetworkPolicies",
          json::array({{{"Name", "old"}, {"UrlPattern", " "}, {"HostPattern", "https://old.example/"}},
                       {{"Name", "new"}, {"UrlPattern", "https://a.example/*"}, {"AllowedMethods", {"GET", "POST"}},
                        {"SkipConfirmation", true}}})}});
  auto commands = main.facade().macro_page().get_command_policy_rows();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (CommandPolicyRow{"git", "/usr/bin/git", false}));
  auto destinations = main.facade().macro_page().get_network_policy_rows();
  ASSERT_EQ(destinations.size(), 2u);
  // Without "SkipConfirmation" a destination asks, in the row as in the allow-list.
  EXPECT_EQ(destinations[0], (NetworkPolicyRow{"GET", "old", "https://old.example/", false}));
  EXPECT_EQ(destinations[1], (NetworkPolicyRow{"GET, POST", "new", "https://a.example/*", true}));

  write({{"ApprovedNetworkPolicies", "not a list"}});
  EXPECT_TRUE(main.facade().macro_page().get_network_policy_rows().empty());
}

TEST(PolicyEdits, MethodsFieldIsSplitTrimmedAndUpperCased) {
  struct Case {
    const char* field;
    std::vector<std::string> methods;
  } cases[] = {
      {"get, post", {"GET", "POST"}}, {" put ,, Delete ", {"PUT", "DELETE"}}, {"", {"GET"}}, {" , ", {"GET"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_allowed_methods(c.field), c.methods) << c.field;
  EXPECT_EQ(network_policy_object("n", "https://h/", "head", true),
            (json{{"AllowedMethods", {"HEAD"}}, {"HostPattern", ""}, {"Name", "n"}, {"SkipConfirmation", true},
                  {"UrlPattern", "https://h/"}}));
}

TEST_F(PolicySettings, SaveAppendsOrReplacesTheShownEntryAndRefusesWhatTheFetchWouldIgnore) {
  write({{"ApprovedNetworkPolicies",
          json::array({{{"Name", "a"}, {"UrlPattern", "https://a.example/*"}, {"Extra", 1}}})}});
  MainWindow& w = main.facade();
  MacroPage page = w.macro_page();
  const MacroPolicyServices services = macro_policy_services(w);
  page.set_network_policy_editor_visible(true);
  save_network_policy(page, services, settings.get(), -1, "b", "https://b.example/v1/*", "get", false);
  EXPECT_FALSE(page.get_network_policy_editor_visible());
  EXPECT_EQ(w.get_settings_status_text(), "保存済み");
  EXPECT_EQ(stored()["ApprovedNetworkPolicies"][1],
            (json{{"AllowedMethods", {"GET"}}, {"HostPattern", ""}, {"Name", "b"}, {"SkipConfirmation", false},
                  {"UrlPattern", "https://b.example/v1/*"}}));
  ASSERT_EQ(page.get_network_policy_rows().size(), 2u);

  save_network_policy(page, services, settings.get(), 0, "a2", "https://a.example/x", "POST", true);
  json first = stored()["ApprovedNetworkPolicies"][0];
  EXPECT_EQ(first["Name"], "a2");
  EXPECT_FALSE(first.contains("Extra"));  // the old element's other keys are dropped

  struct Refused {
    const char* pattern;
    const char* methods;
    const char* message;
  } refused[] = {
      {"http://api.example.com/*", "GET", "URL パターンは https:// で始めてください（http:// はループバックアドレスのみ）。"},
      {"https://*.example.com/", "GET", "URL パターンにはワイルドカードを含まないホスト名を指定してください。"},
      {"regex:^https://a/", "GET", "URL パターンは https:// で始めてください（http:// はループバックアドレスのみ）。"},
      {"api.example.com", "GET", "URL パターンにはワイルドカードを含まないホスト名を指定してください。"},
      {"https://user@h.example/", "GET", "URL パターンに資格情報を含めないでください。"},
      {"https://h.example/a b", "GET", "URL パターンに使用できない文字が含まれています。"},
      {"https://h.example/", "GET, CONNECT", "許可メソッドは GET, HEAD, POST, PUT, PATCH, DELETE から指定してください。"},
  };
  const std::string before = test::read_file(path);
  for (const Refused& r : refused) {
    page.set_network_policy_editor_visible(true);
    save_network_policy(page, services, settings.get(), -1, "x", r.pattern, r.methods, true);
    EXPECT_EQ(page.get_network_policy_error(), r.message) << r.pattern;
    EXPECT_TRUE(page.get_network_policy_editor_visible());
  }
  EXPECT_EQ(test::read_file(path), before);
  // Loopback http is the one plain-text destination.
  save_network_policy(page, services, settings.get(), -1, "local", "http://127.0.0.1:8080/*", "GET", true);
  EXPECT_EQ(stored()["ApprovedNetworkPolicies"].size(), 3u);
}

TEST_F(PolicySettings, DeleteActsOnTheEntryTheListShowedNeverOnWhatSitsAtThatIndexNow) {
  const json a = {{"Name", "a"}, {"Executable", "/bin/a"}};
  const json b = {{"Name", "b"}, {"Executable", "/bin/b"}};
  const json c = {{"Name", "c"}, {"Executable", "/bin/c"}};
  write({{"ApprovedCommandPolicies", json::array({a, b})}});
  MainWindow& w = main.facade();
  MacroPage page = w.macro_page();
  const MacroPolicyServices services = macro_policy_services(w);
  // The stored list moved on behind the shown rows: b now sits at index 2.
  {
    auto guard = settings->lock();
    guard->document.root["ApprovedCommandPolicies"] = json::array({c, a, b});
  }
  delete_command_policy(page, services, settings.get(), 1);
  EXPECT_EQ(stored()["ApprovedCommandPolicies"], json::array({c, a}));
  EXPECT_EQ(w.get_settings_status_text(), "保存済み");
  ASSERT_EQ(page.get_command_policy_rows().size(), 2u);  // refreshed

  // Out of range, or an entry that is gone: nothing changes.
  w.set_settings_status_text("");
  const std::string before = test::read_file(path);
  delete_command_policy(page, services, settings.get(), -1);
  delete_command_policy(page, services, settings.get(), 2);
  page.set_command_policy_rows({{"gone", "/bin/gone", false}});
  delete_command_policy(page, services, settings.get(), 0);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(w.get_settings_status_text(), "");
}

TEST_F(PolicySettings, AFileChangedOnDiskIsNotOverwritten) {
  write({{"ApprovedNetworkPolicies", json::array({{{"Name", "a"}, {"UrlPattern", "https://a.example/"}}})}});
  std::ofstream(path) << R"({"ApprovedNetworkPolicies": []})";
  MacroPage page = main.facade().macro_page();
  const MacroPolicyServices services = macro_policy_services(main.facade());
  page.set_network_policy_editor_visible(true);
  delete_network_policy(page, services, settings.get(), 0);
  save_network_policy(page, services, settings.get(), -1, "b", "https://b.example/", "GET", false);
  EXPECT_EQ(test::read_file(path), R"({"ApprovedNetworkPolicies": []})");
  EXPECT_TRUE(main.facade().macro_page().get_network_policy_editor_visible());
  EXPECT_EQ(main.facade().macro_page().get_network_policy_rows().size(), 1u);
}

// The advanced switch is saved with the consent it stands for, and the macro runtime is moved under that
// consent in the same save: on stores a new consent each time, off clears it.
TEST_F(PolicySettings, AdvancedModeChangesOnlyAfterOkAndSavesItsOwnSettingWithItsConsent) {
  write(json::object({{"MaxHistoryItems", 100}}));
  MainWindow& w = main.facade();
  w.settings_page().set_max_history_text("5");  // an unsaved edit of the form
  const KeyFolderSecretProtector sealer(root.path() / "key");
  RuntimeSettingsState runtime;
  auto macros = std::make_shared<test::RecordedAdvancedMode>();
  const auto& applied = macros->applied;
  const auto live = test::live_settings({.state = runtime, .advanced_mode = macros});
  ScriptedApprovals approvals;
  approvals.listing = std::vector<ApprovalListing>{{"m", "h", "A", "K", 0}};
  std::vector<bool> asked;
  bool answer = false;
  AdvancedModeConfirmer confirm = [&](bool saved, std::function<void(bool)> reply) {
    asked.push_back(saved);
    reply(answer);
  };
  const AdvancedModeSave save{settings.get(), &sealer, live.get()};
  auto stored_consent = [&] { return read_global_macro_consent(open_settings_store(path).value().document, sealer); };
  auto toggle = [&] {
    toggle_advanced_mode(w.settings_page(), w.macro_page(), macro_policy_services(w), save, confirm, &approvals);
  };

  const std::string before = test::read_file(path);
  toggle();
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_FALSE(w.settings_page().get_saved_advanced_mode_enabled());
  EXPECT_TRUE(w.macro_page().get_approval_rows().empty());
  EXPECT_TRUE(applied.empty());

  answer = true;
  toggle();
  EXPECT_EQ(stored()["AdvancedMacroProcessExecutionEnabled"], true);
  EXPECT_EQ(stored()["MaxHistoryItems"], 100);
  const auto first = stored_consent();
  ASSERT_TRUE(first.has_value()) << "no consent was stored with the switch";
  EXPECT_TRUE(w.settings_page().get_saved_advanced_mode_enabled());
  EXPECT_TRUE(w.settings_page().get_advanced_mode_enabled());
  EXPECT_TRUE(runtime.advanced_macro_execution->load());
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], std::make_pair(true, first)) << "the runtime runs under the stored consent";
  EXPECT_EQ(w.macro_page().get_approval_rows().size(), 1u);
  EXPECT_EQ(w.settings_page().get_max_history_text(), "5");

  toggle();
  EXPECT_EQ(stored()["AdvancedMacroProcessExecutionEnabled"], false);
  EXPECT_FALSE(stored_consent().has_value());
  EXPECT_FALSE(runtime.advanced_macro_execution->load());
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[1], std::make_pair(false, std::optional<ConsentIdentity>()));

  // On again: a new consent, a new epoch, so grants given under the old one stay void.
  toggle();
  const auto second = stored_consent();
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second, first);
  ASSERT_EQ(applied.size(), 3u);
  EXPECT_EQ(applied[2], std::make_pair(true, second));
  EXPECT_EQ(asked, (std::vector<bool>{false, false, true, false}));

  // A runtime that refuses undoes the save: the file and the page keep the mode as it was.
  macros->refuses = true;
  const std::string kept = test::read_file(path);
  toggle();
  EXPECT_EQ(test::read_file(path), kept);
  EXPECT_EQ(stored_consent(), second);
  EXPECT_TRUE(w.settings_page().get_saved_advanced_mode_enabled());
  EXPECT_EQ(w.get_settings_status_text(), kSettingsNotSavedText);
}

// The question answers later, from the event loop: nothing is saved while it is up, an OK saves then, and an
// answer to a question the mode has outrun meanwhile changes nothing.
TEST_F(PolicySettings, AdvancedModeWaitsForTheAnswerAndIgnoresOneTheModeHasOutrun) {
  write(json::object());
  MainWindow& w = main.facade();
  const KeyFolderSecretProtector sealer(root.path() / "key");
  RuntimeSettingsState runtime;
  const auto live = test::live_settings({.state = runtime, .advanced_mode = std::make_shared<test::RecordedAdvancedMode>()});
  std::vector<std::function<void(bool)>> pending;
  const AdvancedModeConfirmer confirm = [&](bool, std::function<void(bool)> reply) { pending.push_back(std::move(reply)); };
  const AdvancedModeSave save{settings.get(), &sealer, live.get()};
  auto toggle = [&] {
    toggle_advanced_mode(w.settings_page(), w.macro_page(), macro_policy_services(w), save, confirm, nullptr);
  };

  const std::string before = test::read_file(path);
  toggle();
  toggle();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(test::read_file(path), before) << "saved before the user answered";
  pending[0](true);
  EXPECT_EQ(stored()["AdvancedMacroProcessExecutionEnabled"], true);
  EXPECT_TRUE(w.settings_page().get_saved_advanced_mode_enabled());
  // The second question asked to turn the mode on; it is on already, so its OK must not turn it off.
  pending[1](true);
  EXPECT_EQ(stored()["AdvancedMacroProcessExecutionEnabled"], true);
  EXPECT_TRUE(w.settings_page().get_saved_advanced_mode_enabled());
}

}  // namespace
}  // namespace rararodar
