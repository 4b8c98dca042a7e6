#pragma once

// What the AI settings handlers read besides their page and the window's services: the lifecycle gate and
// the UI thread, the settings store and the sealer of its protected fields, the AI settings context and
// the main window the setup wizard opens over. The handler table makes them from the handler context.

#include <QPointer>
#include <QQuickWindow>

#include <memory>
#include <thread>

#include "common/named_mutex.h"
#include "platform/secret_sealing.h"
#include "runtime/lifecycle_gate.h"
#include "settings/settings_file.h"

namespace rararodar {

struct AiSettingsContext;

struct AiSettingsParts {
  std::shared_ptr<LifecycleGate> gate;
  std::thread::id ui_thread = std::this_thread::get_id();
  std::shared_ptr<NamedMutex<SettingsStore>> settings;  // none without a file
  std::shared_ptr<const SecretProtector> sealer;        // none: nothing that needs a key is saved
  std::shared_ptr<AiSettingsContext> ai;                // none: the handlers do nothing
  QPointer<QQuickWindow> main_window;                   // weak: the window owns the handlers
};

}  // namespace rararodar
