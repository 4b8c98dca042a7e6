// The capture road on the real clipboard: xclip and a test client play the other programs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <thread>
#include <optional>

#include "app/wiring/capture_road_start.h"
#include "app/wiring/capture_threads.h"
#include "platform/x11/x11_test_peer.h"
#include "support/xclip_runner.h"
#include "store/clipboard_temp_cache.h"
#include "store/shared_history.h"
#include "transform/png_codec.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rararodar::test::xclip_copy;
using rararodar::test::xclip_paste;

std::string png_bytes() {
  auto image = make_bgra8_image(std::vector<std::byte>(8 * 6 * 4, std::byte{0x40}), 8, 6, 32, "image/bgra8", 1 << 20);
  auto png = encode_png(*image);
  return std::string(reinterpret_cast<const char*>(png->data()), png->size());
}

class CaptureRoadTest : public ::testing::Test {
 public:
  void SetUp() override {
    folder_.emplace("capture-road");
    root_ = folder_->path();
    ASSERT_TRUE(xclip_copy("there before the start"));

    AppSettings settings = default_settings();
    settings.max_history_items = 10'000;
    auto road = start_capture_road({root_, settings, [this](ClipboardChangeCompletion completion) {
                                      std::lock_guard lock(statuses_mutex_);
                                      statuses_.push_back(completion.status);
                                      return true;
                                    }});
    ASSERT_TRUE(road.has_value()) << road.error().message;
    road_ = std::move(*road);
  }

  void TearDown() override {
    if (road_) road_->stop();
    road_.reset();
    burst_owner_.reset();
    folder_.reset();
  }

  ClipboardHistoryService& service() { return *road_->context()->history_service; }
  std::vector<HistoryEntry> entries() {
    return list_history_entries_locked(service().history()).value_or(std::vector<HistoryEntry>{});
  }
  // The whole text the store keeps for a listed entry (the list holds only its detail text).
  std::string stored_text(std::string_view id, std::string_view none = "<no text>") {
    auto data = load_history_original_data_locked(service().history(), id);
    if (!data || !*data || !(*data)->text()) return std::string(none);
    return *(*data)->text();
  }
  // Newest first, as the store lists them.
  std::vector<std::string> stored_texts() {
    std::vector<std::string> texts;
    for (const auto& entry : entries()) texts.push_back(stored_text(entry.id()));
    return texts;
  }
  // Watches the list the capture road refreshes after every append: cheap, so the watching does not slow
  // the road down.
  size_t listed_count() { return road_->context()->history_entries->lock()->size(); }
  std::string newest_listed_text() {
    std::string id;
    if (auto listed = road_->context()->history_entries->lock(); !listed->empty()) id = listed->front().id();
    return id.empty() ? std::string() : stored_text(id, "");
  }
  bool wait_for_item_count(size_t count, std::chrono::seconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (listed_count() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Copies each text from one window, `spacing` after the previous copy, as fast as a user's program could. The
  // window keeps each copy until the program asked for its text: no program can wait for more, and one that
  // lost its copy before the program was even scheduled would test the scheduler. Gives the texts in copy order.
  std::vector<std::string> copy_burst(const std::string& prefix, int count, std::chrono::milliseconds spacing) {
    auto owner = X11TestPeer::start();
    EXPECT_NE(owner, nullptr);
    if (!owner) return {};
    std::vector<std::string> texts;
    std::optional<std::chrono::steady_clock::time_point> previous_taken;
    for (int i = 0; i < count; ++i) {
      texts.push_back(prefix + std::to_string(i));
      if (previous_taken) std::this_thread::sleep_until(*previous_taken + spacing);  // the burst's pace
      const std::uint64_t asked = owner->content_requests_answered();
      previous_taken = std::chrono::steady_clock::now();
      EXPECT_TRUE(owner->own_clipboard({{"UTF8_STRING", texts.back()}}));
      if (!owner->wait_for_content_requests_beyond(asked, 30s)) {
        ADD_FAILURE() << "the program never asked for " << texts.back();
        break;
      }
    }
    burst_owner_ = std::move(owner);  // until the test ends: the program may still read what it keeps
    return texts;
  }

  std::optional<test::TempFolder> folder_;
  fs::path root_;
  std::unique_ptr<CaptureRoad> road_;
  std::unique_ptr<X11TestPeer> burst_owner_;
  std::mutex statuses_mutex_;
  std::vector<ClipboardCaptureStatus> statuses_;
};

TEST_F(CaptureRoadTest, EachKindCopiedElsewhereBecomesOneItemInOrder) {
  ASSERT_TRUE(wait_for_item_count(1)) << "the content present at start was not captured";
  ASSERT_TRUE(xclip_copy("plain words"));
  ASSERT_TRUE(wait_for_item_count(2));
  ASSERT_TRUE(xclip_copy("<b>bold</b> words", "text/html"));
  ASSERT_TRUE(wait_for_item_count(3));
  ASSERT_TRUE(xclip_copy(png_bytes(), "image/png"));
  ASSERT_TRUE(wait_for_item_count(4));
  ASSERT_TRUE(xclip_copy("file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n", "text/uri-list"));
  ASSERT_TRUE(wait_for_item_count(5));
  std::this_thread::sleep_for(300ms);  // nothing more may come

  auto listed = entries();
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(stored_text(listed[4].id()), "there before the start");
  EXPECT_EQ(stored_text(listed[3].id()), "plain words");
  EXPECT_TRUE(listed[4].has_text && listed[3].has_text);
  EXPECT_TRUE(listed[2].has_html);
  EXPECT_TRUE(listed[1].has_image);
  EXPECT_TRUE(listed[0].has_file_paths);
  EXPECT_FALSE(listed[0].has_image || listed[1].has_file_paths || listed[3].has_html);
}

TEST_F(CaptureRoadTest, TransformationResultIsPastedElsewhereAndStoredOnce) {
  ASSERT_TRUE(wait_for_item_count(1));
  ASSERT_TRUE(publish_transformation_result(service(), *assemble_clipboard_data(std::string("RESULT"), {}, {}, {}, {}),
                                            new_item_identity())
                  .has_value());
  EXPECT_EQ(xclip_paste(), "RESULT");
  // Changes are handled in order: once the later copy is stored, the own publish was seen too.
  ASSERT_TRUE(xclip_copy("later"));
  ASSERT_TRUE(wait_for_item_count(3));
  std::this_thread::sleep_for(200ms);  // nothing more may come

  EXPECT_EQ(stored_texts(), (std::vector<std::string>{"later", "RESULT", "there before the start"}));
  std::lock_guard lock(statuses_mutex_);
  EXPECT_EQ(std::count(statuses_.begin(), statuses_.end(), ClipboardCaptureStatus::OwnWrite), 1);
}

// Copies 500 texts, then a marker, and waits for the marker to be stored. Gives the stored texts of the burst,
// oldest first.
std::vector<std::string> stored_of_burst(CaptureRoadTest& test, const std::function<void()>& copy_burst) {
  copy_burst();
  EXPECT_TRUE(xclip_copy("end of burst"));
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (test.newest_listed_text() != "end of burst" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  auto texts = test.stored_texts();
  EXPECT_EQ(texts.front(), "end of burst");
  EXPECT_EQ(texts.back(), "there before the start");
  std::reverse(texts.begin(), texts.end());
  return std::vector<std::string>(texts.begin() + 1, texts.end() - 1);
}

TEST_F(CaptureRoadTest, BurstTenMillisecondsApartLosesNothingAndKeepsOrder) {
  ASSERT_TRUE(wait_for_item_count(1));
  std::vector<std::string> copied;
  // Each copy has taken the clipboard before the next starts, so the clipboard changes in this order.
  auto stored = stored_of_burst(*this, [&] { copied = copy_burst("burst ", 500, 10ms); });
  std::printf("%zu of 500 copies made 10 ms apart were stored\n", stored.size());
  EXPECT_EQ(stored, copied);
}

TEST_F(CaptureRoadTest, BurstStartedTwoMillisecondsApartStoresEachSurvivorOnce) {
  ASSERT_TRUE(wait_for_item_count(1));
  // One xclip run takes longer than 2 ms, so the copies overlap: several copiers start 2 ms apart in turn, and
  // which of the overlapping ones owns the clipboard last is the X server's choice.
  constexpr int copies = 500;
  constexpr int copiers = 8;
  std::vector<std::string> copied;
  for (int i = 0; i < copies; ++i) copied.push_back("overlapping " + std::to_string(i));
  std::vector<std::unique_ptr<test::RacingXclip>> started(copies);
  auto stored = stored_of_burst(*this, [&] {
    auto watcher = X11TestPeer::start();
    ASSERT_NE(watcher, nullptr);
    const std::uint64_t taken_before = watcher->clipboard_owner_changes();
    const auto start = std::chrono::steady_clock::now() + 20ms;
    std::vector<std::thread> threads;
    for (int copier = 0; copier < copiers; ++copier) {
      threads.emplace_back([&, copier] {
        for (int i = copier; i < copies; i += copiers) {
          std::this_thread::sleep_until(start + i * 2ms);  // the burst's pace
          started[static_cast<size_t>(i)] = test::RacingXclip::start(copied[static_cast<size_t>(i)]);
          EXPECT_NE(started[static_cast<size_t>(i)], nullptr);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    // The marker comes after the X server took every request of the burst, so that no copier can take the
    // clipboard after it.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::uint64_t asked = 0;
    for (auto& xclip : started) {
      if (!xclip) continue;
      EXPECT_TRUE(xclip->wait_until_asked_or_ended(deadline)) << "an xclip of the burst never asked";
      asked += xclip->asked() ? 1 : 0;
    }
    if (asked > 0) {
      EXPECT_TRUE(watcher->wait_for_clipboard_owner_changes_beyond(taken_before + asked - 1, 120s))
          << watcher->clipboard_owner_changes() - taken_before << " of " << asked << " requests reached the X server";
    }
  });
  RecordProperty("stored_of_500_started_2ms_apart", static_cast<int>(stored.size()));
  std::printf("%zu of 500 copies started 2 ms apart were stored\n", stored.size());
  std::set<std::string> distinct(stored.begin(), stored.end());
  EXPECT_EQ(distinct.size(), stored.size()) << "a copy was stored twice";
  for (const auto& text : stored) EXPECT_NE(std::ranges::find(copied, text), copied.end()) << text;
  EXPECT_GT(stored.size(), 0u);
}

TEST_F(CaptureRoadTest, StopEndsEveryThreadAndReleasingTheRoadLeavesNoCacheFile) {
  ASSERT_TRUE(wait_for_item_count(1));
  ASSERT_TRUE(xclip_copy(png_bytes(), "image/png"));
  ASSERT_TRUE(wait_for_item_count(2));
  ASSERT_FALSE(test::capture_thread_names().empty());
  auto cache_files = [this] {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      count += entry.path().filename().string().starts_with(TEMP_CACHE_FILE_PREFIX);
    }
    return count;
  };
  ASSERT_GT(cache_files(), 0u) << "the image was not cached";

  // A stop that hung would be ended by the test's time limit; how fast it is belongs to the benchmarks.
  road_->stop();
  EXPECT_TRUE(test::capture_threads_end_within(30s));

  road_.reset();
  EXPECT_EQ(cache_files(), 0u);
}

}  // namespace
}  // namespace rararodar
