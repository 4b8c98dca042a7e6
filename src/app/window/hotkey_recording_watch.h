#pragma once

// A hotkey field records the next combination, but a combination the program holds as a global hotkey
// never reaches the window: the grab takes it first and the hotkey fires. So the program's own hotkeys are
// let go while a field records and taken back when the recording ends, whichever way it ends: the key is
// stored or refused, another choice or field is picked, or the window hides or loses the focus, which ends
// the recording (no key can reach the field then, and the hotkeys must work again).

#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <vector>

#include "ui/settings_page.h"

namespace rararodar {

class HotkeyRecordingWatch {
 public:
  // `suspend` is called with true when a recording starts and with false when it ends.
  HotkeyRecordingWatch(QWindow* window, SettingsPage page, std::function<void(bool)> suspend);
  ~HotkeyRecordingWatch();
  HotkeyRecordingWatch(const HotkeyRecordingWatch&) = delete;
  HotkeyRecordingWatch& operator=(const HotkeyRecordingWatch&) = delete;

 private:
  void follow();
  void window_left();

  QPointer<QWindow> window_;
  SettingsPage page_;
  std::function<void(bool)> suspend_;
  bool suspended_ = false;
  std::vector<QMetaObject::Connection> connections_;
};

}  // namespace rararodar
