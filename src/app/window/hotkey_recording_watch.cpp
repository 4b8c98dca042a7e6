/*
 * Turns the page's recording state into suspend_ calls, one per transition. Changes of the
 * recording flag or the capture field run follow(); changes of the window's activity or visibility
 * run window_left(), which may switch the flag off and so lead back to follow(). suspended_ holds
 * the last state reported, which lets the destructor lift a suspension still in force.
 */
#include "app/window/hotkey_recording_watch.h"

#include "ui/hotkey_recording.h"

namespace rararodar {

HotkeyRecordingWatch::HotkeyRecordingWatch(QWindow* window, SettingsPage page, std::function<void(bool)> suspend)
    : window_(window), page_(std::move(page)), suspend_(std::move(suspend)) {
  SettingsPageProperties* properties = page_.properties();
  if (properties == nullptr) return;
  connections_.push_back(QObject::connect(properties, &SettingsPageProperties::hotkey_recording_changed, properties,
                                          [this] { follow(); }));
  connections_.push_back(QObject::connect(properties, &SettingsPageProperties::hotkey_capture_field_changed, properties,
                                          [this] { follow(); }));
  if (window != nullptr) {
    connections_.push_back(QObject::connect(window, &QWindow::activeChanged, window, [this] { window_left(); }));
    connections_.push_back(QObject::connect(window, &QWindow::visibleChanged, window, [this] { window_left(); }));
  }
  // Picks up a recording already under way, for which no change signal would come.
  follow();
}

HotkeyRecordingWatch::~HotkeyRecordingWatch() {
  // The lambdas capture this but are tied to the lifetime of the page's properties and the window,
  // so they must be cut here.
  for (const auto& connection : connections_) QObject::disconnect(connection);
  if (suspended_ && suspend_) suspend_(false);
}

void HotkeyRecordingWatch::follow() {
  if (!page_.alive()) return;
  const bool recording = page_.get_hotkey_recording() && is_hotkey_field(page_.get_hotkey_capture_field());
  if (recording == suspended_) return;
  suspended_ = recording;
  if (suspend_) suspend_(recording);
}

void HotkeyRecordingWatch::window_left() {
  if (!window_ || !page_.alive()) return;
  if (window_->isVisible() && window_->isActive()) return;
  if (page_.get_hotkey_recording()) page_.set_hotkey_recording(false);
}

}  // namespace rararodar
