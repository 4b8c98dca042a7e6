#pragma once

// The update page's check, install and cancel buttons.

#include <QObject>
#include <QPointer>

#include <memory>
#include <thread>

#include "app/update_page/update_operations.h"
#include "runtime/lifecycle_gate.h"
#include "ui/update_page.h"

namespace rararodar {

// What a started operation needs of the running program besides its page: the shutdown gate it enters,
// and the UI thread and window its outcome comes back to.
struct UpdateHandlerFrame {
  std::shared_ptr<LifecycleGate> gate;
  std::thread::id ui_thread;
  QPointer<QObject> window;
};

void check_for_updates_requested(UpdatePage page, const UpdateHandlerFrame& frame, const UpdateOperations& operations);
void install_update_requested(UpdatePage page, const UpdateHandlerFrame& frame, const UpdateOperations& operations);
void cancel_update_download_requested(const UpdateOperations& operations);

}  // namespace rararodar
