#pragma once

// The update page's worker: one update operation at a time on its own thread, its outcome carried back
// to the page as a completion. An installer that started asks for the program's ordered exit.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/window/handler_frame.h"
#include "common/named_mutex.h"
#include "net/update_service.h"
#include "ui/update_page.h"

namespace rararodar {

using SharedUpdateService = NamedMutex<std::unique_ptr<UpdateService>>;  // "update service"

enum class UpdateOperation : uint8_t { Check = 0, Install = 1 };

using UpdateThreadStarter =
    std::function<std::expected<void, std::string>(std::move_only_function<void()> body)>;

// What the update handlers share with their workers; made once at start-up.
struct UpdateOperations {
  std::shared_ptr<SharedUpdateService> service;              // none when it could not be created
  UpdateOutcome creation_status = UpdateOutcome::NotRun;     // Failed when the creation failed
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  UpdateCancelFlag cancel;                                   // none without a service
  // Asks for the ordered exit, as the tray's exit does, once an installer started; from any thread.
  std::function<void()> exit_program;
  UpdateThreadStarter start_thread;                          // defaults to the named worker thread
  std::function<bool(UiCompletion)> post = post_completion;
};

// The page text for an outcome.
std::string_view update_status_text(UpdateOutcome outcome);

// The worker's body: the service's operation under its lock; no service gives the creation status and
// a poisoned lock or a fault gives Failed.
UpdateOutcome run_update_operation(SharedUpdateService* service, UpdateOutcome creation_status,
                                   UpdateOperation operation);

// The page's three properties for an outcome.
void show_update_outcome(UpdatePage& page, UpdateOutcome outcome);

enum class UpdateLaunch { started, already_running, thread_failed };

// Compare-and-set of `running`, then the worker thread; the completion shows the outcome and clears the
// flag. `context`'s token is released when no worker takes it.
UpdateLaunch start_update_worker(const UpdateOperations& operations, UpdateOperation operation,
                                 CompletionContext context, UpdatePage page);

}  // namespace rararodar
