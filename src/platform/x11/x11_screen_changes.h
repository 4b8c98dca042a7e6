#pragma once

// What the X server itself shows, for the benchmarks: every change to the screen's pixels, as the server's
// damage reports give them, and every window mapped on the screen, stamped when they arrive. A program's own
// frame log comes before its frame is on the screen; this is the moment the user can see it. Never linked into
// the program.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rararodar {

class X11ScreenChanges {
 public:
  using Clock = std::chrono::steady_clock;

  // Watches the screen of $DISPLAY from now on; nothing when the display or its damage reports are missing.
  static std::unique_ptr<X11ScreenChanges> watch();
  ~X11ScreenChanges();
  X11ScreenChanges(const X11ScreenChanges&) = delete;
  X11ScreenChanges& operator=(const X11ScreenChanges&) = delete;

  // The first change after `since` that falls inside `window` as it lies on the screen now; nothing when the
  // window is not on the screen or no such change came within `limit`.
  std::optional<Clock::time_point> first_change_in(uint32_t window, Clock::time_point since,
                                                   std::chrono::milliseconds limit);
  // The moment the pixels of `window` settled after `since`: the first change inside it that no other follows
  // within `quiet`. Nothing when the window is not on the screen or its pixels did not settle within `limit`.
  std::optional<Clock::time_point> settled_in(uint32_t window, Clock::time_point since,
                                              std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
  // Where `window` lies on the screen now, as (x, y, width, height); nothing when it is not on it.
  struct WindowArea {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<WindowArea> window_area(uint32_t window);
  // The pixels the screen shows now in the rectangle at (`x`, `y`) of `width` by `height`, as the server reads
  // them back: damage reports say something was drawn there, the pixels say whether it shows something else.
  // Nothing when the server refused the read.
  std::optional<std::vector<uint8_t>> pixels_in(int x, int y, int width, int height);
  // The first window mapped on the screen after `since` (a top-level one, or a window manager's frame) that is
  // at least `least_width` by `least_height`, and the moment its map was reported: from then on its area shows
  // whatever the server painted there until its program draws it. Nothing when none came within `limit`.
  struct Map {
    Clock::time_point at;
    uint32_t window = 0;
  };
  std::optional<Map> first_map_after(Clock::time_point since, int least_width, int least_height,
                                     std::chrono::milliseconds limit);

 private:
  struct State;
  explicit X11ScreenChanges(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rararodar
