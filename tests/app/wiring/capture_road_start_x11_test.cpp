// The program's capture road start-up on the real clipboard: xclip plays another program.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>
#include <optional>

#include "app/wiring/capture_road_start.h"
#include "app/wiring/capture_threads.h"
#include "support/xclip_runner.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string file_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class CaptureRoadStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("road-start");
    root_ = folder_->path();
  }
  void TearDown() override {
    if (getenv("KEEP")) folder_->keep();
    folder_.reset();
  }
  CompletionPoster counting_poster() {
    return [this](ClipboardChangeCompletion) {
      ++completions_;
      return true;
    };
  }
  std::optional<test::TempFolder> folder_;
  fs::path root_;
  std::atomic<int> completions_{0};
};

TEST_F(CaptureRoadStartTest, CopyElsewhereReachesHistoryFileAndStopLeavesNoThread) {
  auto road = start_capture_road({root_, default_settings(), counting_poster()});
  ASSERT_TRUE(road.has_value()) << road.error().message;
  const std::string text = "copied while the road runs " + root_.filename().string();
  ASSERT_TRUE(test::xclip_copy(text));

  const auto deadline = std::chrono::steady_clock::now() + 30s;  // generous: a loaded machine takes seconds
  while (file_text(root_ / "history.json").find(text) == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "history.json never held the copy";
    std::this_thread::sleep_for(50ms);
  }
  // The completion is posted once the write is done, so it can come just after the file holds the copy.
  while (completions_.load() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no completion reached the poster";
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(test::capture_thread_names().empty());

  (*road)->stop();
  EXPECT_TRUE(test::capture_threads_end_within(30s));
  EXPECT_FALSE(lifecycle_gate_enter((*road)->gate()).has_value()) << "the gate still lets work in";
  road->reset();
  EXPECT_TRUE(test::capture_threads_end_within(30s));
}

// The capture threads read the clipboard as they start: a copy made just before is judged by the card settings
// the road was started with, not by the defaults the window had no time to replace yet.
TEST_F(CaptureRoadStartTest, ACopyMadeBeforeTheStartGetsItsCardFromTheFirstRead) {
  const std::string text = "copied as the program starts " + root_.filename().string();
  ASSERT_TRUE(test::xclip_copy(text));
  std::mutex mutex;
  std::vector<ClipboardChangeCompletion> completions;
  CaptureRoadConfig config{root_, default_settings(), [&](ClipboardChangeCompletion completion) {
                             std::lock_guard lock(mutex);
                             completions.push_back(std::move(completion));
                             return true;
                           }};
  config.quick_action_settings = {.enabled = true, .text = true, .image = false, .files = false};
  auto road = start_capture_road(std::move(config));
  ASSERT_TRUE(road.has_value()) << road.error().message;

  const auto deadline = std::chrono::steady_clock::now() + 30s;  // generous: a loaded machine takes seconds
  const auto nothing_yet = [&] {
    std::lock_guard lock(mutex);
    return completions.empty();
  };
  while (nothing_yet()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first read brought no completion";
    std::this_thread::sleep_for(10ms);
  }
  (*road)->stop();
  std::lock_guard lock(mutex);
  const ClipboardChangeCompletion& first = completions.front();
  EXPECT_EQ(first.status, ClipboardCaptureStatus::Saved);
  ASSERT_TRUE(first.quick_action_preview.has_value()) << "no card for the copy";
  EXPECT_EQ(first.quick_action_preview->text, text);
}

TEST_F(CaptureRoadStartTest, DataFolderThatIsAFileGivesAReasonAndLeavesNoThread) {
  const fs::path not_a_folder = root_ / "plain-file";
  std::ofstream(not_a_folder) << "x";
  auto road = start_capture_road({not_a_folder, default_settings(), counting_poster()});
  ASSERT_FALSE(road.has_value());
  EXPECT_NE(road.error().message.find("history.json"), std::string::npos) << road.error().message;
  EXPECT_TRUE(test::capture_threads_end_within(30s));
}

}  // namespace
}  // namespace rararodar
