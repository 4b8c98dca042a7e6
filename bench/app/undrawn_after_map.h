#pragma once

// How long a window shown by a show stays undrawn on the screen: from its map, as the X server reports it, until
// its area first shows the page it settles on. Until the program's first frame reaches the server, the area of
// a window with no background shows what was there before, black on a bare display. Two lines across the area
// are read back as fast as the server answers, and each reading is compared, once the window settled, with what
// the lines show then.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "platform/x11/x11_screen_changes.h"

namespace rararodar::bench {

class UndrawnAfterMap {
 public:
  using Clock = X11ScreenChanges::Clock;

  // Watches for the first large window mapped after `since` and reads its lines from then on.
  UndrawnAfterMap(X11ScreenChanges& screen, Clock::time_point since)
      : screen_(screen), since_(since), reader_([this] { read_lines(); }) {}
  ~UndrawnAfterMap() { stop(); }
  UndrawnAfterMap(const UndrawnAfterMap&) = delete;
  UndrawnAfterMap& operator=(const UndrawnAfterMap&) = delete;

  // Milliseconds from `since` until the window was mapped, once finish() returned; nothing when none was.
  std::optional<double> mapped_after() const {
    if (!map_) return std::nullopt;
    return std::chrono::duration<double, std::milli>(map_->at - since_).count();
  }

  // Called once the window's pixels settled: milliseconds from the map until the first reading that shows
  // mostly what the lines show now. Nothing when no window was mapped or no reading showed it.
  std::optional<double> finish() {
    stop();
    if (!map_ || !area_) return std::nullopt;
    const auto settled = lines();
    if (!settled) return std::nullopt;
    for (const Reading& reading : readings_) {
      if (mostly_alike(reading.pixels, *settled)) {
        return std::chrono::duration<double, std::milli>(reading.at - map_->at).count();
      }
    }
    return std::nullopt;
  }

 private:
  struct Reading {
    Clock::time_point at;  // when the server's answer came: the lines showed this at the latest then
    std::vector<uint8_t> pixels;
  };

  // A show that takes longer than this is slow in ways the show's own figure tells.
  static constexpr std::chrono::milliseconds kReadFor{600};
  // A tooltip or menu is smaller; the main window is larger.
  static constexpr int kLeastSide = 200;

  void stop() {
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
  }

  void read_lines() {
    map_ = screen_.first_map_after(since_, kLeastSide, kLeastSide, std::chrono::seconds(10));
    if (!map_) return;
    area_ = screen_.window_area(map_->window);
    if (!area_) return;
    while (!stopping_ && Clock::now() - map_->at < kReadFor) {
      auto pixels = lines();
      if (!pixels) return;
      readings_.push_back({Clock::now(), std::move(*pixels)});
    }
  }

  // The lines at a third and two thirds of the area's height, across its width.
  std::optional<std::vector<uint8_t>> lines() {
    std::vector<uint8_t> both;
    for (const int y : {area_->y + area_->height / 3, area_->y + area_->height * 2 / 3}) {
      const auto line = screen_.pixels_in(area_->x, y, area_->width, 1);
      if (!line) return std::nullopt;
      both.insert(both.end(), line->begin(), line->end());
    }
    return both;
  }

  // Whether at least half of the pixels (4 bytes each) are the same in both.
  static bool mostly_alike(const std::vector<uint8_t>& reading, const std::vector<uint8_t>& settled) {
    if (reading.size() != settled.size() || settled.empty()) return false;
    std::size_t same = 0;
    for (std::size_t at = 0; at + 3 < settled.size(); at += 4) {
      same += reading[at] == settled[at] && reading[at + 1] == settled[at + 1] && reading[at + 2] == settled[at + 2];
    }
    return same * 2 >= settled.size() / 4;
  }

  X11ScreenChanges& screen_;
  Clock::time_point since_;
  std::atomic<bool> stopping_ = false;
  std::optional<X11ScreenChanges::Map> map_;
  std::optional<X11ScreenChanges::WindowArea> area_;
  std::vector<Reading> readings_;
  std::thread reader_;
};

}  // namespace rararodar::bench
