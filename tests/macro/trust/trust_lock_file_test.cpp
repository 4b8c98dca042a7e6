/*
 * Saves a store file under a lock file beside it and checks which leftover markers block a save
 * and which are taken over. Except in the two-thread race, the time is passed in as a number, so
 * marker age is exact arithmetic and needs no waiting. Outcomes are compared as numbers: 255 is a
 * save, 2 is what a held lock gives.
 */
#include "macro/trust/trust_lock_file.h"

#include "trust_test_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace rararodar {
namespace {

constexpr uint64_t kNow = 10'000'000;

// Waiting reaps the child; an unreaped one would still occupy its process id and could pass for a
// running owner.
uint32_t ended_process_id() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return static_cast<uint32_t>(child);
}

std::string marker_text(uint32_t pid, uint64_t created, std::string nonce = std::string(32, '0')) {
  LockMarker marker;
  marker.owner_pid = pid;
  marker.owner_nonce = std::move(nonce);
  marker.created_at_unix_ms = created;
  return serialize_lock_marker(marker);
}

uint8_t code_of(const ApprovalResult<void>& saved) { return saved ? 255 : static_cast<uint8_t>(saved.error()); }

struct LockFixture {
  test::TempFolder folder{"lock"};
  std::filesystem::path store = folder.path() / "approvals.json";
  std::filesystem::path lock = folder.path() / ".approvals.json.lock";

  // 255 for a save, else the error's code.
  uint8_t save(std::string_view bytes, uint64_t now = kNow) {
    // The digest is taken just before the call, so these saves start from the store's current
    // content; a missing store reads as empty text.
    return code_of(save_under_store_lock_at(store, sha256(test::read_file(store)), bytes, now));
  }
};

TEST(StoreLock, LeftMarkersAreTakenOverOnlyWhenOldAndOrphaned) {
  const uint32_t gone = ended_process_id();
  const uint32_t alive = static_cast<uint32_t>(::getpid());
  struct Case {
    std::string lock_bytes;
    uint8_t expected;
  };
  // Takeover needs an age above 30000 ms and an owner that has ended. A marker with a 31-character
  // nonce, owner 0 or an extra field blocks the save however old it is.
  const Case cases[] = {
      {marker_text(gone, kNow - 30000), 2},
      {marker_text(gone, kNow - 30001), 255},
      {marker_text(alive, kNow - 30001), 2},
      {marker_text(gone, kNow + 5000), 2},
      {marker_text(gone, kNow - 30001, std::string(32, 'z')), 255},
      {marker_text(gone, kNow - 30001, std::string(31, '0')), 2},
      {marker_text(0, kNow - 30001), 2},
      {std::string(marker_text(gone, kNow - 90000)).insert(1, "\"x\":1,"), 2},
      {"not a marker", 2},
  };
  for (const Case& c : cases) {
    LockFixture f;
    test::write_file(f.lock, c.lock_bytes);
    EXPECT_EQ(f.save("new"), c.expected) << c.lock_bytes;
    EXPECT_EQ(test::read_file(f.store), c.expected == 255 ? "new" : "") << c.lock_bytes;
  }
}

TEST(StoreLock, AFutureMarkerIsBusyUntilThirtySecondsAfterItsDate) {
  LockFixture f;
  test::write_file(f.lock, marker_text(ended_process_id(), kNow + 5000));
  // The marker is dated 10005000, so its age here is exactly 30000 and still busy; one millisecond
  // more frees it.
  EXPECT_EQ(f.save("x", kNow + 35000), 2);
  EXPECT_EQ(f.save("x", kNow + 35001), 255);
}

TEST(StoreLock, AHeldLockIsBusyAndAReleasedOneIsFree) {
  LockFixture f;
  EXPECT_EQ(f.save("one"), 255);
  int holder = ::open(f.lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // flock belongs to the open file description, so this lock also blocks a save made by the same
  // process through its own descriptor.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_EQ(f.save("two"), 2);
  ::close(holder);
  EXPECT_EQ(f.save("two"), 255);
  EXPECT_EQ(f.save("three"), 255);
  EXPECT_EQ(test::read_file(f.store), "three");
}

TEST(StoreLock, TwoSavesFromOneSnapshotNeverBothWrite) {
  LockFixture f;
  Sha256Digest base = sha256(std::string_view{});
  uint8_t outcomes[2] = {};
  std::thread a([&] { outcomes[0] = code_of(save_under_store_lock(f.store, base, "a")); });
  std::thread b([&] { outcomes[1] = code_of(save_under_store_lock(f.store, base, "b")); });
  a.join();
  b.join();
  EXPECT_EQ(std::ranges::count(outcomes, 255), 1);
  // The loser either meets the lock (2) or gets in after the winner's write, when the store no
  // longer matches base (3).
  uint8_t loser = outcomes[0] == 255 ? outcomes[1] : outcomes[0];
  EXPECT_TRUE(loser == 2 || loser == 3) << int(loser);
  EXPECT_EQ(test::read_file(f.store), outcomes[0] == 255 ? "a" : "b");
}

TEST(StoreLock, RefusesOverLongContentBeforeTakingTheLock) {
  LockFixture f;
  EXPECT_EQ(f.save(std::string(163841, 'x')), 4);
  // No lock file exists, so the length was judged before the lock was touched.
  EXPECT_FALSE(std::filesystem::exists(f.lock));
  EXPECT_EQ(f.save(std::string(163840, 'x')), 255);
}

TEST(StoreLock, MarkersOfOneProcessNeverShareANonce) {
  LockMarker first = new_lock_marker(kNow);
  LockMarker second = new_lock_marker(kNow);
  EXPECT_NE(first.owner_nonce, second.owner_nonce);
  EXPECT_EQ(first.owner_nonce.size(), 32u);
  EXPECT_EQ(read_lock_marker(serialize_lock_marker(first)), first);
}

}  // namespace
}  // namespace rararodar
