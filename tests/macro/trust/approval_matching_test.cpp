#include "macro/trust/approval_matching.h"

#include "common/hex.h"
#include "trust_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace rararodar {
namespace {

using test::ApprovalStoreFixture;

ConsentEpoch epoch_of(uint8_t fill) {
  ConsentEpoch epoch;
  epoch.fill(std::byte{fill});
  return epoch;
}

ExecutableIdentity executable(std::string path = "/usr/bin/tool", uint8_t fill = 1) {
  ExecutableIdentity identity;
  identity.final_path = std::move(path);
  identity.volume_serial = 2049;
  identity.file_id.fill(std::byte{fill});
  identity.sha256.fill(std::byte{static_cast<uint8_t>(fill + 1)});
  return identity;
}

ApprovalQuery query(std::string macro_id = "macro.one") {
  ApprovalQuery q;
  q.macro_id = std::move(macro_id);
  q.definition_hash = "sha256:" + std::string(64, 'c');
  q.executable = executable();
  q.consent_epoch = epoch_of(0xAB);
  return q;
}

struct EnabledStore : ApprovalStoreFixture {
  static constexpr uint64_t kNow = 1000;
  static constexpr uint64_t kConsentEnd = 100000;

  EnabledStore() { EXPECT_TRUE(enable_macro_approvals(store, epoch_of(0xAB), kConsentEnd, kNow)); }
  LoadedApprovals load(uint64_t now = kNow) const { return *load_approval_store(store, now); }
  void add(const ApprovalQuery& q, uint64_t expires = 50000) {
    ASSERT_TRUE(add_macro_approval(store, load(), q, {q.executable}, expires));
  }
};

TEST(ApprovalOperations, EnableCreatesRevisionOneOnlyOverAnAbsentFile) {
  ApprovalStoreFixture f;
  EXPECT_EQ(enable_macro_approvals(f.store, epoch_of(1), 500, 500).error(), ApprovalStoreError::ConsentRejected);
  EXPECT_FALSE(std::filesystem::exists(f.store.path));
  ASSERT_TRUE(enable_macro_approvals(f.store, epoch_of(1), 501, 500));
  std::string first = test::read_file(f.store.path);
  auto loaded = load_approval_store(f.store, 500);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->payload.revision, 1u);
  EXPECT_TRUE(loaded->payload.enabled);
  EXPECT_EQ(loaded->payload.consent_epoch, "01010101010101010101010101010101");
  EXPECT_EQ(enable_macro_approvals(f.store, epoch_of(2), 900, 500).error(), ApprovalStoreError::Conflict);
  EXPECT_EQ(test::read_file(f.store.path), first);
}

TEST(ApprovalOperations, DisableAndRenewRules) {
  EnabledStore s;
  s.add(query());
  ASSERT_TRUE(disable_macro_approvals(s.store, s.load(7000)));
  LoadedApprovals disabled = s.load();
  EXPECT_FALSE(disabled.payload.enabled);
  EXPECT_TRUE(disabled.payload.approvals.empty());
  EXPECT_EQ(disabled.payload.consent_expires_at_ms, 7000u);
  EXPECT_EQ(disabled.payload.consent_epoch, hex_encode_lower(epoch_of(0xAB)));
  EXPECT_EQ(disabled.payload.revision, 3u);

  EXPECT_EQ(renew_approval_consent(s.store, disabled, epoch_of(0xAB), 90000).error(),
            ApprovalStoreError::ConsentRejected);
  EXPECT_EQ(renew_approval_consent(s.store, disabled, epoch_of(0xCD), EnabledStore::kNow).error(),
            ApprovalStoreError::ConsentRejected);
  ASSERT_TRUE(renew_approval_consent(s.store, disabled, epoch_of(0xCD), 90000));
  LoadedApprovals renewed = s.load();
  EXPECT_TRUE(renewed.payload.enabled);
  EXPECT_TRUE(consent_is_current(renewed, epoch_of(0xCD)));
  EXPECT_FALSE(consent_is_current(renewed, epoch_of(0xAB)));
}

TEST(ApprovalOperations, RenewingAnEnabledStoreWithItsOwnEpochDropsEveryRecord) {
  EnabledStore s;
  s.add(query());
  ASSERT_TRUE(renew_approval_consent(s.store, s.load(), epoch_of(0xAB), 200000));
  LoadedApprovals renewed = s.load();
  EXPECT_EQ(renewed.payload.consent_expires_at_ms, 200000u);
  EXPECT_TRUE(renewed.payload.approvals.empty());
}

TEST(ApprovalOperations, RevokeAndClear) {
  EnabledStore s;
  s.add(query("a"));
  s.add(query("b"));
  ASSERT_TRUE(revoke_macro_approvals(s.store, s.load(), "nobody"));
  EXPECT_EQ(s.load().payload.revision, 4u);
  EXPECT_EQ(s.load().payload.approvals.size(), 2u);
  ASSERT_TRUE(revoke_macro_approvals(s.store, s.load(), "a"));
  ASSERT_EQ(s.load().payload.approvals.size(), 1u);
  EXPECT_EQ(s.load().payload.approvals[0].macro_id, "b");
  ASSERT_TRUE(clear_macro_approvals(s.store, s.load()));
  LoadedApprovals cleared = s.load();
  EXPECT_TRUE(cleared.payload.approvals.empty());
  EXPECT_TRUE(cleared.payload.enabled);
  EXPECT_EQ(cleared.payload.consent_expires_at_ms, EnabledStore::kConsentEnd);
}

TEST(ApprovalOperations, AddChecksItsConditionsInOrder) {
  EnabledStore s;
  LoadedApprovals snapshot = s.load();
  ApprovalQuery q = query();
  auto refused = [&](const LoadedApprovals& state, const ApprovalQuery& candidate,
                     const std::vector<ExecutableIdentity>& set, uint64_t expires) {
    auto outcome = add_macro_approval(s.store, state, candidate, set, expires);
    return !outcome && outcome.error() == ApprovalStoreError::ConsentRejected;
  };
  EXPECT_TRUE(refused(snapshot, q, {q.executable}, EnabledStore::kConsentEnd + 1));
  EXPECT_TRUE(refused(snapshot, q, {q.executable}, EnabledStore::kNow));
  EXPECT_TRUE(refused(s.load(EnabledStore::kConsentEnd), q, {q.executable}, EnabledStore::kConsentEnd));
  EXPECT_TRUE(refused(snapshot, q, {}, 5000));
  EXPECT_TRUE(refused(snapshot, q, {executable("/usr/bin/other")}, 5000));
  ApprovalQuery other_epoch = q;
  other_epoch.consent_epoch = epoch_of(0xAC);
  EXPECT_TRUE(refused(snapshot, other_epoch, {q.executable}, 5000));
  ApprovalQuery other_contract = q;
  other_contract.approval_contract_version = 2;
  EXPECT_TRUE(refused(snapshot, other_contract, {q.executable}, 5000));
  EXPECT_EQ(s.load().payload.revision, 1u);

  ASSERT_TRUE(add_macro_approval(s.store, snapshot, q, {q.executable}, EnabledStore::kConsentEnd));
  EXPECT_EQ(s.load().payload.approvals.size(), 1u);
}

TEST(ApprovalOperations, AddReplacesTheMacrosRecordAndKeepsRecordsSorted) {
  EnabledStore s;
  s.add(query("m"));
  ApprovalQuery rehashed = query("m");
  rehashed.definition_hash = "sha256:" + std::string(64, 'd');
  s.add(rehashed);
  s.add(query("a"));
  s.add(query("ma"));
  LoadedApprovals loaded = s.load();
  ASSERT_EQ(loaded.payload.approvals.size(), 3u);
  EXPECT_EQ(loaded.payload.approvals[0].macro_id, "a");
  EXPECT_EQ(loaded.payload.approvals[1].macro_id, "m");
  EXPECT_EQ(loaded.payload.approvals[1].definition_hash, rehashed.definition_hash);
  EXPECT_EQ(loaded.payload.approvals[2].macro_id, "ma");
  const ApprovalRecord& stored = loaded.payload.approvals[0];
  EXPECT_EQ(stored.capability, "ProcessExecuteAdvanced");
  EXPECT_EQ(stored.launch_kind, "AdvancedRun");
  EXPECT_EQ(stored.executable_identities, std::vector{stored_identity_from_executable(executable())});
}

TEST(ApprovalOperations, AStaleSnapshotConflicts) {
  EnabledStore s;
  LoadedApprovals stale = s.load();
  s.add(query("a"));
  EXPECT_EQ(add_macro_approval(s.store, stale, query("b"), {executable()}, 5000).error(), ApprovalStoreError::Conflict);
  EXPECT_EQ(clear_macro_approvals(s.store, stale).error(), ApprovalStoreError::Conflict);
  EXPECT_EQ(s.load().payload.approvals.size(), 1u);
}

TEST(ApprovalOperations, TheLastRevisionCannotBeIncremented) {
  EnabledStore s;
  LoadedApprovals snapshot = s.load();
  ApprovalPayload payload = snapshot.payload;
  payload.revision = std::numeric_limits<uint64_t>::max();
  ASSERT_TRUE(save_approval_payload(s.store, snapshot.base_digest, payload));
  LoadedApprovals last = s.load();
  const ApprovalStoreError invalid = ApprovalStoreError::InvalidPayload;
  EXPECT_EQ(disable_macro_approvals(s.store, last).error(), invalid);
  EXPECT_EQ(renew_approval_consent(s.store, last, epoch_of(0xAB), 90000).error(), invalid);
  EXPECT_EQ(revoke_macro_approvals(s.store, last, "x").error(), invalid);
  EXPECT_EQ(clear_macro_approvals(s.store, last).error(), invalid);
  EXPECT_EQ(add_macro_approval(s.store, last, query(), {executable()}, 5000).error(), invalid);
  EXPECT_EQ(s.load().payload.revision, std::numeric_limits<uint64_t>::max());
}

TEST(ApprovalOperations, AtTheRecordLimitExpiredRecordsMakeRoomOrTheAddIsRefused) {
  EnabledStore s;
  LoadedApprovals full = s.load(5000);
  // Only in memory: the sealing limit keeps so many records out of any real file.
  for (size_t i = 0; i < kMaxApprovalRecords; ++i) {
    full.payload.approvals.push_back({"m" + std::to_string(1000 + i), "sha256:" + std::string(64, 'c'),
                                      "ProcessExecuteAdvanced", "AdvancedRun", hex_encode_lower(epoch_of(0xAB)), 1,
                                      60000, {stored_identity_from_executable(executable())}});
  }
  EXPECT_EQ(add_macro_approval(s.store, full, query("new"), {executable()}, 50000).error(),
            ApprovalStoreError::InvalidPayload);
  EXPECT_EQ(s.load().payload.revision, 1u);

  for (size_t i = 0; i + 3 < kMaxApprovalRecords; ++i) full.payload.approvals[i].expires_at_ms = 5000;
  ASSERT_TRUE(add_macro_approval(s.store, full, query("new"), {executable()}, 50000));
  LoadedApprovals after = s.load();
  ASSERT_EQ(after.payload.approvals.size(), 4u);
  EXPECT_EQ(after.payload.approvals.back().macro_id, "new");
}

TEST(ApprovalMatching, EveryFieldOfTheLaunchMustAgree) {
  EnabledStore s;
  ApprovalQuery q = query();
  ExecutableIdentity second = executable("/opt/tool", 9);
  ASSERT_TRUE(add_macro_approval(s.store, s.load(), q, {second, q.executable}, 50000));
  LoadedApprovals now = s.load(2000);
  EXPECT_TRUE(approval_matches(now, q));

  auto differs = [&](auto change) {
    ApprovalQuery candidate = q;
    change(candidate);
    return !approval_matches(now, candidate);
  };
  EXPECT_TRUE(differs([](ApprovalQuery& c) { c.definition_hash.back() = 'd'; }));
  EXPECT_TRUE(differs([](ApprovalQuery& c) { c.macro_id = "macro.One"; }));
  EXPECT_TRUE(differs([](ApprovalQuery& c) { c.executable.sha256[31] = std::byte{0}; }));
  EXPECT_TRUE(differs([](ApprovalQuery& c) { c.executable.final_path = "/usr/bin/tool2"; }));
  EXPECT_TRUE(differs([](ApprovalQuery& c) { c.executable.volume_serial = 2050; }));
  EXPECT_TRUE(differs([](ApprovalQuery& c) { c.executable.file_id[0] = std::byte{7}; }));
  EXPECT_TRUE(differs([](ApprovalQuery& c) { c.consent_epoch = epoch_of(0xAC); }));
  EXPECT_TRUE(differs([](ApprovalQuery& c) { c.approval_contract_version = 2; }));
  EXPECT_TRUE(differs([](ApprovalQuery& c) {
    c.launch_kind = LaunchKind::AdvancedOpen;
    c.capability = Capability::ProcessOpenAdvanced;
  }));
  EXPECT_TRUE(approval_matches(now, [&] {
    ApprovalQuery other_file = q;
    other_file.executable = second;
    return other_file;
  }()));

  EXPECT_FALSE(approval_matches(s.load(50000), q));                      // the record has expired
  EXPECT_FALSE(approval_matches(s.load(EnabledStore::kConsentEnd), q));  // the consent has ended
  ASSERT_TRUE(disable_macro_approvals(s.store, s.load()));
  EXPECT_FALSE(approval_matches(s.load(), q));
}

TEST(ApprovalMatching, AnUpperCaseStoredEpochLoadsButNeverMatches) {
  ApprovalStoreFixture f;
  ApprovalQuery q = query();
  ApprovalPayload payload;
  payload.enabled = true;
  payload.consent_epoch = "ABABABABABABABABABABABABABABABAB";
  payload.consent_expires_at_ms = 90000;
  ASSERT_TRUE(save_approval_payload(f.store, sha256(std::string_view{}), payload));
  auto loaded = load_approval_store(f.store, 10);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(consent_is_current(*loaded, epoch_of(0xAB)));
  EXPECT_FALSE(approval_matches(*loaded, q));
}

TEST(ApprovalMatching, StoredIdentityIsLowerHexAndValidText) {
  ExecutableIdentity identity = executable("/tmp/caf\xe9/tool", 0xAB);
  StoredIdentity stored = stored_identity_from_executable(identity);
  EXPECT_EQ(stored.final_path, "/tmp/caf\xef\xbf\xbd/tool");
  std::string ab, ac;
  for (int i = 0; i < 16; ++i) ab += "ab";
  for (int i = 0; i < 32; ++i) ac += "ac";
  EXPECT_EQ(stored.file_id, ab);
  EXPECT_EQ(stored.sha256, ac);
  EXPECT_EQ(stored.volume_serial, 2049u);
}

}  // namespace
}  // namespace rararodar
