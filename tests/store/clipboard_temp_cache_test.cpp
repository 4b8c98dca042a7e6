/*
 * Runs the on-disk temp cache for clipboard items, and the port wrapper that fills it, against
 * real files in a folder made fresh for each test. FixedPort plays the clipboard and
 * CachingClipboard wraps it; a read through the wrapper is what puts a file into the cache folder.
 * The tests then list that folder or look at the state behind the cache's lock. Settings are given
 * as folder, limit on total bytes and text threshold, in that order.
 */
#include "store/clipboard_temp_cache.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <optional>

namespace rararodar {
namespace {
namespace fs = std::filesystem;

// Hands out the same item on each read, so a test can fill the cache by reading repeatedly. The
// constant 77 lets a test see that a publish through the wrapper reached this port.
class FixedPort final : public ClipboardPort {
 public:
  explicit FixedPort(std::expected<ClipboardData, std::string> item) : item_(std::move(item)) {}
  std::expected<ClipboardData, std::string> read_clipboard_item() override { return item_; }
  std::expected<std::uint32_t, std::string> publish_clipboard_item(const ClipboardData&) override { return 77; }

 private:
  std::expected<ClipboardData, std::string> item_;
};

// The text is ASCII, so its size in bytes equals the number of characters and the thresholds can
// be hit exactly.
ClipboardData text_item(size_t bytes) { return *assemble_clipboard_data(std::string(bytes, 'x'), {}, {}, {}, {}); }

ClipboardData image_item() {
  // Four pixels of 4 bytes make 16 bytes, and a row of two pixels takes the 8 bytes passed below.
  std::vector<std::byte> pixels(2 * 2 * 4, std::byte{0x80});
  auto image = make_bgra8_image(std::move(pixels), 2, 2, 8, std::string(BGRA8_IMAGE_FORMAT), 1 << 20);
  return *assemble_clipboard_data(std::nullopt, {}, std::move(*image), {}, {});
}

class TempCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("cache");
    root_ = folder_->path();
  }
  // Runs after the test body has returned, so caches held in its locals have been released before
  // the folder goes.
  void TearDown() override { folder_.reset(); }

  // A folder that does not exist counts as having no files. The order is that of the directory
  // iterator, which is unspecified, so callers compare counts or look at a sole entry.
  std::vector<fs::path> cache_files(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
  }
  std::shared_ptr<ClipboardTempCache> open_cache(TempCacheSettings settings) {
    auto cache = ClipboardTempCache::open(settings, root_ / "data" / "TempCache");
    EXPECT_TRUE(cache.has_value());
    return *cache;
  }

  std::optional<test::TempFolder> folder_;
  fs::path root_;
};

TEST_F(TempCacheTest, FolderComesFromTheSettingOrTheSettingsFolder) {
  fs::path fallback = root_ / "data" / "TempCache";
  EXPECT_EQ(default_temp_cache_folder(root_ / "data" / "settings.json"), fallback);
  // A bare file name has no parent folder to put the cache in, so another folder with a name of
  // its own is chosen.
  EXPECT_EQ(default_temp_cache_folder("settings.json").filename(), "Rararodar-TempCache");

  EXPECT_EQ(resolve_temp_cache_folder({" \xE3\x80\x80 "}, fallback)->folder, fallback);
  EXPECT_EQ(resolve_temp_cache_folder({(root_ / "mine").string()}, fallback)->folder, root_ / "mine");
  // A relative setting is resolved against the current directory, not against the fallback folder.
  EXPECT_EQ(resolve_temp_cache_folder({"rel"}, fallback)->folder, fs::current_path() / "rel");
  // 1 << 63 is the first value that a signed 64-bit integer cannot hold; the limit is refused
  // rather than clamped.
  EXPECT_EQ(resolve_temp_cache_folder({"", 1ull << 63}, fallback).error().kind, TempCacheError::Kind::InvalidInput);
}

TEST_F(TempCacheTest, OnlyTextsAboveTheThresholdAndEveryImageAreCopiedPrivately) {
  auto cache = open_cache({"", 1 << 20, 10});
  auto folder = root_ / "data" / "TempCache";
  // The threshold is exclusive: 10 bytes at a threshold of 10 leave no file, while the 11 bytes
  // below do.
  CachingClipboard exact(std::make_shared<FixedPort>(text_item(10)), cache);
  ASSERT_TRUE(exact.read_clipboard_item().has_value());
  EXPECT_TRUE(cache_files(folder).empty());

  CachingClipboard longer(std::make_shared<FixedPort>(text_item(11)), cache);
  ASSERT_TRUE(longer.read_clipboard_item().has_value());
  auto files = cache_files(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().starts_with("rararodar_tmp_"));
  EXPECT_EQ(files[0].extension(), ".txt");
  EXPECT_EQ(fs::file_size(files[0]), 11u);
  struct stat st {};
  ASSERT_EQ(stat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // No text here comes near a threshold of 1 << 30, yet the image is stored, so the threshold does
  // not apply to images. Counting the .png files alone keeps the earlier .txt out of the result.
  auto big_threshold = open_cache({"", 1 << 20, 1ull << 30});
  CachingClipboard image(std::make_shared<FixedPort>(image_item()), big_threshold);
  ASSERT_TRUE(image.read_clipboard_item().has_value());
  int pngs = 0;
  for (const auto& f : cache_files(folder)) pngs += f.extension() == ".png";
  EXPECT_EQ(pngs, 1);
}

TEST_F(TempCacheTest, TrimsOldestFilesToEightyPercentOfTheLimit) {
  auto cache = open_cache({"", 100, 0});
  auto folder = root_ / "data" / "TempCache";
  // Each read stores 60 bytes. The second would bring the total to 120, over the limit of 100, so
  // old files go until at most 80 bytes remain: dropping the first leaves 60.
  CachingClipboard port(std::make_shared<FixedPort>(text_item(60)), cache);
  ASSERT_TRUE(port.read_clipboard_item());
  auto first = cache_files(folder);
  ASSERT_TRUE(port.read_clipboard_item());
  auto now = cache_files(folder);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], first[0]);
  EXPECT_EQ(cache->lock().lock()->total_bytes, 60u);

  // A limit of zero keeps nothing, yet the read still succeeds and the byte count stays at zero.
  auto zero = open_cache({(root_ / "zero").string(), 0, 0});
  CachingClipboard none(std::make_shared<FixedPort>(text_item(5)), zero);
  ASSERT_TRUE(none.read_clipboard_item());
  EXPECT_TRUE(cache_files(root_ / "zero").empty());
  EXPECT_EQ(zero->lock().lock()->total_bytes, 0u);
}

TEST_F(TempCacheTest, FileCountIsBoundedAndReleaseLeavesNoFile) {
  auto folder = root_ / "many";
  {
    // One-byte files cannot come near 1 << 40 bytes, so the limit on the number of files is what
    // removes the extra 20. The block ends the life of the port and the cache, which share
    // ownership, and with the last owner the files go.
    auto cache = open_cache({folder.string(), 1ull << 40, 0});
    CachingClipboard port(std::make_shared<FixedPort>(text_item(1)), cache);
    for (size_t i = 0; i < MAX_TEMP_CACHE_FILES + 20; ++i) ASSERT_TRUE(port.read_clipboard_item());
    EXPECT_EQ(cache_files(folder).size(), MAX_TEMP_CACHE_FILES);
  }
  EXPECT_TRUE(cache_files(folder).empty());
}

TEST_F(TempCacheTest, LeftoversOfACrashedRunAreRemovedAtOpen) {
  fs::create_directories(root_ / "left");
  std::ofstream(root_ / "left" / "rararodar_tmp_0000.txt") << "old";
  std::ofstream(root_ / "left" / "keep.txt") << "mine";
  // The returned cache is dropped at once. The leftover is known by its name prefix; keep.txt
  // lacks it and survives.
  open_cache({(root_ / "left").string(), 100, 0});
  auto files = cache_files(root_ / "left");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "keep.txt");
}

TEST_F(TempCacheTest, UnusableFolderNeverFailsTheReadButRaisesTheWarningOnce) {
  fs::create_directories(root_ / "real");
  // The cache folder would lie below a symbolic link. The cache refuses to write through it, so
  // the link's target must stay empty.
  fs::create_directory_symlink(root_ / "real", root_ / "link");
  auto cache = open_cache({(root_ / "link" / "cache").string(), 100, 0});
  CachingClipboard port(std::make_shared<FixedPort>(text_item(5)), cache);
  auto item = port.read_clipboard_item();
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(*item->text(), "xxxxx");
  EXPECT_TRUE(fs::is_empty(root_ / "real"));
  // Taking the warning clears it, hence the second call returns false.
  EXPECT_TRUE(cache->take_write_failed());
  EXPECT_FALSE(cache->take_write_failed());
}

TEST_F(TempCacheTest, PoisonedCacheFailsReadsButNotPublishes) {
  auto cache = open_cache({"", 100, 0});
  CachingClipboard port(std::make_shared<FixedPort>(text_item(5)), cache);
  cache->lock().mark_poisoned();
  EXPECT_EQ(port.read_clipboard_item().error(), "clipboard_cache_unavailable");
  // Publishing does not depend on the cache's lock, so the inner port's 77 still comes back.
  EXPECT_EQ(*port.publish_clipboard_item(text_item(1)), 77u);
  EXPECT_TRUE(TempCacheReconfiguration::prepare(cache, {}).error().lock_poisoned);
}

TEST_F(TempCacheTest, ReconfigurationProbesThenCommitsOrRollsBack) {
  auto cache = open_cache({"", 100, 5});
  // A regular file stands where a parent folder is needed, so "file/sub" cannot be created and the
  // probe fails. The old settings must then stay in force, with the limit at 100 and not 1.
  std::ofstream(root_ / "file") << "x";
  auto refused = TempCacheReconfiguration::prepare(cache, {(root_ / "file" / "sub").string(), 1, 1});
  ASSERT_FALSE(refused.has_value());
  EXPECT_FALSE(refused.error().lock_poisoned);
  EXPECT_EQ(cache->lock().lock()->location.max_total_bytes, 100u);

  auto change = TempCacheReconfiguration::prepare(cache, {(root_ / "next").string(), 50, 7});
  ASSERT_TRUE(change.has_value());
  EXPECT_TRUE(cache_files(root_ / "next").empty());  // the probe vanished
  ASSERT_TRUE(change->commit());
  EXPECT_EQ(cache->lock().lock()->location.folder, root_ / "next");
  EXPECT_EQ(cache->lock().lock()->location.text_threshold_bytes, 7u);
  // The change remembers the former location, so it can be undone even after the commit.
  ASSERT_TRUE(change->roll_back());
  EXPECT_EQ(cache->lock().lock()->location.folder, root_ / "data" / "TempCache");
}

}  // namespace
}  // namespace rararodar
