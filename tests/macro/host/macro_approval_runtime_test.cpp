/*
 * Drives MacroApprovalRuntime against real files in a temporary folder, with the runtime state
 * faked and the clock fixed. The tests store a macro definition to obtain its hash, then hand that
 * hash to the approval call as a prompt would. The grants file, approval store and protector are
 * shared between the code under test and the assertions, so a test can read back what was
 * persisted, plant a row or damage a file. The consent epoch ties it together: a definition grant
 * counts only while both its hash and its epoch match the current ones.
 */
#include "macro/host/macro_approval_runtime.h"

#include "common/hex.h"
#include "macro/trust/approval_matching.h"
#include "macro/definitions/definition_v2.h"
#include "macro/trust/trust_test_support.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// Expiry is tested relative to this value without waiting: a record ending at kNow + 1000 is
// listed at kNow and gone for a clock that answers kNow + 1000.
constexpr uint64_t kNow = 1'800'000'000'000;
// The net.fetch call is what gives a macro something to approve; approving "return input;" is
// refused as DefinitionInvalid.
constexpr const char* kFetching = "return net.fetch('https://example.org/').body;";

// Repeats one value over all 16 bytes, so distinct arguments give distinct epochs; epoch_of(1) is
// "01" sixteen times in hex.
Bytes16 epoch_of(uint8_t value) {
  Bytes16 epoch{};
  epoch.fill(std::byte{value});
  return epoch;
}

// Holds the state in plain fields that a test may change between two calls, as if the settings had
// moved on meanwhile. Stops are only counted.
class FakeRuntime final : public MacroRuntimeState {
 public:
  std::expected<RuntimeDefinitions, MacroErrorCode> definitions() const override { return definitions_value; }
  bool advanced_switch() const override { return advanced; }
  std::optional<Bytes16> advanced_consent_epoch() const override { return epoch; }
  // Takes over both values unchecked, so the assertions see exactly what apply_advanced_mode
  // decided to pass.
  void set_advanced_mode(bool on, std::optional<Bytes16> new_epoch, bool stop_advanced_runs) override {
    advanced = on;
    epoch = new_epoch;
    if (stop_advanced_runs) ++advanced_stops;
  }
  void stop_all_macro_runs() override { ++stops; }

  RuntimeDefinitions definitions_value;
  // Mode on and epoch 1 are the state in which an approval can succeed; a test changes only what
  // it wants to break.
  bool advanced = true;
  std::optional<Bytes16> epoch = epoch_of(1);
  int stops = 0;
  int advanced_stops = 0;
};

// Member order matters: the files need the folder's path, protector is copied out of grants, and
// approvals takes the members before it. Destruction runs the other way, so the folder goes last.
struct ApprovalFixture {
  test::TempFolder folder{"approval-runtime"};
  FakeRuntime runtime;
  DefinitionGrantsFile grants{folder.path() / std::string(kDefinitionGrantsFileName),
                              std::make_shared<KeyFolderSecretProtector>(folder.path() / "key")};
  std::shared_ptr<const SecretProtector> protector = grants.protector;
  MacroApprovalRuntime approvals{runtime, grants, protector, [] { return std::optional<uint64_t>(kNow); }};

  // Only names the path. The approval file comes into being when a test calls
  // enable_macro_approvals.
  ApprovalFixture() { runtime.definitions_value.approval_file = folder.path() / "approvals.json"; }

  // Writes the macro's definition file and names it in the definitions; gives its hash (empty if it has none).
  std::string store_macro(const std::string& id, const std::string& script, bool needs_review = false) {
    NativeMacroEntry entry{id, id, "", script, {"Text"}, "Text", true, {}, "", ""};
    // The capabilities are the same for every script, so whether approval is needed turns on the
    // script text, not on what is declared here.
    const auto text = author_macro_definition(entry, "High", {"ClipboardRead", "NetworkHttp", "ProcessExecute"});
    EXPECT_TRUE(text);
    const fs::path path = folder.path() / (id + ".json");
    test::write_file(path, *text);
    // Storing the same id again overwrites the file and replaces the entry, which is how the tests
    // play an edit.
    runtime.definitions_value.macros[id] = RuntimeMacro{id, path, std::nullopt, true, needs_review};
    // A macro awaiting review has no subject to approve, so it has no hash either.
    const auto subject = load_approval_subject(runtime.definitions_value, id);
    return subject ? subject->definition_hash : std::string();
  }
  ApprovalStore store() const { return ApprovalStore{*runtime.definitions_value.approval_file, protector}; }
};

// Lets EXPECT_EQ compare a result with an error code directly; a call that succeeded compares
// unequal and so fails the check.
std::unexpected<MacroErrorCode> code(MacroErrorCode value) { return std::unexpected(value); }

TEST(MacroApprovalRuntime, TheGrantBindsTheDefinitionThePromptShowed) {
  ApprovalFixture f;
  const std::string shown = f.store_macro("fetcher", kFetching);
  EXPECT_EQ(f.approvals.macro_requires_approval("fetcher"), true);

  // The definition changes while the prompt is open: confirming the old one grants nothing.
  const std::string edited = f.store_macro("fetcher", std::string(kFetching) + " // edited");
  // If both texts had the same hash, the refusal below would prove nothing.
  ASSERT_NE(shown, edited);
  // The hash passed in is held against the definition as it is now, not as it was when the prompt
  // opened.
  EXPECT_EQ(f.approvals.approve_macro_definition("fetcher", shown), code(MacroErrorCode::ApprovalRejected));
  EXPECT_EQ(load_definition_grants(f.grants)->size(), 0u);
  EXPECT_EQ(f.approvals.macro_requires_approval("fetcher"), true);

  EXPECT_TRUE(f.approvals.approve_macro_definition("fetcher", edited));
  EXPECT_EQ(f.approvals.macro_requires_approval("fetcher"), false);
  // The epoch is stored with the grant; that is what lets a later consent invalidate it without
  // touching the file.
  const std::vector<DefinitionGrant> stored{{"fetcher", edited, hex_encode_lower(epoch_of(1))}};
  EXPECT_EQ(*load_definition_grants(f.grants), stored);

  // Another edit after the grant: the grant no longer matches.
  f.store_macro("fetcher", std::string(kFetching) + " // again");
  EXPECT_EQ(f.approvals.macro_requires_approval("fetcher"), true);
  // A grant of an earlier consent does not count either.
  f.store_macro("fetcher", std::string(kFetching) + " // edited");
  // The text is the approved one again, so the epoch is the only thing that differs.
  f.runtime.epoch = epoch_of(2);
  EXPECT_EQ(f.approvals.macro_requires_approval("fetcher"), true);
  EXPECT_EQ(f.approvals.list_macro_approvals()->size(), 0u);
}

// Each row changes one thing in a fixture that could otherwise approve "m", and names the code
// expected for it.
TEST(MacroApprovalRuntime, ApprovalIsRefusedWhereThereIsNothingToApproveOrNoConsent) {
  struct Case {
    const char* name;
    std::function<void(ApprovalFixture&)> setup;
    MacroErrorCode expected;
  } cases[] = {
      {"advanced mode off", [](ApprovalFixture& f) { f.runtime.advanced = false; }, MacroErrorCode::AdvancedDisabled},
      {"no consent epoch", [](ApprovalFixture& f) { f.runtime.epoch.reset(); }, MacroErrorCode::ConsentInvalid},
      {"no consent-bound call", [](ApprovalFixture& f) { f.store_macro("m", "return input;"); },
       MacroErrorCode::DefinitionInvalid},
      {"awaiting review", [](ApprovalFixture& f) { f.store_macro("m", kFetching, true); },
       MacroErrorCode::DefinitionInvalid},
      {"unknown macro", [](ApprovalFixture& f) { f.runtime.definitions_value.macros.erase("m"); },
       MacroErrorCode::DefinitionInvalid},
      {"unreadable grants", [](ApprovalFixture& f) { test::write_file(f.grants.path, "{"); },
       MacroErrorCode::ApprovalUnavailable},
  };
  for (const auto& c : cases) {
    ApprovalFixture f;
    // The hash is taken before the row's setup runs. For "no consent-bound call" it is therefore
    // stale as well, yet the answer is DefinitionInvalid and not ApprovalRejected: having nothing
    // to approve outranks a mismatch.
    const std::string hash = f.store_macro("m", kFetching);
    c.setup(f);
    EXPECT_EQ(f.approvals.approve_macro_definition("m", hash), code(c.expected)) << c.name;
  }
  ApprovalFixture f;
  f.store_macro("plain", "return input.toUpperCase();");
  // Asking about a macro with nothing to approve is a plain false, whereas approving one is an
  // error.
  EXPECT_EQ(f.approvals.macro_requires_approval("plain"), false);
  f.store_macro("m", kFetching);
  f.runtime.advanced = false;
  // With the mode off the question itself fails, so callers have three outcomes to handle: true,
  // false and an error.
  EXPECT_EQ(f.approvals.macro_requires_approval("m"), std::unexpected(MacroErrorCode::AdvancedDisabled));
}

TEST(MacroApprovalRuntime, ListingShowsLiveRecordsThenCurrentGrantsAndFailsClosed) {
  ApprovalFixture f;
  // Files that were never written count as empty, unlike the damaged one at the end of this test.
  EXPECT_EQ(f.approvals.list_macro_approvals()->size(), 0u);
  ASSERT_TRUE(enable_macro_approvals(f.store(), epoch_of(1), kNow + 3'600'000, kNow));
  // The record is added on top of this loaded state, so the store has to be enabled first, and
  // with the same epoch that the query carries.
  const auto loaded = load_approval_store(f.store(), kNow);
  ExecutableIdentity tool;
  tool.final_path = "/usr/bin/tool";
  tool.volume_serial = 2049;
  tool.file_id.fill(std::byte{1});
  tool.sha256.fill(std::byte{2});
  ApprovalQuery query{"runner", "sha256:" + std::string(64, 'a'), tool, epoch_of(1)};
  ASSERT_TRUE(add_macro_approval(f.store(), *loaded, query, {tool}, kNow + 1000));
  const std::string hash = f.store_macro("fetcher", kFetching);
  ASSERT_TRUE(f.approvals.approve_macro_definition("fetcher", hash));
  // Written straight to the file with epoch 9, since approving would use the current epoch 1. It
  // must not show up, so two rows are expected and not three.
  ASSERT_TRUE(add_definition_grant(f.grants, {"old", hash, hex_encode_lower(epoch_of(9))}));

  const auto rows = f.approvals.list_macro_approvals();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0], (MacroApprovalEntry{"runner", query.definition_hash, "ProcessExecuteAdvanced", "AdvancedRun",
                                            kNow + 1000}));
  // A definition grant has no expiry of its own, so its row carries a fixed constant in that
  // place.
  EXPECT_EQ((*rows)[1],
            (MacroApprovalEntry{"fetcher", hash, "JavaScriptDefinition", "Persistent", kGrantRowExpiresAtMs}));

  // Reads the first fixture's approval file through its protector, but with no grants file and a
  // later clock. At exactly kNow + 1000 the record is already gone, so the expiry moment itself is
  // excluded.
  ApprovalFixture later;
  later.runtime.definitions_value.approval_file = f.runtime.definitions_value.approval_file;
  MacroApprovalRuntime after_expiry{later.runtime, std::nullopt, f.protector,
                                    [] { return std::optional<uint64_t>(kNow + 1000); }};
  EXPECT_EQ(after_expiry.list_macro_approvals()->size(), 0u);

  test::write_file(f.store().path, "not an envelope");
  // The grant for "fetcher" is still readable, but a partial list would look complete, so the
  // whole listing fails.
  EXPECT_EQ(f.approvals.list_macro_approvals(), std::unexpected(MacroErrorCode::ApprovalUnavailable));
}

TEST(MacroApprovalRuntime, RevocationRemovesTheMacrosTrustAndAlwaysStopsRuns) {
  ApprovalFixture f;
  const std::string a = f.store_macro("a", kFetching), b = f.store_macro("b", kFetching);
  ASSERT_TRUE(f.approvals.approve_macro_definition("a", a));
  ASSERT_TRUE(f.approvals.approve_macro_definition("b", b));

  // The explicit length 3 keeps the NUL inside the string; without it the constructor would stop
  // at "a", which is a macro that exists here.
  for (const std::string& bad : {std::string(257, 'x'), std::string("a\0b", 3), std::string()}) {
    EXPECT_EQ(f.approvals.revoke_definition_scopes(bad), code(MacroErrorCode::DefinitionInvalid));
  }
  // A malformed id is turned away before any run is stopped.
  EXPECT_EQ(f.runtime.stops, 0);

  EXPECT_TRUE(f.approvals.revoke_definition_scopes("a"));
  EXPECT_EQ(f.approvals.macro_requires_approval("a"), true);
  EXPECT_EQ(f.approvals.macro_requires_approval("b"), false);
  EXPECT_EQ(f.runtime.stops, 1);
  // Revoking where nothing was granted succeeds too, and still stops the runs.
  EXPECT_TRUE(f.approvals.revoke_definition_scopes("nothing-granted"));
  EXPECT_EQ(f.runtime.stops, 2);
  EXPECT_TRUE(f.approvals.revoke_all_macro_approvals());
  EXPECT_EQ(f.approvals.macro_requires_approval("b"), true);
  EXPECT_EQ(f.runtime.stops, 3);

  test::write_file(f.grants.path, "{");
  EXPECT_EQ(f.approvals.revoke_definition_scopes("a"), code(MacroErrorCode::ApprovalUnavailable));
  EXPECT_EQ(f.runtime.stops, 3);
}

TEST(MacroApprovalRuntime, TurningAdvancedModeOffSpendsItsEpochAndDropsEveryGrant) {
  ApprovalFixture f;
  // Enabled beforehand so that the later check on payload.enabled sees it change.
  ASSERT_TRUE(enable_macro_approvals(f.store(), epoch_of(1), kNow + 3'600'000, kNow));
  const std::string hash = f.store_macro("fetcher", kFetching);
  ASSERT_TRUE(f.approvals.approve_macro_definition("fetcher", hash));

  EXPECT_TRUE(f.approvals.apply_advanced_mode(false, epoch_of(1)));
  EXPECT_FALSE(f.runtime.advanced);
  EXPECT_EQ(f.runtime.advanced_stops, 1);
  EXPECT_EQ(load_definition_grants(f.grants)->size(), 0u);
  EXPECT_FALSE(load_approval_store(f.store(), kNow)->payload.enabled);

  // The same consent cannot switch it on again; a new one can, and cancels the runs of the old.
  EXPECT_EQ(f.approvals.apply_advanced_mode(true, epoch_of(1)), code(MacroErrorCode::AdvancedDisabled));
  EXPECT_FALSE(f.runtime.advanced);
  EXPECT_TRUE(f.approvals.apply_advanced_mode(true, epoch_of(2)));
  EXPECT_TRUE(f.runtime.advanced);
  EXPECT_EQ(f.runtime.epoch, epoch_of(2));
  EXPECT_EQ(f.runtime.advanced_stops, 2);
  // Applying what is already in force stops nothing; on without an epoch is off.
  EXPECT_TRUE(f.approvals.apply_advanced_mode(true, epoch_of(2)));
  EXPECT_EQ(f.runtime.advanced_stops, 2);
  // Handled as switching off, so it ends the runs of epoch 2 and brings the count from 2 to 3.
  EXPECT_TRUE(f.approvals.apply_advanced_mode(true, std::nullopt));
  EXPECT_FALSE(f.runtime.advanced);
  EXPECT_EQ(f.runtime.advanced_stops, 3);
}

}  // namespace
}  // namespace rararodar
