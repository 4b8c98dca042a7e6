/*
 * Shows the quick action window near the pointer without letting it take the focus, and calls the
 * main window callback when that fails. show() fills, places and shows the window, then leaves it
 * to show_step(), run by a zero timer, to check the outcome and start the countdown to hiding. The
 * release callback given to show() is kept until the window is confirmed, the attempt falls back,
 * a later show replaces it or the presenter is destroyed. All of this depends on a running event
 * loop.
 */
#include "ui/quick_action_presenter.h"

#include "common/try.h"
#include "ui/palette_window_loader.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QScreen>
#include <QUrl>
#include <QVariant>

#include "ui/qml_types.h"

namespace rararodar {

namespace {

constexpr ImageSize kThumbnailBox{144, 64};

// Returns small images untouched and a null image for null input, which show() reports as having
// no image.
QImage thumbnail_of(const QImage& image) {
  if (image.isNull()) return {};
  const ImageSize fitted = fit_image_within({image.width(), image.height()}, kThumbnailBox);
  if (fitted == ImageSize{image.width(), image.height()}) return image;
  // The fitted size already keeps the proportions; asking Qt to keep them again could change a
  // side through rounding.
  return image.scaled(fitted.width, fitted.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

std::expected<LoadedQuickActionWindow, QString> load_quick_action_window(QQmlEngine& engine,
                                                                        ColorSchemeProvider& provider) {
  auto window = RARARODAR_TRY(
      load_window_with_palette(engine, provider, QUrl(QStringLiteral("qrc:/ui/window/QuickActionWindow.qml"))));
  // A property that is missing or holds another type converts to a null pointer, which is reported
  // as an error instead of building a facade on it.
  auto* properties = window->property("interface_object").value<QuickActionWindowProperties*>();
  if (properties == nullptr) return std::unexpected(QStringLiteral("the window has no interface object"));
  return LoadedQuickActionWindow{std::move(window), QuickActionWindow(properties)};
}

// Delegates with an empty loader: the window is supplied from outside, is not stored in
// owned_window_, and load_window() can never build a second one.
QuickActionPresenter::QuickActionPresenter(QQuickWindow* window, QuickActionWindow facade,
                                           std::function<void()> show_main_on_home)
    : QuickActionPresenter(QuickActionWindowLoader(), std::move(show_main_on_home)) {
  attach(window, facade);
}

QuickActionPresenter::QuickActionPresenter(QuickActionWindowLoader loader, std::function<void()> show_main_on_home)
    : loader_(std::move(loader)), show_main_on_home_(std::move(show_main_on_home)) {
  show_timer_.setSingleShot(true);
  hide_timer_.setSingleShot(true);
  connect(&show_timer_, &QTimer::timeout, this, &QuickActionPresenter::show_step);
  connect(&hide_timer_, &QTimer::timeout, this, [this] {
    if (window_) window_->hide();
  });
}

// A release still pending is run here, so whatever it holds is let go even when the presenter goes
// away before show_step().
QuickActionPresenter::~QuickActionPresenter() { release_pending(); }

void QuickActionPresenter::attach(QQuickWindow* window, QuickActionWindow facade) {
  window_ = window;
  facade_ = facade;
  facade_.on_dismiss_requested([this] { hide(); });
  facade_.on_open_main_window_requested([this] {
    // The small window is hidden first, so it does not stay on top of the main window that the
    // callback brings up.
    hide();
    if (show_main_on_home_) show_main_on_home_();
  });
}

void QuickActionPresenter::load_window() {
  // One attempt: a window that failed to build once fails the same way again.
  auto loader = std::exchange(loader_, nullptr);
  // Every failure in this method simply leaves window_ unset; show() checks that afterwards and
  // falls back.
  if (!loader) return;
  auto loaded = loader();
  if (!loaded) return;
  owned_window_ = std::move(loaded->window);
  attach(owned_window_.get(), loaded->facade);
}

void QuickActionPresenter::release_pending() {
  // The member is emptied before the call, so the callback runs at most once even if it leads back
  // into this class.
  if (auto release = std::exchange(pending_release_, nullptr)) release();
}

void QuickActionPresenter::hide() {
  hide_timer_.stop();
  if (window_) window_->hide();
}

void QuickActionPresenter::fall_back() {
  if (window_) window_->hide();
  if (show_main_on_home_) show_main_on_home_();
  release_pending();
}

void QuickActionPresenter::show(QuickActionShowContent content, const QuickActionSettingsValues& values,
                                QuickActionRelease release) {
  // A later show replaces one still pending or visible; the earlier one lets go of what it held.
  show_timer_.stop();
  hide_timer_.stop();
  release_pending();
  // Stored before any of the checks below, so that each early exit through fall_back() also
  // releases it.
  pending_release_ = std::move(release);
  if (!window_) load_window();
  if (!window_) return fall_back();

  const QImage thumbnail = thumbnail_of(content.image);
  window_->setProperty("quick_action_kind_text", content.kind_text);
  window_->setProperty("quick_action_preview_text", content.preview_text);
  window_->setProperty("quick_action_has_image", !thumbnail.isNull());
  window_->setProperty("quick_action_preview_image", QVariant::fromValue(thumbnail));

  const QuickActionExtent extent = clamp_quick_action_extent(values.width, values.height, values.duration_ms);
  const QPoint pointer = QCursor::pos();
  // Null when the pointer lies on no known screen; there is then no work area to place the window
  // in.
  QScreen* screen = QGuiApplication::screenAt(pointer);
  if (screen == nullptr) return fall_back();
  const QRect area = screen->availableGeometry();
  const PlacementRect placed = place_quick_action_window(
      pointer.x(), pointer.y(), {area.x(), area.y(), area.width(), area.height()}, extent);
  // Without this flag the window manager may give the window the focus: then it is not shown at all.
  if (!window_->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) return fall_back();
  window_->setScreen(screen);
  window_->setGeometry(placed.x, placed.y, placed.width, placed.height);
  window_->show();
  // Kept for show_step(), because the countdown starts once the window is confirmed and not when
  // it is requested.
  pending_duration_ = extent.duration;
  // A zero timer fires on a later turn of the event loop, which gives the window system's events a
  // chance to arrive before the check.
  show_timer_.start(0);
}

// Accepts the window only if it is still visible, has not become active and still refuses the
// focus. Otherwise the main window callback takes over, and the release is run on both paths.
void QuickActionPresenter::show_step() {
  if (!window_ || !window_->isVisible() || window_->isActive() ||
      !window_->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
    return fall_back();
  }
  ++hide_generation_;
  hide_timer_.start(pending_duration_);
  release_pending();
}

}  // namespace rararodar
