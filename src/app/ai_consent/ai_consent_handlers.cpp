/*
 * Carries the consent question from request to answer. A request captures its target into the
 * shared slot and shows it; a confirm records consent, a dismissal clears the slot, and both then
 * let one waiting request open. Requests, confirms, dismissals and revocations each take a
 * lifecycle token first and do nothing when the gate gives none. The slot and the queue are shared
 * through the context, with no locking here.
 */
#include "app/ai_consent/ai_consent_handlers.h"

#include <optional>
#include <utility>

namespace rararodar {

namespace {

// Tells the size and leaves the text itself out. The size is in UTF-8 bytes, not characters: "保存"
// counts as 6.
std::string payload_line(std::string_view payload) {
  return "Payload type: UTF-8 text | Size: " + std::to_string(payload.size()) + " bytes";
}

// The next waiting request opens once the dialog's own steps after the answer have run: they read the
// pending values, which the next request would otherwise overwrite.
void open_next_waiting(const std::shared_ptr<AiConsentContext>& context) {
  if (context->waiting.empty() || !context->post_to_ui) return;
  // Taken off the queue before it is posted, since the request may queue itself again when it runs
  // and finds a question shown.
  std::move_only_function<void()> next = std::move(context->waiting.front());
  context->waiting.pop_front();
  // The closure has already been moved away, so a refused post loses this request, and those still
  // waiting are dropped with it.
  if (!context->post_to_ui(std::move(next))) context->waiting.clear();
}

bool settings_complete(const AiConsentContext& context) {
  return context.service && (!context.service_ready || context.service_ready());
}

void confirm_smart_actions(AiConsentDialog& dialog, const AiConsentServices& services,
                           const std::shared_ptr<AiConsentContext>& context,
                           const SmartActionsConsentRecord& smart_actions) {
  services.end_smart_actions_run();
  // Without a service `commit` is not called and the result is false. That one result then sets
  // the switches, the dialog's granted mark and the status text, so the three agree.
  const bool saved = context->service && smart_actions.commit();
  // The Smart Actions switch of the AI settings shows what the grant left.
  services.show_smart_actions_consent(saved);
  dialog.set_ai_consent_granted(saved);
  services.show_settings_status(saved ? kSmartActionsConsentSavedText : kSmartActionsConsentFailedText);
}

}  // namespace

bool wait_for_shown_question(const AiConsentDialog& dialog, const std::shared_ptr<AiConsentContext>& context,
                             std::move_only_function<void()> open_later) {
  if (!dialog.get_ai_consent_dialog_visible()) return false;
  // Requests wait in order of arrival; one that meets a shown question again when its turn comes
  // goes to the back.
  context->waiting.push_back(std::move(open_later));
  return true;
}

std::string consent_binding_line(const ProviderIdentity& identity, std::string_view purpose) {
  return "Provider: " + identity.provider_id + " | Backend: " + identity.backend_name + " | Model: " +
         identity.model_id + " | Endpoint: " + identity.endpoint_text + " | Purpose: " + std::string(purpose);
}

void request_ai_consent(AiConsentDialog dialog, const AiConsentServices& services,
                        const std::shared_ptr<AiConsentContext>& context, std::string_view purpose,
                        std::string_view payload) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  // Purpose and payload are copied into strings, because the views may be gone by the time the
  // closure runs. The closure goes through this whole function again, so the gate, the settings
  // and the target are those of the moment the question opens, not of the moment it was asked for.
  if (wait_for_shown_question(
          dialog, context, [dialog, services, context, purpose = std::string(purpose), payload = std::string(payload)] {
            request_ai_consent(dialog, services, context, purpose, payload);
          })) {
    return;
  }
  // Cleared ahead of the early returns below, so a request that fails leaves no earlier target for
  // a confirm to record.
  context->slot->clear_pending_consent();
  dialog.set_ai_consent_granted(false);
  dialog.set_ai_consent_purpose(purpose);
  if (!settings_complete(*context)) {
    services.show_ai_status(kConsentIncompleteSettingsText);
    return;
  }
  auto target = context->slot->capture_pending_consent(*context->service, purpose);
  if (!target) {
    dialog.set_ai_consent_dialog_visible(false);
    services.show_ai_status(kConsentCaptureFailedText);
    return;
  }
  // Built from the captured target rather than from the settings, so the line the user reads
  // describes the very target a confirm grants.
  dialog.set_ai_consent_binding_summary(consent_binding_line(target->identity, purpose));
  dialog.set_ai_consent_payload_text(payload_line(payload));
  // Shown last, once the summary and payload lines belong to this request.
  dialog.set_ai_consent_dialog_visible(true);
}

void confirm_ai_consent_requested(AiConsentDialog dialog, const AiConsentServices& services,
                                  const std::shared_ptr<AiConsentContext>& context,
                                  const SmartActionsConsentRecord& smart_actions, std::string_view purpose) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  if (purpose == kSmartActionsPurpose) {
    confirm_smart_actions(dialog, services, context, smart_actions);
  } else {
    // The captured target is used up whatever the outcome: a second confirm records nothing.
    const bool granted = context->service && context->slot->grant_pending_consent(*context->service, purpose).has_value();
    // Without a service no grant ran to use up the target, so it is cleared here.
    if (!context->service) context->slot->clear_pending_consent();
    dialog.set_ai_consent_granted(granted);
    services.show_ai_status(granted ? kConsentGrantedText : kConsentNotChangedText);
  }
  // Reached after success and failure alike, since the question has been answered either way.
  open_next_waiting(context);
}

void ai_consent_dismissed(AiConsentDialog dialog, const AiConsentServices& services,
                          const std::shared_ptr<AiConsentContext>& context) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  // Hidden before the next request is posted, as that one would otherwise find a question shown
  // and queue itself again.
  dialog.set_ai_consent_dialog_visible(false);
  context->slot->clear_pending_consent();
  dialog.set_ai_consent_granted(false);
  services.show_ai_status(kConsentDismissedText);
  open_next_waiting(context);
}

void revoke_ai_consent_requested(AiConsentDialog dialog, const AiConsentServices& services,
                                 const std::shared_ptr<AiConsentContext>& context, std::string_view purpose,
                                 const std::function<void()>& switch_smart_actions_off) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  if (purpose == kSmartActionsPurpose) {
    if (switch_smart_actions_off) switch_smart_actions_off();
    return;
  }
  // Drops a target still waiting for its answer as well, so a confirm arriving after the
  // revocation has nothing to grant.
  context->slot->clear_pending_consent();
  const bool revoked = context->service && context->service->set_consent(purpose, false).has_value();
  // The granted mark is taken away only when the service accepted the withdrawal; after a failure
  // it keeps its value, as the consent may still stand.
  if (revoked) dialog.set_ai_consent_granted(false);
  services.show_ai_status(revoked ? kConsentRevokedText : kConsentNotChangedText);
}

}  // namespace rararodar
