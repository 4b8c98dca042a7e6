/*
 * Runs transformations and image requests on worker threads and brings their results back to the
 * window. A request passes the lifecycle gate, is packed with copies of what the worker needs and
 * is started through the context's thread starter. Its completion is posted to the UI, where it
 * updates the pages, opens a consent or approval question, or writes a status text. A flag in the
 * context admits one transformation at a time. Pin changes are handled here too, and are saved
 * before the shared set changes.
 */
#include "app/home_page/transformation_run_handlers.h"

#include <system_error>
#include <thread>
#include <utility>

#include "app/home_page/macro_failure_status.h"
#include "ui/transformation_list.h"

namespace rararodar {
namespace {

// Gives the worker its own input. Loaded content is copied while the snapshot is locked, so later
// changes to the snapshot do not reach a run under way; typed text is assembled into content that
// has nothing but text. No result means the snapshot could not be locked, was empty, or the text
// could not be assembled.
std::optional<ClipboardData> run_input(ClipboardSnapshot& snapshot, const std::string& text, bool use_loaded_content) {
  if (use_loaded_content) {
    auto held = snapshot.try_lock_tolerant();
    if (!held || !**held) return std::nullopt;
    return ***held;
  }
  auto content = assemble_clipboard_data(text, std::nullopt, std::nullopt, {}, {});
  if (!content) return std::nullopt;
  return std::move(*content);
}

// What a run that stopped for consent keeps for its question, which may open later.
struct ConsentQuestion {
  std::shared_ptr<ConsentTargetPort> consent;
  // Offered the dialog and a closure that opens this question later; true means it took the
  // closure. May be empty, and then a question does not wait.
  std::function<bool(AiConsentDialog, std::move_only_function<void()>)> wait_for_shown;
  std::string purpose;
  ConsentPayload payload;
  std::string transformation_id;
  std::string companion_text;
  bool use_loaded_content = false;
};

// Captures the consent target and fills the dialog for one run. The dialog's pending fields keep
// the transformation, its text and the choice of loaded content, so the run can be identified
// after the answer. A dialog that is gone ends this without a status.
void open_consent_question(const HomePageServices& services, ConsentQuestion question) {
  AiConsentDialog dialog = services.consent_dialog();
  if (!dialog.alive()) return;
  // Capturing now would replace the target the shown question is to record.
  if (question.wait_for_shown && dialog.get_ai_consent_dialog_visible()) {
    auto waits = question.wait_for_shown;
    // The closure gets a copy of the question, because `question` is still needed below when the
    // wait is refused. When the closure runs, the whole check starts again, so it may wait once
    // more behind another question.
    if (waits(dialog, [services, question]() mutable { open_consent_question(services, std::move(question)); })) return;
  }
  // The old request is dropped before the capture, so a failed capture leaves no earlier target
  // pending.
  question.consent->clear_pending_consent_request();
  const std::optional<PendingConsentTarget> target = question.consent->capture_pending_consent(question.purpose);
  if (!target) {
    // With no target there is nothing to consent to, so the dialog is closed and any grant in it
    // withdrawn.
    dialog.set_ai_consent_granted(false);
    dialog.set_ai_consent_dialog_visible(false);
    services.show_status("AI consent target could not be captured. Request consent again.");
    return;
  }
  dialog.set_ai_consent_binding_summary("\nProvider: " + target->provider + " | Backend: " + target->backend +
                                        " | Model: " + target->model + " | Endpoint: " + target->endpoint +
                                        " | Purpose: " + target->purpose);
  dialog.set_ai_consent_payload_text(consent_payload_text(question.payload));
  dialog.set_ai_consent_purpose(question.purpose);
  dialog.set_ai_consent_pending_transformation_id(question.transformation_id);
  dialog.set_ai_consent_pending_argument(question.companion_text);
  dialog.set_ai_consent_pending_paste(question.use_loaded_content);
  // A tick left from an earlier question must not count for this one, so it is cleared before the
  // dialog is shown. Visibility comes last, when all the fields belong to this run.
  dialog.set_ai_consent_granted(false);
  dialog.set_ai_consent_dialog_visible(true);
  services.show_status("AI consent is required for this transformation.");
}

// The question needs the consent port, the purpose and the payload description. If one of them is
// absent it cannot be asked, and the run is reported as a failed AI request.
void show_consent_question(const HomePageServices& services, TransformationRunContext& context,
                           const TransformationCompletion& completion) {
  if (!context.consent || !completion.purpose || !completion.consent_payload) {
    services.show_status("AI request failed.");
    return;
  }
  open_consent_question(services, {context.consent, context.wait_for_shown_consent_question, *completion.purpose,
                                 *completion.consent_payload, completion.transformation_id,
                                 completion.companion_text, completion.use_loaded_content});
}

void show_approval_question(const HomePageServices& services, TransformationRunContext& context,
                            const TransformationCompletion& completion) {
  // Without a definition id there is nothing to approve, and the status line stays as the caller
  // left it.
  if (!completion.macro_definition_id) return;
  // When the context has an approval question object, it takes over the dialog and the status
  // line. Otherwise the dialog is filled here with the same details of the run.
  if (context.approval_question) {
    context.approval_question->ask_before_run(services.approval_dialog(), services, *completion.macro_definition_id,
                                              completion.transformation_id, completion.companion_text,
                                              completion.use_loaded_content);
    return;
  }
  MacroApprovalDialog dialog = services.approval_dialog();
  dialog.set_macro_approval_definition_id(*completion.macro_definition_id);
  dialog.set_macro_approval_pending_transformation_id(completion.transformation_id);
  dialog.set_macro_approval_pending_argument(completion.companion_text);
  dialog.set_macro_approval_pending_paste(completion.use_loaded_content);
  dialog.set_macro_approval_dialog_visible(true);
  services.show_status("このマクロの初回承認が必要です。");
}

// The snapshot is replaced first, and its lock is released at the end of that statement, before
// any page is called. Later actions on loaded content therefore work on the produced item. Without
// `pages` only the snapshot and the status line change.
void show_produced_item(HomePage page, const HomePageServices& services, TransformationRunContext& context,
                        const ClipboardData& produced, bool answer_cut) {
  *context.snapshot->lock() = produced;
  if (context.pages) {
    context.pages->show_content(page, produced);
    {
      // refresh_list expects its caller to hold the pin lock. The inner block releases it before
      // the history is read again.
      auto pinned = context.pinned->lock();
      // The empty search text lists the transformations for the new content without a filter.
      context.pages->refresh_list(page, "", &produced, *pinned);
    }
    context.pages->reload_history(services.history_page());
  }
  services.show_status(answer_cut ? kTransformationCopiedCutText : "Transformation completed and copied.");
}

}  // namespace

// Starts each piece of work on a thread of its own that nobody joins. std::thread throws
// std::system_error when no thread can be created; that becomes false here, so the caller can take
// back what it set up for the run.
WorkerThreadStarter detached_thread_starter() {
  return [](std::move_only_function<void()> work) {
    try {
      std::thread(std::move(work)).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  };
}

// Codes with a fixed text are compared first, then the macro table is asked. A code known to
// neither gets the clipboard message, so a new kind of failure needs its own line here or a row in
// that table.
std::string transformation_outcome_status(std::string_view code, std::string_view subject) {
  if (code == TRANSFORM_REJECTED) return "Transformation was not run because the ID or input is invalid.";
  if (code == AI_CONSENT_REQUIRED) return "AI consent is required for this transformation.";
  if (code == AI_REQUEST_FAILED) return "AI request failed.";
  if (code == MACRO_APPROVAL_REQUIRED) return "このマクロの初回承認が必要です。";
  // This must stay ahead of the table lookup, which has no row for the code; without it the user
  // would read about the clipboard.
  if (code == MACRO_ADVANCED_DISABLED) return "上級者モードを有効にしてからマクロを実行してください。";
  if (code == HISTORY_AFTER_CLIPBOARD_COMMIT) return "Transformation was copied, but its history record could not be saved.";
  // A macro run that failed says why it ended: the copy was never the problem.
  if (auto macro = macro_failure_status(code, subject)) return std::move(*macro);
  return "Transformation could not be copied to the clipboard.";
}

std::string consent_payload_text(const ConsentPayload& payload) {
  return std::string("Payload type: ") + (payload.image ? "image" : "UTF-8 text") + " | Size: " +
         std::to_string(payload.bytes) + " bytes";
}

// Starts a run and returns at once; the result arrives later through complete_transformation.
// Nothing is shown when the gate refuses entry, since the program is then no longer taking work.
void run_transformation_requested(HomePage page, const HomePageServices& services,
                                  const std::shared_ptr<TransformationRunContext>& context,
                                  const std::string& transformation_id, const std::string& text,
                                  bool use_loaded_content) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  bool idle = false;
  // Testing and claiming the flag is one atomic step, so two requests cannot both start. On
  // failure the call writes the current value into `idle`, which is why that is a local used once.
  if (!context->running->compare_exchange_strong(idle, true)) {
    services.show_status("Another transformation is already running.");
    return;
  }
  services.show_status("Transformation is running.");

  TransformationRequest request = context->worker_template;
  request.transformation_id = transformation_id;
  request.companion_text = text;
  // A missing input does not stop the request here; it goes to the worker as an empty optional.
  request.input = run_input(*context->snapshot, text, use_loaded_content);
  request.use_loaded_content = use_loaded_content;
  // The worker shares the flag itself, not a copy of its value.
  request.running = context->running;
  // The token lives until the completion has run on the UI thread or was dropped with its closure.
  auto held_token = std::make_shared<LifecycleToken>(std::move(*token));
  // The completion must not keep the context alive, so it holds a weak pointer and is dropped if
  // the context is gone by the time it runs.
  std::weak_ptr<TransformationRunContext> weak_context = context;
  // Called with the finished result, it moves that result into a closure for the UI. False tells
  // the worker that the completion was not accepted, either because there is no way to post or
  // because the post itself was refused. The posting function is copied now, so calling it does
  // not need the context.
  request.post_completion = [page, services, weak_context, held_token,
                             post = context->post_to_ui](TransformationCompletion&& completion) mutable {
    if (!post) return false;
    return post([page, services, weak_context, held_token, completion = std::move(completion)]() mutable {
      const auto context = weak_context.lock();
      if (context && page.alive()) complete_transformation(page, services, *context, std::move(completion));
    });
  };
  if (!context->start_thread([request = std::move(request)]() mutable { run_transformation_worker(std::move(request)); })) {
    // No worker exists to finish this run, so the flag is given back here; otherwise every later
    // request would be told that one is still running.
    context->running->store(false);
    services.show_status("Transformation could not be started.");
  }
}

// Asks the AI service for an image by a purpose and a prompt. It does not look at the running
// flag, so it can go on beside a transformation. The service is checked before anything is
// cleared, so a refusal leaves the last result on show.
void generate_image_requested(const HomePageServices& services,
                              const std::shared_ptr<TransformationRunContext>& context, const std::string& purpose,
                              const std::string& prompt) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  if (!context->worker_template.ai_service) {
    services.show_ai_status("AI execution is unavailable for the current settings.");
    return;
  }
  services.show_ai_result("");
  services.show_ai_status("AI request running.");
  // The last member, the completion callback, starts empty and is set below, once the token can be
  // shared with it.
  ImageGenerationRequest request{purpose, prompt, context->worker_template.ai_service,
                                 context->worker_template.history_service, {}};
  // Both the callback and the closure it posts hold this token, so it is released only after the
  // last of them is gone.
  auto held_token = std::make_shared<LifecycleToken>(std::move(*token));
  request.post_completion = [services, held_token, post = context->post_to_ui](
                                std::expected<AiAnswerText, NetworkErrorKind>&& result) mutable {
    if (!post) return false;
    // Once the window is gone every line the answer would reach takes nothing.
    return post([services, held_token, result = std::move(result)] { complete_ai_request(services, result); });
  };
  // Only the status has to be put right here, since no flag was taken.
  if (!context->start_thread([request = std::move(request)]() mutable { run_image_generation_worker(std::move(request)); })) {
    services.show_ai_status("AI request failed.");
  }
}

// Writes the answer before the status, so the line never reports completion over an empty result.
// An answer that was cut short is shown all the same, with a status of its own.
void complete_ai_request(const HomePageServices& services, const std::expected<AiAnswerText, NetworkErrorKind>& result) {
  if (result) {
    services.show_ai_result(result->text);
    services.show_ai_status(result->cut ? kAiRequestCompletedCutText : "AI request completed.");
    return;
  }
  switch (result.error()) {
    case NetworkErrorKind::ConsentNotGranted: {
      // Withdraws the grant shown in the dialog but does not open it; the user is only told
      // through the status line.
      AiConsentDialog dialog = services.consent_dialog();
      dialog.set_ai_consent_granted(false);
      services.show_ai_status("AI consent is required for the current binding.");
      return;
    }
    case NetworkErrorKind::Cancelled:
      services.show_ai_status("AI request cancelled.");
      return;
    default:
      services.show_ai_status("AI request failed.");
      return;
  }
}

// Takes a finished run on the UI thread and picks what follows: show the item, ask a question or
// report the failure. `completion` is held by value, so the reference to its error code stays
// valid to the end.
void complete_transformation(HomePage page, const HomePageServices& services, TransformationRunContext& context,
                             TransformationCompletion completion) {
  if (!page.alive()) return;
  if (completion.outcome) {
    show_produced_item(page, services, context, *completion.outcome, completion.answer_cut);
    return;
  }
  const std::string& code = completion.outcome.error();
  if (code == AI_CONSENT_REQUIRED) {
    show_consent_question(services, context, completion);
    return;
  }
  if (code == MACRO_APPROVAL_REQUIRED) {
    // Written before the question, so whatever the question puts on the status line is what
    // remains.
    services.show_status(transformation_outcome_status(code));
    show_approval_question(services, context, completion);
    return;
  }
  // The approval the launch needed is gone or no longer fits: the question comes again, under a status
  // that says why.
  if (code == MACRO_APPROVAL_FILE_DAMAGED || code == MACRO_PROGRAM_CHANGED) {
    // Here the order is the reverse of the case above: opening the question may write the general
    // approval text, and the status after it replaces that with the reason, naming the file or
    // program in the subject.
    show_approval_question(services, context, completion);
    services.show_status(transformation_outcome_status(code, completion.failure_subject));
    return;
  }
  services.show_status(transformation_outcome_status(code, completion.failure_subject));
}

// Turns the pin of one transformation. The new set is worked out on a copy and becomes the shared
// one only after it was saved, so a failed save leaves the shared pins and the list as they were.
void toggle_transformation_pin_requested(HomePage page, const HomePageServices& services,
                                         TransformationRunContext& context, const std::string& transformation_id) {
  std::vector<std::string> toggled;
  {
    auto pinned = context.pinned->lock();
    toggled = toggled_pinned_ids(*pinned, transformation_id);
  }
  // Saving runs without the pin lock, which the block above has already released.
  if (!context.pages || !context.pages->save_pins(toggled)) {
    services.show_status("Transformation pin was not saved.");
    return;
  }
  *context.pinned->lock() = toggled;
  // The list is rebuilt for what the page holds now; a null input tells refresh_list that there is
  // none.
  const std::optional<ClipboardData> input = current_transform_page_input(page, *context.snapshot);
  {
    auto pinned = context.pinned->lock();
    // The window's search text is passed along, so turning a pin keeps the filter the user typed.
    context.pages->refresh_list(page, services.search_text(), input ? &*input : nullptr, *pinned);
  }
  services.show_status("Transformation pin saved.");
}

// The callback shares ownership of the context, so the context lives at least as long as the
// callback. The same holds for the two handlers below.
void install_run_transformation_handler(MainWindow& window, const std::shared_ptr<TransformationRunContext>& context) {
  window.home_page().on_run_transformation_requested(
      [page = window.home_page(), services = HomePageServices(window), context](
          const std::string& id, const std::string& text, bool use_loaded_content) {
        run_transformation_requested(page, services, context, id, text, use_loaded_content);
      });
}

void install_transformation_pin_handler(MainWindow& window, const std::shared_ptr<TransformationRunContext>& context) {
  window.home_page().on_toggle_transformation_pin_requested(
      [page = window.home_page(), services = HomePageServices(window), context](const std::string& id) {
        // The context is passed as a plain reference because the whole change is done before this
        // call returns, unlike a run, whose completion comes later.
        toggle_transformation_pin_requested(page, services, *context, id);
      });
}

void install_generate_image_handler(MainWindow& window, const std::shared_ptr<TransformationRunContext>& context) {
  // This callback sits on the window and not on the home page, so it needs no page handle.
  window.on_generate_image_requested(
      [services = HomePageServices(window), context](const std::string& purpose, const std::string& prompt) {
        generate_image_requested(services, context, purpose, prompt);
      });
}

}  // namespace rararodar
