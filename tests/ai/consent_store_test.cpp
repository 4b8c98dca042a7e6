/*
 * Checks the consent store against real files in a temporary folder, comparing the bytes left on
 * disk as well as the returned results. The store is used as a load followed by a save that names
 * the revision it expects to replace, with no value standing for "no document yet". The tests
 * cover the file names, the accepted format, and the ways a save is refused: a stale or missing
 * load, a wrong expectation, or a lock held elsewhere. The last one lets two threads compete for
 * the same first revision.
 */
#include "ai/consent_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "common/file_descriptor.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {
namespace fs = std::filesystem;

// A binding is 64 lower-case hex characters. The table of unreadable files below includes 63 and
// 65 characters and upper case.
const std::string kBinding(64, 'a');

// A missing file reads as an empty string, just like an empty one, so tests that care about
// absence ask fs::exists.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the next line can
  // already read the bytes. Earlier content is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

size_t entries_in(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

class ConsentStoreTest : public ::testing::Test {
 protected:
  // The two paths are derived from the members above them, so the order of declaration matters.
  test::TempFolder folder_{"consent"};
  fs::path general_ = folder_.path() / "ai-consent.json";
  fs::path path_ = text_consent_path(general_, "transformation-summarize");
};

TEST(ConsentFileNames, DeriveFromTheGeneralFile) {
  const fs::path general = "/data/ai-consent.json";
  EXPECT_EQ(image_consent_path(general), "/data/ai-consent.image-consent.json");
  EXPECT_EQ(text_consent_path(general, "macro-authoring"),
            "/data/ai-consent.text-" + sha256_hex("macro-authoring") + ".consent.json");
  // Only the last extension is replaced: ".json" goes and ".image-consent" stays. A name without
  // an extension, as in the next case, just gets the new one appended.
  EXPECT_EQ(replace_consent_extension("/data/ai-consent.image-consent.json", "consent.lock"),
            "/data/ai-consent.image-consent.consent.lock");
  EXPECT_EQ(replace_consent_extension("/data/noext", "consent.lock"), "/data/noext.consent.lock");
}

TEST_F(ConsentStoreTest, FirstSaveWritesRevisionOneAsExactCompactJson) {
  FileConsentStore store(path_);
  auto loaded = store.load();
  ASSERT_TRUE(loaded.has_value());
  // The outer result says the load worked, the inner optional that there was no document. A
  // missing file is therefore not an error.
  EXPECT_FALSE(loaded->has_value());
  ASSERT_TRUE(store.save(std::nullopt, {kBinding, true, 1}).has_value());
  EXPECT_EQ(read_bytes(path_), R"({"schema":"rararodar-ai-consent-v1","binding":")" + kBinding +
                                   R"(","granted":true,"revision":1})");
  // The lock file is gone and nothing else was left beside the record.
  EXPECT_EQ(entries_in(folder_.path()), 1u);
  // A second store has no memory of the save, so this reads what is really on disk.
  auto again = FileConsentStore(path_).load();
  ASSERT_TRUE(again.has_value() && again->has_value());
  EXPECT_EQ(**again, (AiConsentDocument{kBinding, true, 1}));
}

TEST_F(ConsentStoreTest, ReadsWhatItAcceptsAndRefusesTheRest) {
  // Has neither braces nor a revision, so that each row can add its own ending. A plain array of
  // the four values in this order is accepted too, but zero, negative or fractional revisions and
  // extra or repeated fields are not.
  const std::string good = R"("schema":"rararodar-ai-consent-v1","binding":")" + kBinding + R"(","granted":false)";
  struct Case {
    std::string bytes;
    bool readable;
  } cases[] = {
      {"", true},  // empty reads as no document
      {"{" + good + R"(,"revision":3})", true},
      {" \n{" + good + R"(,"revision":3}  )" "\n", true},
      {R"(["rararodar-ai-consent-v1",")" + kBinding + R"(",true,2])", true},
      {"{" + good + R"(,"revision":0})", false},
      {"{" + good + R"(,"revision":-1})", false},
      {"{" + good + R"(,"revision":1.5})", false},
      {"{" + good + R"(,"revision":1,"extra":1})", false},
      {"{" + good + R"(,"revision":1,"granted":true})", false},
      {"{" + good + "}", false},
      {R"({"schema":"rararodar-ai-consent-v2","binding":")" + kBinding + R"(","granted":true,"revision":1})", false},
      {R"({"schema":"rararodar-ai-consent-v1","binding":")" + std::string(64, 'A') + R"(","granted":true,"revision":1})", false},
      {R"({"schema":"rararodar-ai-consent-v1","binding":")" + std::string(63, 'a') + R"(","granted":true,"revision":1})", false},
      {R"({"schema":"rararodar-ai-consent-v1","binding":")" + std::string(65, 'a') + R"(","granted":true,"revision":1})", false},
      {"{" + good + R"(,"revision":1} x)", false},
      {"{" + good + R"(,"revision":1})" + std::string(4097, ' '), false},  // over 4096 bytes
  };
  for (const auto& c : cases) {
    // Cut short so that the oversized row does not flood the failure output.
    SCOPED_TRACE(c.bytes.substr(0, 120));
    write_bytes(path_, c.bytes);
    auto loaded = FileConsentStore(path_).load();
    EXPECT_EQ(loaded.has_value(), c.readable);
    if (!loaded) {
      EXPECT_EQ(loaded.error(), NetworkErrorKind::ConsentUnusable);
    }
  }
}

TEST_F(ConsentStoreTest, OnlyTheFirstOfTwoStoresThatReadTheSameRevisionSaves) {
  write_bytes(path_, encode_consent_document({kBinding, true, 3}));
  FileConsentStore first(path_), second(path_);
  ASSERT_TRUE(first.load().has_value());
  ASSERT_TRUE(second.load().has_value());
  ASSERT_TRUE(first.save(3, {kBinding, false, 4}).has_value());
  // The expected 3 agrees with this store's own load, but the file has moved on to 4, so the save
  // must compare with the file as it is now.
  auto refused = second.save(3, {kBinding, true, 4});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), NetworkErrorKind::ConsentUnusable);
  // Both candidates carry revision 4 and differ in `granted`, so the bytes tell whose save took
  // effect.
  EXPECT_EQ(read_bytes(path_), encode_consent_document({kBinding, false, 4}));
  // A save needs a fresh load, also after its own success.
  EXPECT_FALSE(first.save(4, {kBinding, true, 5}).has_value());
  ASSERT_TRUE(first.load().has_value());
  EXPECT_TRUE(first.save(4, {kBinding, true, 5}).has_value());
}

TEST_F(ConsentStoreTest, ExpectationMustMatchWhatTheLoadFound) {
  write_bytes(path_, encode_consent_document({kBinding, true, 3}));
  FileConsentStore store(path_);
  ASSERT_TRUE(store.load().has_value());
  EXPECT_FALSE(store.save(std::nullopt, {kBinding, true, 1}).has_value());
  // Loading again leaves the wrong number 2 as the reason for the second refusal, rather than the
  // lack of a fresh load.
  ASSERT_TRUE(store.load().has_value());
  EXPECT_FALSE(store.save(2, {kBinding, true, 3}).has_value());
  EXPECT_EQ(read_bytes(path_), encode_consent_document({kBinding, true, 3}));
}

TEST_F(ConsentStoreTest, AHeldLockRefusesTheSaveAndTouchesNothing) {
  const fs::path lock_path = replace_consent_extension(path_, "consent.lock");
  write_bytes(lock_path, "OTHER-SAVER");
  FileDescriptor holder(::open(lock_path.c_str(), O_RDWR | O_CLOEXEC));
  // flock belongs to the open file description, so this lock conflicts with the store's own open
  // even within one process. It lasts until `holder` closes at the end of the test.
  ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);

  FileConsentStore store(path_);
  ASSERT_TRUE(store.load().has_value());
  auto refused = store.save(std::nullopt, {kBinding, true, 1});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), NetworkErrorKind::ConsentUnusable);
  EXPECT_FALSE(fs::exists(path_));
  // The unchanged text shows that the refused save neither truncated nor replaced the other
  // holder's file.
  EXPECT_EQ(read_bytes(lock_path), "OTHER-SAVER");
}

// What counts is the flock, not the file's existence. The kernel drops the lock when its holder
// dies, so a leftover file must not block later saves.
TEST_F(ConsentStoreTest, ALockFileNobodyHoldsIsTakenOver) {
  const fs::path lock_path = replace_consent_extension(path_, "consent.lock");
  write_bytes(lock_path, "LEFT-BY-A-CRASHED-SAVER");
  FileConsentStore store(path_);
  ASSERT_TRUE(store.load().has_value());
  ASSERT_TRUE(store.save(std::nullopt, {kBinding, true, 1}).has_value());
  EXPECT_EQ(read_bytes(path_), encode_consent_document({kBinding, true, 1}));
  EXPECT_FALSE(fs::exists(lock_path));
}

TEST_F(ConsentStoreTest, RacingStoresOnOneFileNeverBothWin) {
  // Many rounds of two threads saving revision 1 from the same empty state: exactly one wins each round.
  for (int round = 0; round < 50; ++round) {
    // Does nothing in the first round, when there is no file yet.
    fs::remove(path_);
    FileConsentStore a(path_), b(path_);
    ASSERT_TRUE(a.load().has_value());
    // Both loads finish before either thread starts, so both stores expect an absent document.
    ASSERT_TRUE(b.load().has_value());
    AiResult<void> ra, rb;
    std::thread ta([&] { ra = a.save(std::nullopt, {kBinding, true, 1}); });
    // The different binding makes the two documents distinguishable, so the bytes below can be
    // matched to the winner.
    std::thread tb([&] { rb = b.save(std::nullopt, {std::string(64, 'b'), true, 1}); });
    ta.join();
    tb.join();
    // The results are read only after both joins. The assertion admits a round without a winner,
    // and then the bytes are not compared.
    ASSERT_LE(ra.has_value() + rb.has_value(), 1) << "round " << round;
    if (ra || rb) {
      EXPECT_EQ(read_bytes(path_), encode_consent_document({ra ? kBinding : std::string(64, 'b'), true, 1}));
    }
  }
}

}  // namespace
}  // namespace rararodar
