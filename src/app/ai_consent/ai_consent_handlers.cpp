#include "app/ai_consent/ai_consent_handlers.h"

#include <optional>
#include <utility>

namespace rararodar {

namespace {

std::string payload_line(std::string_view payload) {
  return "Payload type: UTF-8 text | Size: " + std::to_string(payload.size()) + " bytes";
}

// The next waiting request opens once the dialog's own steps after the answer have run: they read the
// pending values, which the next request would otherwise overwrite.
void open_next_waiting(const std::shared_ptr<AiConsentContext>& context) {
  if (context->waiting.empty() || !context->post_to_ui) return;
  std::move_only_function<void()> next = std::move(context->waiting.front());
  context->waiting.pop_front();
  if (!context->post_to_ui(std::move(next))) context->waiting.clear();
}

bool settings_complete(const AiConsentContext& context) {
  return context.service && (!context.service_ready || context.service_ready());
}

void confirm_smart_actions(MainWindow& window, const std::shared_ptr<AiConsentContext>& context) {
  window.set_smart_actions_running(false);
  const bool saved = context->service && context->commit_smart_actions_consent &&
                     context->commit_smart_actions_consent(window);
  // The Smart Actions switch of the AI settings shows what the grant left.
  AiSettingsPage ai_settings = window.ai_settings_page();
  ai_settings.set_saved_smart_actions_consent(saved);
  ai_settings.set_smart_actions_consent_checked(saved);
  ai_settings.set_saved_smart_actions_enabled(false);
  ai_settings.set_smart_actions_enabled(false);
  window.set_ai_consent_granted(saved);
  window.set_settings_status_text(std::string(saved ? kSmartActionsConsentSavedText : kSmartActionsConsentFailedText));
}

}  // namespace

bool wait_for_shown_question(MainWindow& window, const std::shared_ptr<AiConsentContext>& context,
                             std::move_only_function<void()> open_later) {
  if (!window.get_ai_consent_dialog_visible()) return false;
  context->waiting.push_back(std::move(open_later));
  return true;
}

std::string consent_binding_line(const ProviderIdentity& identity, std::string_view purpose) {
  return "Provider: " + identity.provider_id + " | Backend: " + identity.backend_name + " | Model: " +
         identity.model_id + " | Endpoint: " + identity.endpoint_text + " | Purpose: " + std::string(purpose);
}

void request_ai_consent(MainWindow& window, const std::shared_ptr<AiConsentContext>& context, std::string_view purpose,
                        std::string_view payload) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  if (wait_for_shown_question(window, context, [window, context, purpose = std::string(purpose),
                                                 payload = std::string(payload)]() mutable {
        request_ai_consent(window, context, purpose, payload);
      })) {
    return;
  }
  context->slot->clear_pending_consent();
  window.set_ai_consent_granted(false);
  window.set_ai_consent_purpose(std::string(purpose));
  if (!settings_complete(*context)) {
    window.set_ai_status_text(std::string(kConsentIncompleteSettingsText));
    return;
  }
  auto target = context->slot->capture_pending_consent(*context->service, purpose);
  if (!target) {
    window.set_ai_consent_dialog_visible(false);
    window.set_ai_status_text(std::string(kConsentCaptureFailedText));
    return;
  }
  window.set_ai_consent_binding_summary(consent_binding_line(target->identity, purpose));
  window.set_ai_consent_payload_text(payload_line(payload));
  window.set_ai_consent_dialog_visible(true);
}

void confirm_ai_consent_requested(MainWindow& window, const std::shared_ptr<AiConsentContext>& context, std::string_view purpose) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  if (purpose == kSmartActionsPurpose) {
    confirm_smart_actions(window, context);
  } else {
    // The captured target is used up whatever the outcome: a second confirm records nothing.
    const bool granted = context->service && context->slot->grant_pending_consent(*context->service, purpose).has_value();
    if (!context->service) context->slot->clear_pending_consent();
    window.set_ai_consent_granted(granted);
    window.set_ai_status_text(std::string(granted ? kConsentGrantedText : kConsentNotChangedText));
  }
  open_next_waiting(context);
}

void ai_consent_dismissed(MainWindow& window, const std::shared_ptr<AiConsentContext>& context) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  window.set_ai_consent_dialog_visible(false);
  context->slot->clear_pending_consent();
  window.set_ai_consent_granted(false);
  window.set_ai_status_text(std::string(kConsentDismissedText));
  open_next_waiting(context);
}

void revoke_ai_consent_requested(MainWindow& window, const std::shared_ptr<AiConsentContext>& context, std::string_view purpose,
                                 const std::function<void(MainWindow&)>& switch_smart_actions_off) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context->gate);
  if (!token) return;
  if (purpose == kSmartActionsPurpose) {
    if (switch_smart_actions_off) switch_smart_actions_off(window);
    return;
  }
  context->slot->clear_pending_consent();
  const bool revoked = context->service && context->service->set_consent(purpose, false).has_value();
  if (revoked) window.set_ai_consent_granted(false);
  window.set_ai_status_text(std::string(revoked ? kConsentRevokedText : kConsentNotChangedText));
}

}  // namespace rararodar
