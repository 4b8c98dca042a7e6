/*
 * Fits the saved window size into the screen's work area, and hides or activates the window.
 * compute_window_placement does the arithmetic in physical pixels on plain numbers, without the
 * toolkit. apply_window_placement converts the toolkit's logical geometry to physical pixels,
 * calls it, and converts the result back. When no placement comes out, the window and its
 * properties stay untouched.
 */
#include "app/window/window_placement.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/window/main_window_repaint.h"
#include "ui/main_window.h"
#include "ui/history_page_lifetime.h"
#include "ui/main_window_scene.h"

namespace rararodar {

namespace {

// Callers subtract in 64 bits, where two 32-bit edges cannot overflow, and this rejects a
// difference that no longer fits 32 bits.
std::optional<int32_t> checked(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Half away from zero, clamped into 0..4294967295, at least 1 and at most `available`.
uint32_t client_extent(double logical, double scale, int32_t available) {
  const double scaled = std::round(logical * scale);
  // The bounds are tested before the cast, because converting a double outside the target's range
  // is undefined. A width of 800 at scale 1.25 gives 1000; 0.2 at scale 1 rounds to 0 and ends as
  // 1.
  uint64_t value = scaled <= 0 ? 0 : scaled >= 4294967295.0 ? 4294967295u : static_cast<uint64_t>(scaled);
  value = std::min<uint64_t>(value, static_cast<uint64_t>(available));
  return static_cast<uint32_t>(std::max<uint64_t>(value, 1));
}

bool positive_finite(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

std::optional<Placement> compute_window_placement(const PlacementInput& in) {
  if (!positive_finite(in.scale) || !positive_finite(in.saved_width) || !positive_finite(in.saved_height)) {
    return std::nullopt;
  }
  auto window_width = checked(int64_t{in.window.right} - in.window.left);
  auto window_height = checked(int64_t{in.window.bottom} - in.window.top);
  auto client_width = checked(int64_t{in.client.right} - in.client.left);
  auto client_height = checked(int64_t{in.client.bottom} - in.client.top);
  auto work_width = checked(int64_t{in.work_area.right} - in.work_area.left);
  auto work_height = checked(int64_t{in.work_area.bottom} - in.work_area.top);
  if (!window_width || !window_height || !client_width || !client_height || !work_width || !work_height) {
    return std::nullopt;
  }
  // What the outer frame adds around the client area, never below zero. A window 816 wide with a
  // client of 800 has a frame of 16, which leaves 1904 of a work area of 1920.
  const int32_t frame_width = std::max<int32_t>(0, *window_width - *client_width);
  const int32_t frame_height = std::max<int32_t>(0, *window_height - *client_height);
  const int32_t available_width = *work_width - frame_width;
  const int32_t available_height = *work_height - frame_height;
  if (available_width <= 0 || available_height <= 0) return std::nullopt;

  Placement placement;
  placement.client_width = client_extent(in.saved_width, in.scale, available_width);
  placement.client_height = client_extent(in.saved_height, in.scale, available_height);
  // The client size is at most the available size, so max_x is not left of the work area and max_y
  // not above it; std::clamp needs that order. With the 1920 work area starting at 0, a frame of
  // 16 and a client of 800, max_x is 1104, and a window at 1500 moves there.
  const int64_t max_x = int64_t{in.work_area.right} - frame_width - placement.client_width;
  const int64_t max_y = int64_t{in.work_area.bottom} - frame_height - placement.client_height;
  placement.x = static_cast<int32_t>(std::clamp<int64_t>(in.window.left, in.work_area.left, max_x));
  placement.y = static_cast<int32_t>(std::clamp<int64_t>(in.window.top, in.work_area.top, max_y));
  placement.work_area_width = available_width / in.scale;
  placement.work_area_height = available_height / in.scale;
  return placement;
}

void apply_window_placement(QQuickWindow& window, MainWindow& facade, double saved_width, double saved_height) {
  // A window without a screen is measured against the primary one; with no screen at all nothing
  // happens.
  QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const double scale = window.devicePixelRatio();
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  const QRect work = screen->availableGeometry();
  auto physical = [scale](int logical) { return static_cast<int32_t>(std::lround(logical * scale)); };
  PlacementInput input;
  // The far edges are computed as left + width and top + height, because QRect's right() and
  // bottom() lie one pixel short of that.
  input.window = {physical(frame.left()), physical(frame.top()), physical(frame.left() + frame.width()),
                  physical(frame.top() + frame.height())};
  input.client = {0, 0, physical(client.width()), physical(client.height())};
  input.work_area = {physical(work.left()), physical(work.top()), physical(work.left() + work.width()),
                     physical(work.top() + work.height())};
  input.scale = scale;
  input.saved_width = saved_width;
  input.saved_height = saved_height;
  const auto placement = compute_window_placement(input);
  if (!placement) return;
  facade.set_window_available_width(static_cast<float>(placement->work_area_width));
  facade.set_window_available_height(static_cast<float>(placement->work_area_height));
  // The toolkit takes logical pixels: the client size, and the frame's corner as the position.
  window.resize(static_cast<int>(std::lround(placement->client_width / scale)),
                static_cast<int>(std::lround(placement->client_height / scale)));
  // placement.x and placement.y are the outer corner, hence setFramePosition; setPosition would
  // put the client area there and shift the window by its frame.
  window.setFramePosition(QPoint(static_cast<int>(std::lround(placement->x / scale)),
                                 static_cast<int>(std::lround(placement->y / scale))));
}

bool hide_main_window(QQuickWindow& window) {
  // A show still waiting for the history page's rows is called off too.
  if (HistoryPageLifetime* history_page = HistoryPageLifetime::of(window)) history_page->window_hidden();
  window.hide();
  // Read back from the window, so the answer is its actual state and not just that hide was
  // called.
  return !window.isVisible();
}

bool activate_window(QQuickWindow& window) {
  if (auto* repaint = MainWindowRepaint::of(window)) repaint->note_activation();
  // On X11 the window manager grants the focus a moment later; what is known now is that it is shown, or that
  // it shows once the history page's rows are in.
  return MainWindowSceneLifetime::build_and_show(window, [&window] {
    window.raise();
    window.requestActivate();
    window.update();
  });
}

}  // namespace rararodar
