#include "macro/host/launch_approval_record.h"

#include "common/hex.h"
#include "macro/channel/broker_digest.h"
#include "macro/trust/trust_test_support.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

constexpr uint64_t kNow = 1'700'000'000'000;

Bytes16 epoch_of(uint8_t value) {
  Bytes16 epoch{};
  epoch.fill(std::byte{value});
  return epoch;
}

ApprovalQuery query_of(const Bytes16& epoch, LaunchKind kind = LaunchKind::AdvancedRun) {
  ExecutableIdentity executable{"/usr/bin/id", 7, {}, {}};
  executable.file_id.fill(std::byte{3});
  executable.sha256.fill(std::byte{4});
  return {"zebra", "sha256:" + std::string(64, 'a'), executable, epoch, 1, kind, capability_of(kind)};
}

class LaunchApprovalRecord : public ::testing::Test {
 protected:
  ApprovalResult<LoadedApprovals> load(uint64_t now = kNow) const { return load_approval_store(f.store, now); }
  test::ApprovalStoreFixture f;
};

TEST_F(LaunchApprovalRecord, AFirstLaunchCreatesTheStoreForADayAndApprovesThisProgramForAnHour) {
  ASSERT_TRUE(record_launch_approval(f.store, query_of(epoch_of(1)), kNow));
  const auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->payload.enabled);
  EXPECT_EQ(loaded->payload.consent_epoch, hex_encode_lower(epoch_of(1)));
  EXPECT_EQ(loaded->payload.consent_expires_at_ms, kNow + 86'400'000);
  ASSERT_EQ(loaded->payload.approvals.size(), 1u);
  EXPECT_EQ(loaded->payload.approvals[0].expires_at_ms, kNow + 3'600'000);
  EXPECT_TRUE(approval_matches(*loaded, query_of(epoch_of(1))));
  EXPECT_FALSE(approval_matches(*loaded, query_of(epoch_of(1), LaunchKind::AdvancedOpen)));
  EXPECT_FALSE(approval_matches(*load(kNow + 3'600'000), query_of(epoch_of(1))));

  // Another kind of launch of the same macro adds its own record beside the first.
  ASSERT_TRUE(record_launch_approval(f.store, query_of(epoch_of(1), LaunchKind::AdvancedOpen), kNow + 10));
  EXPECT_EQ(load()->payload.approvals.size(), 2u);
}

TEST_F(LaunchApprovalRecord, ANewConsentStartsOverAndARecordNeverOutlivesItsConsent) {
  ASSERT_TRUE(record_launch_approval(f.store, query_of(epoch_of(1)), kNow));
  // A later consent renews the store: the earlier consent's records are gone.
  ASSERT_TRUE(record_launch_approval(f.store, query_of(epoch_of(2), LaunchKind::AdvancedOpen), kNow + 1000));
  auto loaded = load(kNow + 1000);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->payload.consent_epoch, hex_encode_lower(epoch_of(2)));
  ASSERT_EQ(loaded->payload.approvals.size(), 1u);
  EXPECT_EQ(loaded->payload.approvals[0].launch_kind, "AdvancedOpen");

  // Ten minutes before the day's consent ends, the record ends with it.
  const uint64_t late = kNow + 1000 + 86'400'000 - 600'000;
  ASSERT_TRUE(record_launch_approval(f.store, query_of(epoch_of(2)), late));
  loaded = load(late);
  ASSERT_TRUE(loaded);
  for (const auto& record : loaded->payload.approvals) {
    EXPECT_LE(record.expires_at_ms, loaded->payload.consent_expires_at_ms);
  }
  EXPECT_TRUE(approval_matches(*loaded, query_of(epoch_of(2))));
}

TEST_F(LaunchApprovalRecord, FailsClosedWithoutAClockOnADamagedStoreOrUnderASpentConsent) {
  EXPECT_EQ(record_launch_approval(f.store, query_of(epoch_of(1)), std::nullopt).error(),
            LaunchRecordError::Unavailable);
  EXPECT_FALSE(std::filesystem::exists(f.store.path));

  // Approvals switched off under an epoch stay off for it.
  ASSERT_TRUE(record_launch_approval(f.store, query_of(epoch_of(1)), kNow));
  ASSERT_TRUE(disable_macro_approvals(f.store, *load()));
  const std::string disabled = test::read_file(f.store.path);
  EXPECT_EQ(record_launch_approval(f.store, query_of(epoch_of(1)), kNow + 10).error(),
            LaunchRecordError::Unavailable);
  EXPECT_EQ(test::read_file(f.store.path), disabled);

  test::write_file(f.store.path, "{not an envelope");
  EXPECT_EQ(record_launch_approval(f.store, query_of(epoch_of(2)), kNow).error(), LaunchRecordError::Damaged);
  EXPECT_EQ(test::read_file(f.store.path), "{not an envelope");
}

// A file recorded for the macro that is no longer the same file is not taken up; other files of the same
// macro are kept beside it, and a new approval of the definition lets the changed file be recorded anew.
TEST_F(LaunchApprovalRecord, AChangedFileNeedsANewApprovalWhileOtherFilesAreKept) {
  const auto first = query_of(epoch_of(1));
  ASSERT_TRUE(record_launch_approval(f.store, first, kNow));
  auto other = first;
  other.executable.final_path = "/usr/bin/wc";
  ASSERT_TRUE(record_launch_approval(f.store, other, kNow + 1));
  auto edited = first;
  edited.executable.sha256.fill(std::byte{5});
  EXPECT_EQ(record_launch_approval(f.store, edited, kNow + 2).error(), LaunchRecordError::ProgramChanged);
  auto replaced = first;
  replaced.executable.file_id.fill(std::byte{6});
  EXPECT_EQ(record_launch_approval(f.store, replaced, kNow + 2).error(), LaunchRecordError::ProgramChanged);
  const auto loaded = load(kNow + 3);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(approval_matches(*loaded, first));
  EXPECT_TRUE(approval_matches(*loaded, other));
  EXPECT_FALSE(approval_matches(*loaded, edited));

  // A changed definition was approved as a whole: its first launch of the file is recorded.
  auto redefined = edited;
  redefined.definition_hash = "sha256:" + std::string(64, 'b');
  EXPECT_TRUE(record_launch_approval(f.store, redefined, kNow + 4));

  ASSERT_TRUE(forget_launch_approvals(f.store, "zebra", epoch_of(1), kNow + 5));
  EXPECT_TRUE(load(kNow + 5)->payload.approvals.empty());
  EXPECT_TRUE(record_launch_approval(f.store, edited, kNow + 6));
  EXPECT_TRUE(approval_matches(*load(kNow + 6), edited));
}

// A new approval replaces a damaged store with an empty one under the approval's consent; a readable store
// keeps the records of other macros.
TEST_F(LaunchApprovalRecord, ANewApprovalReplacesADamagedStore) {
  auto theirs = query_of(epoch_of(1));
  theirs.macro_id = "yak";
  ASSERT_TRUE(record_launch_approval(f.store, theirs, kNow));
  ASSERT_TRUE(record_launch_approval(f.store, query_of(epoch_of(1)), kNow));
  ASSERT_TRUE(forget_launch_approvals(f.store, "zebra", epoch_of(1), kNow + 1));
  auto loaded = load(kNow + 1);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->payload.approvals.size(), 1u);
  EXPECT_EQ(loaded->payload.approvals[0].macro_id, "yak");

  std::string damaged = test::read_file(f.store.path);
  damaged[damaged.size() - 10] = damaged[damaged.size() - 10] == 'A' ? 'B' : 'A';
  test::write_file(f.store.path, damaged);
  ASSERT_FALSE(load(kNow + 2));
  ASSERT_TRUE(forget_launch_approvals(f.store, "zebra", epoch_of(1), kNow + 2));
  loaded = load(kNow + 2);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->payload.enabled);
  EXPECT_TRUE(loaded->payload.approvals.empty());
  EXPECT_TRUE(record_launch_approval(f.store, query_of(epoch_of(1)), kNow + 3));
}

}  // namespace
}  // namespace rararodar
