/*
 * Checks the scaling of BGRA images to RGBA thumbnails and the worker that produces them in the
 * background. A lookup answers from the cache or queues a request and says Pending. The worker
 * thread calls the reader given at the start, and its answers reach the cache when
 * drain_thumbnail_results runs. The worker tests share a mutex-guarded Reader with that thread and
 * hold it closed to freeze the worker in the middle of a request. They open it with release()
 * before waiting for an answer.
 */
#include "store/history_thumbnail.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace rararodar {
namespace {
using namespace std::chrono_literals;

// Rows are packed without padding (width * 4 bytes each). The default values differ per channel,
// so a swapped or lost channel shows in the result.
Bgra8Image solid_image(uint32_t width, uint32_t height, uint8_t b = 10, uint8_t g = 20, uint8_t r = 30,
                       uint8_t a = 40) {
  std::vector<std::byte> pixels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = std::byte{b};
    pixels[i + 1] = std::byte{g};
    pixels[i + 2] = std::byte{r};
    pixels[i + 3] = std::byte{a};
  }
  return *make_bgra8_image(std::move(pixels), width, height, width * 4, std::string(BGRA8_IMAGE_FORMAT), 1 << 30);
}

// The longer side is brought down to the edge and the other follows: 1000x500 at 96 gives 96x48.
// For 1x1000 the width would be 0.096 but has to stay 1, and 50x40 is left at its size for either
// edge.
TEST(ScaleImageToFit, KeepsAspectNeverEnlargesAndSwapsChannels) {
  struct Case {
    uint32_t w, h, edge, out_w, out_h;
  } cases[] = {
      {1000, 500, 96, 96, 48}, {1000, 500, 512, 512, 256}, {50, 40, 96, 50, 40},
      {50, 40, 512, 50, 40},   {1, 1000, 96, 1, 96},       {1, 1000, 512, 1, 512},
  };
  for (const auto& c : cases) {
    RgbaImage out = scale_image_to_fit(solid_image(c.w, c.h), c.edge);
    EXPECT_EQ(out.width, c.out_w) << c.w << "x" << c.h << " to " << c.edge;
    EXPECT_EQ(out.height, c.out_h) << c.w << "x" << c.h << " to " << c.edge;
    ASSERT_EQ(out.pixels.size(), size_t{c.out_w} * c.out_h * 4);
    // The source bytes are B 10, G 20, R 30, A 40, so in RGBA order the first pixel reads 30, 20,
    // 10, 40.
    EXPECT_EQ((std::vector<uint8_t>(out.pixels.begin(), out.pixels.begin() + 4)),
              (std::vector<uint8_t>{30, 20, 10, 40}));
  }
}

TEST(ScaleImageToFit, InterpolatesBetweenNeighbours) {
  // Two pixels, black and white (alpha too), scaled into one: the middle of both.
  std::vector<std::byte> pixels = {std::byte{0},   std::byte{0},   std::byte{0},   std::byte{0},
                                   std::byte{255}, std::byte{255}, std::byte{255}, std::byte{255}};
  auto image = *make_bgra8_image(std::move(pixels), 2, 1, 8, std::string(BGRA8_IMAGE_FORMAT), 64);
  RgbaImage out = scale_image_to_fit(image, 1);
  ASSERT_EQ(out.width, 1u);
  EXPECT_EQ(out.pixels, (std::vector<uint8_t>{128, 128, 128, 128}));  // 127.5 rounds away from zero
}

// Tests steer the worker through the shared Reader: `entered` tells that a request was taken,
// `open` lets it finish, and `reads` records the ids that got past the gate.
class ThumbnailWorkerTest : public ::testing::Test {
 protected:
  // What the reader shares with the worker thread, which is never joined and may still read after the test.
  struct Reader {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int entered = 0;  // requests the worker has started to read
    std::set<std::string> reads;
  };

  // The reader blocks until released, so tests can hold the worker mid-request.
  std::unique_ptr<HistoryThumbnails> start() {
    // The lambda holds its own shared_ptr copy, which keeps the Reader alive for the worker after
    // the fixture is gone.
    return start_thumbnail_worker_with_reader([reader = reader_](std::string_view id) -> std::optional<Bgra8Image> {
      std::unique_lock lock(reader->mutex);
      ++reader->entered;
      // Waiting gives up the mutex, so the test can read `entered` and call release() while the
      // worker is held here. Once opened the gate stays open, and later requests pass straight
      // through.
      reader->released.wait(lock, [&] { return reader->open; });
      reader->reads.insert(std::string(id));
      // The id chooses the outcome: "image-1" is large enough to be scaled down for both sizes,
      // other ids starting with "image" are small, and the rest have no image and end as
      // Unavailable.
      if (id == "image-1") return solid_image(1000, 500);
      if (id.starts_with("image")) return solid_image(20, 10);
      return std::nullopt;
    });
  }
  void release() {
    std::lock_guard lock(reader_->mutex);
    reader_->open = true;
    reader_->released.notify_all();
  }
  // Waits until the worker has taken `count` requests; false when it has not within 15 s.
  [[nodiscard]] bool wait_until_taken(int count) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    for (;;) {
      {
        std::lock_guard lock(reader_->mutex);
        if (reader_->entered >= count) return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
  }
  // Draining comes first because an answer is visible to the lookup only after it has been moved
  // into the cache. The lookup also requests an id that is not cached, so polling retries one that
  // found the queue full. It gives up after 1000 rounds of 10 ms, about 10 s, and returns Pending.
  static ThumbnailState::Kind wait_for_answer(HistoryThumbnails& thumbnails, const std::string& id) {
    for (int i = 0; i < 1000; ++i) {
      drain_thumbnail_results(thumbnails);
      auto state = thumbnail_cache_lookup(thumbnails, id);
      if (state.kind != ThumbnailState::Kind::Pending) return state.kind;
      std::this_thread::sleep_for(10ms);
    }
    return ThumbnailState::Kind::Pending;
  }

  std::shared_ptr<Reader> reader_ = std::make_shared<Reader>();
};

TEST_F(ThumbnailWorkerTest, LookupAnswersPendingThenReadyOrUnavailable) {
  auto thumbnails = start();
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "image-1").kind, ThumbnailState::Kind::Pending);
  // An id without an image is Pending too, since only the reader can find that out.
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "text-1").kind, ThumbnailState::Kind::Pending);
  release();
  EXPECT_EQ(wait_for_answer(*thumbnails, "image-1"), ThumbnailState::Kind::Ready);
  auto ready = thumbnail_cache_lookup(*thumbnails, "image-1");
  // The edges are 96 and 512, so 1000x500 becomes 96x48 and 512x256.
  EXPECT_EQ(ready.images->small.width, 96u);
  EXPECT_EQ(ready.images->large.height, 256u);
  EXPECT_EQ(wait_for_answer(*thumbnails, "text-1"), ThumbnailState::Kind::Unavailable);
}

TEST_F(ThumbnailWorkerTest, UnacceptableIdsAreUnavailableWithoutARequest) {
  auto thumbnails = start();
  release();
  // Ids must have 1 to 128 bytes. The id of 128 does reach the reader and is Unavailable only
  // because it has no image; the recorded reads prove that the other two were never passed on.
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "").kind, ThumbnailState::Kind::Unavailable);
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, std::string(129, 'a')).kind, ThumbnailState::Kind::Unavailable);
  EXPECT_EQ(wait_for_answer(*thumbnails, std::string(128, 'a')), ThumbnailState::Kind::Unavailable);
  std::lock_guard lock(reader_->mutex);
  EXPECT_EQ(reader_->reads, (std::set<std::string>{std::string(128, 'a')}));
}

TEST_F(ThumbnailWorkerTest, FullRequestQueueAnswersPendingWithoutStoringAndLaterQueues) {
  auto thumbnails = start();
  // One request is taken by the blocked worker; 64 more fill the queue.
  for (int i = 0; i <= 64; ++i) thumbnail_cache_lookup(*thumbnails, "image-" + std::to_string(i));
  ASSERT_TRUE(wait_until_taken(1));
  // A full queue looks the same to the caller as a queued request. Had Pending been stored for
  // this id, no later lookup would request it and the wait below would time out.
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "image-extra").kind, ThumbnailState::Kind::Pending);
  release();
  EXPECT_EQ(wait_for_answer(*thumbnails, "image-extra"), ThumbnailState::Kind::Ready);
}

TEST_F(ThumbnailWorkerTest, CacheKeepsTheSixtyFourMostRecentlyUsedEntries) {
  auto thumbnails = start();
  release();
  // Entries are stored directly as Unavailable, so a cached id is told from an evicted one, which
  // answers Pending. Touching id-0 makes id-1 the oldest when the 65th entry comes in.
  for (int i = 0; i < 64; ++i) store_thumbnail_entry(*thumbnails, "id-" + std::to_string(i), {ThumbnailState::Kind::Unavailable, nullptr});
  thumbnail_cache_lookup(*thumbnails, "id-0");  // most recently used now
  store_thumbnail_entry(*thumbnails, "id-64", {ThumbnailState::Kind::Unavailable, nullptr});
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "id-0").kind, ThumbnailState::Kind::Unavailable);
  // id-1 was evicted: the lookup asks the worker again.
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "id-1").kind, ThumbnailState::Kind::Pending);
}

TEST_F(ThumbnailWorkerTest, NewGenerationDropsCachedAndInFlightWork) {
  auto thumbnails = start();
  thumbnail_cache_lookup(*thumbnails, "image-1");
  ASSERT_TRUE(wait_until_taken(1));  // the worker holds the request
  // The request for image-1 is in flight under the older generation, so its answer must be thrown
  // away when it arrives.
  set_thumbnail_generation(*thumbnails, 5);
  thumbnail_cache_lookup(*thumbnails, "image-2");
  release();
  // The worker answers in order: once the later request is answered, the one it held is done with.
  EXPECT_EQ(wait_for_answer(*thumbnails, "image-2"), ThumbnailState::Kind::Ready);
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "image-1").kind, ThumbnailState::Kind::Pending)
      << "the answer of the older generation was kept";
  EXPECT_EQ(wait_for_answer(*thumbnails, "image-1"), ThumbnailState::Kind::Ready);
  set_thumbnail_generation(*thumbnails, 5);  // the same generation keeps the cache
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "image-1").kind, ThumbnailState::Kind::Ready);
  set_thumbnail_generation(*thumbnails, 6);
  EXPECT_EQ(thumbnail_cache_lookup(*thumbnails, "image-1").kind, ThumbnailState::Kind::Pending);
}

}  // namespace
}  // namespace rararodar
