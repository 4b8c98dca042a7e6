#pragma once

// The home page's run and pin handlers and the transformation completion: the run starts one worker at
// a time on the current input, the completion shows what came back (a new clipboard item, a status
// text, or the consent or approval question).

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/home_page/clipboard_snapshot.h"
#include "app/home_page/home_page_services.h"
#include "app/home_page/macro_approval_question.h"
#include "app/home_page/run_pages.h"
#include "app/window/late_slots.h"
#include "runtime/lifecycle_gate.h"
#include "clipboard/clipboard_data.h"
#include "services/transformation_worker.h"
#include "common/named_mutex.h"
#include "ui/home_page.h"

namespace rararodar {

// Who, where and what a pending AI consent is for, as the consent question shows it.
struct PendingConsentTarget {
  std::string provider;
  std::string backend;
  std::string model;
  std::string endpoint;
  std::string purpose;
};

// The consent state of the AI service, as the completion needs it.
class ConsentTargetPort {
 public:
  virtual ~ConsentTargetPort() = default;
  // Drops a pending smart-actions consent request, so that the dialog speaks for one run only.
  virtual void clear_pending_consent_request() = 0;
  // Asks the service for the target of `purpose` and keeps it in the consent target slot.
  virtual std::optional<PendingConsentTarget> capture_pending_consent(std::string_view purpose) = 0;
};

using PinnedTransformations = NamedMutex<std::vector<std::string>>;  // "pinned transformations"

// Starts the worker's thread; false when no thread could be started (the work is dropped unrun).
using WorkerThreadStarter = std::function<bool(std::move_only_function<void()>)>;
WorkerThreadStarter detached_thread_starter();

// Everything the handlers and the completions share; made once at start-up.
struct TransformationRunContext {
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ClipboardSnapshot> snapshot;
  std::shared_ptr<PinnedTransformations> pinned;
  // The worker's services; the run fills in the id, text, input, flag and completion post.
  TransformationRequest worker_template;
  std::shared_ptr<ConsentTargetPort> consent;  // absent exactly when no AI service is configured
  // While a consent question is shown, keeps the closure that opens this run's question once it is answered
  // and returns true; a later run never changes what the shown question agrees to. Absent: opens at once.
  std::function<bool(AiConsentDialog, std::move_only_function<void()>)> wait_for_shown_consent_question;
  WorkerThreadStarter start_thread = detached_thread_starter();
  // Hands a closure to the UI thread; false when the event loop cannot take it.
  std::function<bool(std::move_only_function<void()>)> post_to_ui;
  // The pages a run changes once done: the page wiring that owns this context. None: a run changes only the
  // home page's own lines.
  RunPages* pages = nullptr;
  // Absent: the approval dialog is filled directly.
  std::shared_ptr<MacroApprovalQuestion> approval_question;
};

// The page wiring makes the context from parts made before it (app/wiring/run_sources.h), so none can be
// left out; one passed empty is still named at start-up, as a run without the macro runtime or the commands'
// definitions would refuse every macro or command unexplained.
inline LateSlots late_slots(const TransformationRunContext& run) {
  return {{"run.worker_template.macro_runtime", run.worker_template.macro_runtime != nullptr},
          {"run.worker_template.runtime_definitions", run.worker_template.runtime_definitions != nullptr},
          {"run.wait_for_shown_consent_question", bool(run.wait_for_shown_consent_question)},
          {"run.post_to_ui", bool(run.post_to_ui)},
          {"run.pages", run.pages != nullptr},
          {"run.approval_question", run.approval_question != nullptr}};
}

// run_transformation_requested(id, text, use loaded content).
void run_transformation_requested(HomePage page, const HomePageServices& services,
                                  const std::shared_ptr<TransformationRunContext>& context,
                                  const std::string& transformation_id, const std::string& text,
                                  bool use_loaded_content);

// On the UI thread: the completion of one run; nothing once the page is gone.
void complete_transformation(HomePage page, const HomePageServices& services, TransformationRunContext& context,
                             TransformationCompletion completion);

// generate_image_requested(purpose, prompt): the purpose "transformation-image-generate" makes an image
// and puts it on the clipboard; any other purpose asks the AI for a text. Each request has its own worker.
void generate_image_requested(const HomePageServices& services,
                              const std::shared_ptr<TransformationRunContext>& context, const std::string& purpose,
                              const std::string& prompt);

// An answer the model's output limit cut short is kept, and its status line says so.
inline constexpr std::string_view kTransformationCopiedCutText =
    "Transformation completed and copied, but the AI answer was cut off at the model's output limit.";
inline constexpr std::string_view kAiRequestCompletedCutText =
    "AI request completed, but the answer was cut off at the model's output limit.";

// On the UI thread: the answer of one AI request.
void complete_ai_request(const HomePageServices& services, const std::expected<AiAnswerText, NetworkErrorKind>& result);

// The status line for an outcome code.
std::string transformation_outcome_status(std::string_view code, std::string_view subject = {});

// The consent dialog's payload line.
std::string consent_payload_text(const ConsentPayload& payload);

// toggle_transformation_pin_requested(id).
void toggle_transformation_pin_requested(HomePage page, const HomePageServices& services,
                                         TransformationRunContext& context, const std::string& transformation_id);

// Install the handlers above, one callback each, with the window's home page and services: the run and the
// pin on the home page, the image request on the window.
void install_run_transformation_handler(MainWindow& window, const std::shared_ptr<TransformationRunContext>& context);
void install_transformation_pin_handler(MainWindow& window, const std::shared_ptr<TransformationRunContext>& context);
void install_generate_image_handler(MainWindow& window, const std::shared_ptr<TransformationRunContext>& context);

}  // namespace rararodar
