#include "store/history_thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include "store/history_full_store_operations.h"

namespace rararodar {
namespace {

uint32_t scaled_edge(uint32_t edge, double scale) {
  double rounded = std::round(edge * scale);  // halves away from zero
  if (rounded < 1) return 1;
  if (rounded > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(rounded);
}

void run_thumbnail_worker(std::shared_ptr<BoundedQueue<ThumbnailRequest>> requests,
                          std::shared_ptr<BoundedQueue<ThumbnailResult>> results,
                          std::shared_ptr<std::atomic<uint64_t>> generation, ThumbnailImageReader reader) {
  while (auto request = requests->pop()) {
    if (request->generation != generation->load()) continue;  // stale: not worked on
    ThumbnailState state{ThumbnailState::Kind::Unavailable, nullptr};
    if (auto image = reader(request->item_id)) {
      auto images = std::make_shared<ThumbnailImages>();
      images->small = scale_image_to_fit(*image, SMALL_THUMBNAIL_EDGE);
      images->large = scale_image_to_fit(*image, LARGE_THUMBNAIL_EDGE);
      state = {ThumbnailState::Kind::Ready, std::move(images)};
    }
    if (request->generation != generation->load()) continue;
    if (!results->push({std::move(state), std::move(request->item_id), request->generation})) return;
  }
}

}  // namespace

RgbaImage scale_image_to_fit(const Bgra8Image& image, uint32_t longest_edge) {
  const uint32_t W = image.width(), H = image.height();
  double scale = std::min(1.0, static_cast<double>(longest_edge) / std::max(W, H));
  RgbaImage out;
  out.width = scaled_edge(W, scale);
  out.height = scaled_edge(H, scale);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
  const auto* src = reinterpret_cast<const uint8_t*>(image.pixels().data());
  const size_t stride = image.stride();
  auto source = [&](uint32_t x, uint32_t y, int channel) -> double { return src[y * stride + x * 4 + channel]; };

  for (uint32_t i = 0; i < out.height; ++i) {
    double y = std::clamp((i + 0.5) / scale - 0.5, 0.0, static_cast<double>(H - 1));
    uint32_t y0 = static_cast<uint32_t>(std::floor(y));
    uint32_t y1 = std::min(H - 1, y0 + 1);
    double fy = y - y0;
    for (uint32_t j = 0; j < out.width; ++j) {
      double x = std::clamp((j + 0.5) / scale - 0.5, 0.0, static_cast<double>(W - 1));
      uint32_t x0 = static_cast<uint32_t>(std::floor(x));
      uint32_t x1 = std::min(W - 1, x0 + 1);
      double fx = x - x0;
      uint8_t* dst = &out.pixels[(static_cast<size_t>(i) * out.width + j) * 4];
      static constexpr int kSourceChannel[4] = {2, 1, 0, 3};  // BGRA to RGBA
      for (int c = 0; c < 4; ++c) {
        int s = kSourceChannel[c];
        double value = (source(x0, y0, s) * (1 - fx) + source(x1, y0, s) * fx) * (1 - fy) +
                       (source(x0, y1, s) * (1 - fx) + source(x1, y1, s) * fx) * fy;
        dst[c] = static_cast<uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
      }
    }
  }
  return out;
}

HistoryThumbnails::~HistoryThumbnails() {
  // The worker ends once it sees both ends gone; it is never joined.
  if (requests_) requests_->close_senders();
  if (results_) results_->close_receiver();
}

std::unique_ptr<HistoryThumbnails> start_thumbnail_worker_with_reader(ThumbnailImageReader reader) {
  std::unique_ptr<HistoryThumbnails> thumbnails(new HistoryThumbnails());
  thumbnails->requests_ = std::make_shared<BoundedQueue<ThumbnailRequest>>(THUMBNAIL_REQUEST_CAPACITY);
  thumbnails->results_ = std::make_shared<BoundedQueue<ThumbnailResult>>(THUMBNAIL_RESULT_CAPACITY);
  thumbnails->generation_ = std::make_shared<std::atomic<uint64_t>>(0);
  try {
    std::thread(run_thumbnail_worker, thumbnails->requests_, thumbnails->results_, thumbnails->generation_,
                std::move(reader))
        .detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
  return thumbnails;
}

std::unique_ptr<HistoryThumbnails> start_thumbnail_worker(const std::filesystem::path& history_path) {
  return start_thumbnail_worker_with_reader([history_path](std::string_view id) -> std::optional<Bgra8Image> {
    auto image = read_history_item_image(history_path, id);
    if (!image || !*image) return std::nullopt;
    return std::move(**image);
  });
}

void set_thumbnail_generation(HistoryThumbnails& thumbnails, uint64_t generation) {
  if (thumbnails.generation_->exchange(generation) != generation) thumbnails.cache_.clear();
}

void store_thumbnail_entry(HistoryThumbnails& thumbnails, std::string_view item_id, ThumbnailState state) {
  std::erase_if(thumbnails.cache_, [&](const auto& entry) { return entry.first == item_id; });
  thumbnails.cache_.emplace_back(std::string(item_id), std::move(state));
  while (thumbnails.cache_.size() > THUMBNAIL_CACHE_ENTRIES) thumbnails.cache_.pop_front();
}

ThumbnailState thumbnail_cache_lookup(HistoryThumbnails& thumbnails, std::string_view item_id) {
  if (item_id.empty() || item_id.size() > 128) return {ThumbnailState::Kind::Unavailable, nullptr};
  auto& cache = thumbnails.cache_;
  auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& entry) { return entry.first == item_id; });
  if (it != cache.end()) {
    cache.splice(cache.end(), cache, it);  // most recently used
    return cache.back().second;
  }
  auto pushed = thumbnails.requests_->try_push({std::string(item_id), thumbnails.generation_->load()});
  if (pushed == BoundedQueue<ThumbnailRequest>::PushResult::Pushed) {
    store_thumbnail_entry(thumbnails, item_id, {ThumbnailState::Kind::Pending, nullptr});
  }
  return {ThumbnailState::Kind::Pending, nullptr};
}

std::vector<std::string> drain_thumbnail_results(HistoryThumbnails& thumbnails) {
  std::vector<std::string> changed;
  while (auto result = thumbnails.results_->try_pop()) {
    if (result->generation != thumbnails.generation_->load()) continue;
    bool cached = std::any_of(thumbnails.cache_.begin(), thumbnails.cache_.end(),
                              [&](const auto& entry) { return entry.first == result->item_id; });
    if (!cached) continue;  // evicted meanwhile
    store_thumbnail_entry(thumbnails, result->item_id, std::move(result->state));
    changed.push_back(std::move(result->item_id));
  }
  return changed;
}

}  // namespace rararodar
