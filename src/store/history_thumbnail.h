#pragma once

// Thumbnails of history images, read, decoded and scaled on one background worker; the UI thread only asks
// by item id and collects finished answers. A generation number makes cached and pending work stale at once.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "common/bounded_queue.h"

namespace rararodar {

inline constexpr size_t THUMBNAIL_REQUEST_CAPACITY = 64;
inline constexpr size_t THUMBNAIL_RESULT_CAPACITY = 16;
inline constexpr size_t THUMBNAIL_CACHE_ENTRIES = 64;
inline constexpr uint32_t SMALL_THUMBNAIL_EDGE = 96;
inline constexpr uint32_t LARGE_THUMBNAIL_EDGE = 512;

// Red, green, blue, alpha; rows without gaps.
struct RgbaImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct ThumbnailImages {
  RgbaImage small;
  RgbaImage large;
};

struct ThumbnailState {
  enum class Kind { Pending, Ready, Unavailable } kind = Kind::Pending;
  std::shared_ptr<const ThumbnailImages> images;  // Ready only
};

struct ThumbnailRequest {
  std::string item_id;
  uint64_t generation;
};

struct ThumbnailResult {
  ThumbnailState state;
  std::string item_id;
  uint64_t generation;
};

// Loads the image of a history item; nothing when it has none or it cannot be read.
using ThumbnailImageReader = std::function<std::optional<Bgra8Image>(std::string_view item_id)>;

// Bilinear scaling so that the longest edge is at most `longest_edge` (never enlarged), BGRA in, RGBA out.
RgbaImage scale_image_to_fit(const Bgra8Image& image, uint32_t longest_edge);

class HistoryThumbnails {
 public:
  ~HistoryThumbnails();
  HistoryThumbnails(const HistoryThumbnails&) = delete;
  HistoryThumbnails& operator=(const HistoryThumbnails&) = delete;

 private:
  friend std::unique_ptr<HistoryThumbnails> start_thumbnail_worker(const std::filesystem::path& history_path);
  friend std::unique_ptr<HistoryThumbnails> start_thumbnail_worker_with_reader(ThumbnailImageReader reader);
  friend void set_thumbnail_generation(HistoryThumbnails& thumbnails, uint64_t generation);
  friend std::vector<std::string> drain_thumbnail_results(HistoryThumbnails& thumbnails);
  friend ThumbnailState thumbnail_cache_lookup(HistoryThumbnails& thumbnails, std::string_view item_id);
  friend void store_thumbnail_entry(HistoryThumbnails& thumbnails, std::string_view item_id, ThumbnailState state);
  HistoryThumbnails() = default;

  std::shared_ptr<BoundedQueue<ThumbnailRequest>> requests_;
  std::shared_ptr<BoundedQueue<ThumbnailResult>> results_;
  std::shared_ptr<std::atomic<uint64_t>> generation_;
  std::list<std::pair<std::string, ThumbnailState>> cache_;  // least recently used first
};

// The worker reads images of the history.json at `history_path`; the thread is never joined.
std::unique_ptr<HistoryThumbnails> start_thumbnail_worker(const std::filesystem::path& history_path);
// The same with another image source (tests).
std::unique_ptr<HistoryThumbnails> start_thumbnail_worker_with_reader(ThumbnailImageReader reader);
void set_thumbnail_generation(HistoryThumbnails& thumbnails, uint64_t generation);
std::vector<std::string> drain_thumbnail_results(HistoryThumbnails& thumbnails);
ThumbnailState thumbnail_cache_lookup(HistoryThumbnails& thumbnails, std::string_view item_id);
void store_thumbnail_entry(HistoryThumbnails& thumbnails, std::string_view item_id, ThumbnailState state);

}  // namespace rararodar
