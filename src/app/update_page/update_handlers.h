#pragma once

// The update page's check, install and cancel buttons.

#include <memory>

#include "app/window/handler_context.h"
#include "app/update_page/update_operations.h"

namespace rararodar {

void check_for_updates_requested(MainWindow window, const HandlerContext& context, const UpdateOperations& operations);
void install_update_requested(MainWindow window, const HandlerContext& context, const UpdateOperations& operations);
void cancel_update_download_requested(const UpdateOperations& operations);

}  // namespace rararodar
