/*
 * Tests how an approval payload is sealed into a JSON envelope on disk, read back and checked
 * against the payload rules. The cases spoil one stage at a time, so the expected error tells
 * which stage refused: InvalidEnvelope for the outer JSON, SealFailed for the protected text,
 * InvalidPayload or ConsentRejected for the content. A save also passes the digest of the file its
 * caller last saw, and a file that has changed since then gives Conflict. Each test that touches
 * the disk builds its own ApprovalStoreFixture.
 */
#include "macro/trust/approval_store.h"

#include "trust_test_support.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using test::ApprovalStoreFixture;

// The payload and its records both take this value, so a case that changes one copy spoils either
// its format or the match between the two.
constexpr const char* kEpoch = "0123456789abcdef0123456789abcdef";
const std::string kHash = "sha256:" + std::string(64, 'a');

// A valid identity. The number is the volume serial, which must not be zero, followed by a file id
// of 32 hex digits and a hash of 64; the payload cases spoil these one at a time.
StoredIdentity identity(std::string path = "/usr/bin/tool") {
  return {std::move(path), 7, std::string(32, '1'), std::string(64, '2')};
}

// The two numbers are the contract version and the expiry. 5000 lies below the consent expiry of
// 9000 in enabled_payload, as a record may not outlive the consent.
ApprovalRecord record(std::string macro_id = "m") {
  return {std::move(macro_id), kHash, "ProcessExecuteAdvanced", "AdvancedRun", kEpoch, 1, 5000, {identity()}};
}

// Valid as it stands, with or without record(). The load test searches the serialised text for
// revision 3 and for enabled being true, so changing either here breaks its edits.
ApprovalPayload enabled_payload(std::vector<ApprovalRecord> records = {}) {
  ApprovalPayload payload;
  payload.revision = 3;
  payload.enabled = true;
  payload.consent_epoch = kEpoch;
  payload.consent_expires_at_ms = 9000;
  payload.approvals = std::move(records);
  return payload;
}

TEST(ApprovalStoreFile, MissingFileIsNotFoundAndAFirstSaveCreatesIt) {
  ApprovalStoreFixture f;
  EXPECT_EQ(load_approval_store(f.store, 1).error(), ApprovalStoreError::NotFound);
  ApprovalPayload payload = enabled_payload({record()});
  // A first save has no earlier file to name, so its base is the digest of zero bytes.
  auto digest = save_approval_payload(f.store, sha256(std::string_view{}), payload);
  ASSERT_TRUE(digest);
  auto loaded = load_approval_store(f.store, 42);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->payload, payload);
  // A save returns the digest that the next load reports, so it can serve as the base of a
  // following save.
  EXPECT_EQ(loaded->base_digest, *digest);
  // The load time is the caller's own number, not a clock reading.
  EXPECT_EQ(loaded->loaded_at_ms, 42u);
  EXPECT_EQ(test::read_file(f.store.path).find('\n'), std::string::npos);
}

TEST(ApprovalStoreFile, SizeLimitIsInclusive) {
  ApprovalStoreFixture f;
  // Sealed and wrapped by hand instead of through a save, so that the test controls the exact
  // number of bytes in the file.
  std::string sealed = *f.store.protector->protect(serialize_approval_payload(enabled_payload()));
  std::string envelope = test::envelope_of(kApprovalEnvelopeSchema, sealed);
  // Trailing white space is allowed, so the envelope can be padded to any size.
  test::write_file(f.store.path, envelope + std::string(kMaxApprovalFileBytes - envelope.size(), ' '));
  EXPECT_TRUE(load_approval_store(f.store, 1));
  // One space more than the file that has just loaded, so size alone is the cause of this refusal.
  test::write_file(f.store.path, envelope + std::string(kMaxApprovalFileBytes + 1 - envelope.size(), ' '));
  EXPECT_EQ(load_approval_store(f.store, 1).error(), ApprovalStoreError::InvalidEnvelope);
}

TEST(ApprovalStoreFile, UnreadableEnvelopesAndSeals) {
  ApprovalStoreFixture f;
  std::string sealed = *f.store.protector->protect(serialize_approval_payload(enabled_payload()));
  // A second fixture seals with its own protector. Its text is well formed, yet the first
  // fixture's protector can't open it.
  ApprovalStoreFixture other;
  std::string foreign = *other.store.protector->protect(serialize_approval_payload(enabled_payload()));
  const std::string schema(kApprovalEnvelopeSchema);
  // An empty expectation means that the file must load. Another schema, a missing, extra or
  // repeated key, trailing text and an empty file fail before the seal is looked at; only a sound
  // envelope gets as far as SealFailed.
  const std::pair<std::string, std::optional<ApprovalStoreError>> cases[] = {
      {test::envelope_of("rararodar-macro-approval-envelope-v2", sealed), ApprovalStoreError::InvalidEnvelope},
      {R"({"schema":")" + schema + R"("})", ApprovalStoreError::InvalidEnvelope},
      {R"({"schema":")" + schema + R"(","protectedPayload":")" + sealed + R"(","x":1})",
       ApprovalStoreError::InvalidEnvelope},
      {R"({"schema":")" + schema + R"(","schema":")" + schema + R"(","protectedPayload":")" + sealed + R"("})",
       ApprovalStoreError::InvalidEnvelope},
      {test::envelope_of(schema, sealed) + "x", ApprovalStoreError::InvalidEnvelope},
      {"", ApprovalStoreError::InvalidEnvelope},
      {test::envelope_of(schema, "not base64!"), ApprovalStoreError::SealFailed},
      {test::envelope_of(schema, foreign), ApprovalStoreError::SealFailed},
      {R"([")" + schema + R"(",")" + sealed + R"("])", std::nullopt},  // the array form of a record
  };
  for (const auto& [bytes, expected] : cases) {
    test::write_file(f.store.path, bytes);
    auto loaded = load_approval_store(f.store, 1);
    if (!expected) {
      EXPECT_TRUE(loaded) << bytes;
    } else {
      // Must stop the test on failure, because the next line asks for an error that a successful
      // load doesn't have.
      ASSERT_FALSE(loaded) << bytes;
      EXPECT_EQ(loaded.error(), *expected) << bytes;
    }
  }
}

TEST(ApprovalStoreFile, PayloadRules) {
  // Builds a fresh valid payload for each case, so one change is the only difference from the
  // first case, which passes.
  auto with = [](auto change) {
    ApprovalPayload payload = enabled_payload({record()});
    change(payload);
    return payload;
  };
  // An enabled payload with an empty or short epoch gives ConsentRejected, while faults elsewhere
  // give InvalidPayload. The expiry bound is inclusive: with consent ending at 9000, a record
  // ending at 9000 passes and one ending at 9001 fails. Hashes and epochs in records must be lower
  // case.
  const std::pair<ApprovalPayload, std::optional<ApprovalStoreError>> cases[] = {
      {with([](ApprovalPayload&) {}), std::nullopt},
      {with([](ApprovalPayload& p) { p.revision = 0; }), ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.schema += "x"; }), ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.enabled = false; }), ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals.assign(1025, record()); }), ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.consent_epoch.clear(); }), ApprovalStoreError::ConsentRejected},
      {with([](ApprovalPayload& p) { p.consent_epoch.pop_back(); }), ApprovalStoreError::ConsentRejected},
      {with([](ApprovalPayload& p) {
         // Switching enabled off while epoch and approvals remain is refused above; with both
         // cleared, the disabled payload is valid.
         p.enabled = false;
         p.consent_epoch.clear();
         p.approvals.clear();
       }),
       std::nullopt},
      {with([](ApprovalPayload& p) {
         // With consent off, a malformed epoch counts as a bad payload, not as rejected consent.
         p.enabled = false;
         p.consent_epoch = "xyz";
         p.approvals.clear();
       }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].macro_id.clear(); }), ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].definition_hash = "sha256:" + std::string(64, 'A'); }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].consent_epoch = "0123456789ABCDEF0123456789ABCDEF"; }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].approval_contract_version = 2; }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].capability = "ProcessExecute"; }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].launch_kind = "Advanced"; }), ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].expires_at_ms = 9000; }), std::nullopt},
      {with([](ApprovalPayload& p) { p.approvals[0].expires_at_ms = 9001; }), ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].executable_identities.clear(); }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) {
         // The macro id alone must be unique: a second record for "m" is refused although its hash
         // differs, while one for "n" passes in the next case.
         p.approvals.push_back(record());
         p.approvals[1].definition_hash = "sha256:" + std::string(64, 'b');
       }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals.push_back(record("n")); }), std::nullopt},
      {with([](ApprovalPayload& p) { p.approvals[0].executable_identities[0].volume_serial = 0; }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].executable_identities[0].file_id.pop_back(); }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].executable_identities[0].sha256[0] = 'F'; }),
       ApprovalStoreError::InvalidPayload},
      {with([](ApprovalPayload& p) { p.approvals[0].executable_identities[0].final_path = "bin/tool"; }),
       ApprovalStoreError::InvalidPayload},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [payload, expected] = cases[i];
    auto outcome = validate_approval_payload(payload);
    if (!expected) {
      EXPECT_TRUE(outcome) << "case " << i;
    } else {
      ASSERT_FALSE(outcome) << "case " << i;
      EXPECT_EQ(outcome.error(), *expected) << "case " << i;
    }
  }
}

TEST(ApprovalStoreFile, LoadRunsTheRulesOnTheUnsealedPayload) {
  ApprovalStoreFixture f;
  // The edits work on text, which can hold what the struct can't, such as an unknown key or a
  // number for a boolean. Each replace length equals the text searched for, 12 characters for the
  // revision. If the serialiser's spelling or spacing changed, find would return npos and replace
  // would throw. 4294967296 is 2 to the power of 32, one more than 32 bits can hold.
  std::string good = serialize_approval_payload(enabled_payload({record()}));
  const std::pair<std::string, ApprovalStoreError> cases[] = {
      {std::string(good).replace(good.find("\"revision\":3"), 12, "\"revision\":0"), ApprovalStoreError::InvalidPayload},
      {std::string(good).insert(1, "\"extra\":1,"), ApprovalStoreError::InvalidPayload},
      {std::string(good).replace(good.find("\"revision\":3"), 12, "\"revision\":-3"), ApprovalStoreError::InvalidPayload},
      {std::string(good).replace(good.find("\"enabled\":true"), 14, "\"enabled\":1"), ApprovalStoreError::InvalidPayload},
      {std::string(good).replace(good.find("\"consentEpoch\":\"0"), 17, "\"consentEpoch\":\"x"),
       ApprovalStoreError::ConsentRejected},
      {std::string(good).replace(good.find("\"approvalContractVersion\":1"), 27,
                                 "\"approvalContractVersion\":4294967296"),
       ApprovalStoreError::InvalidPayload},
  };
  for (const auto& [text, expected] : cases) {
    f.write_payload_text(text);
    auto loaded = load_approval_store(f.store, 1);
    ASSERT_FALSE(loaded) << text;
    EXPECT_EQ(loaded.error(), expected) << text;
  }
}

TEST(ApprovalStoreFile, SavesFromAStaleSnapshotConflict) {
  ApprovalStoreFixture f;
  ASSERT_TRUE(save_approval_payload(f.store, sha256(std::string_view{}), enabled_payload()));
  auto snapshot = load_approval_store(f.store, 1);
  ASSERT_TRUE(snapshot);
  ApprovalPayload first = enabled_payload({record("first")});
  ApprovalPayload second = enabled_payload({record("second")});
  // This save changes the file, so the digest in the snapshot is out of date for the save that
  // follows.
  ASSERT_TRUE(save_approval_payload(f.store, snapshot->base_digest, first));
  EXPECT_EQ(save_approval_payload(f.store, snapshot->base_digest, second).error(), ApprovalStoreError::Conflict);
  EXPECT_EQ(load_approval_store(f.store, 1)->payload, first);

  // Loaded afresh, so the digest is current and only the removal can cause the conflict. A save
  // based on a file that has since gone must not bring it back.
  auto latest = load_approval_store(f.store, 1);
  std::filesystem::remove(f.store.path);
  EXPECT_EQ(save_approval_payload(f.store, latest->base_digest, second).error(), ApprovalStoreError::Conflict);
  EXPECT_FALSE(std::filesystem::exists(f.store.path));
}

TEST(ApprovalStoreFile, PayloadTooLargeToSealLeavesTheFile) {
  ApprovalStoreFixture f;
  ASSERT_TRUE(save_approval_payload(f.store, sha256(std::string_view{}), enabled_payload()));
  auto snapshot = load_approval_store(f.store, 1);
  std::string before = test::read_file(f.store.path);
  // The long macro id makes the payload more than the protector will seal. The base digest is
  // current, so the refusal comes from sealing, and the file must keep its old bytes.
  ApprovalPayload huge = enabled_payload({record(std::string(70000, 'm'))});
  EXPECT_EQ(save_approval_payload(f.store, snapshot->base_digest, huge).error(), ApprovalStoreError::SealFailed);
  EXPECT_EQ(test::read_file(f.store.path), before);
}

}  // namespace
}  // namespace rararodar
