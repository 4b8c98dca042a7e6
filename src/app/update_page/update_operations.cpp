#include "app/update_page/update_operations.h"

#include <exception>

namespace rararodar {
namespace {

constexpr std::string_view kWorkerName = "rararodar-update-operation";

// Asks for the exit when the install completion ends, whether its window writes ran or not.
struct ExitAfterInstall {
  std::function<void()> exit_program;
  bool installer_started = false;
  ~ExitAfterInstall() {
    if (installer_started && exit_program) exit_program();
  }
};

// Clears the single-run flag when the worker ends before it handed over its completion.
struct RunningGuard {
  std::shared_ptr<std::atomic<bool>> running;
  bool handed_over = false;
  ~RunningGuard() {
    if (!handed_over) running->store(false);
  }
};

}  // namespace

std::string_view update_status_text(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::NotRun: return "Ready to check for an installer update.";
    case UpdateOutcome::UpToDate: return "Rararodar is up to date.";
    case UpdateOutcome::UpdateReady: return "The installer was downloaded and its SHA-256 was verified.";
    case UpdateOutcome::InstallerStarted: return "The installer was started. Rararodar will close for the update.";
    case UpdateOutcome::Disabled: return "Update checking is disabled in this development build.";
    case UpdateOutcome::Cancelled: return "The update download was cancelled.";
    case UpdateOutcome::Failed: break;
  }
  return "The installer update could not be verified or started.";
}

UpdateOutcome run_update_operation(SharedUpdateService* service, UpdateOutcome creation_status,
                                   UpdateOperation operation) {
  if (service == nullptr) return creation_status;
  try {
    auto held = service->try_lock_tolerant();
    if (!held || !**held) return UpdateOutcome::Failed;
    UpdateService& running = ***held;
    return operation == UpdateOperation::Check ? running.check_and_stage_update() : running.apply_staged_update();
  } catch (const std::exception&) {
    return UpdateOutcome::Failed;
  }
}

void show_update_outcome(UpdatePage& page, UpdateOutcome outcome) {
  page.set_update_status_text(update_status_text(outcome));
  page.set_update_check_running(false);
  page.set_update_install_ready(outcome == UpdateOutcome::UpdateReady);
}

UpdateLaunch start_update_worker(const UpdateOperations& operations, UpdateOperation operation,
                                 CompletionContext context, UpdatePage page) {
  bool idle = false;
  if (!operations.running->compare_exchange_strong(idle, true)) {
    if (context.token) context.token->release();
    return UpdateLaunch::already_running;
  }
  auto body = [service = operations.service, status = operations.creation_status, operation,
               running = operations.running, exit_program = operations.exit_program, post = operations.post,
               context = std::move(context), page]() mutable {
    RunningGuard guard{running};
    const UpdateOutcome outcome = run_update_operation(service.get(), status, operation);
    auto exit = std::make_shared<ExitAfterInstall>();
    if (operation == UpdateOperation::Install) {
      exit->exit_program = std::move(exit_program);
      exit->installer_started = outcome == UpdateOutcome::InstallerStarted;
    }
    UiCompletion completion(std::move(context), [page, outcome, exit]() mutable { show_update_outcome(page, outcome); });
    completion.clearing(running);
    guard.handed_over = true;
    post(std::move(completion));  // without an event loop the completion is dropped and still clears the flag
  };
  auto started = operations.start_thread ? operations.start_thread(std::move(body)) : start_worker(kWorkerName, std::move(body));
  if (!started) {
    operations.running->store(false);
    return UpdateLaunch::thread_failed;
  }
  return UpdateLaunch::started;
}

}  // namespace rararodar
