#pragma once

// The shared objects that the main window's handlers capture. Start-up fills what exists; a handler
// takes new references to exactly the members it uses.

#include <QPointer>
#include <QQuickWindow>

#include <memory>

#include "common/named_mutex.h"
#include "runtime/lifecycle_gate.h"
#include "settings/settings_file.h"
#include "store/clipboard_temp_cache.h"

namespace rararodar {

struct HandlerContext {
  QPointer<QQuickWindow> main_window;  // weak: the window owns the handlers
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<NamedMutex<SettingsStore>> settings;  // lock "settings store"
  std::shared_ptr<ClipboardTempCache> temp_cache;
};

}  // namespace rararodar
