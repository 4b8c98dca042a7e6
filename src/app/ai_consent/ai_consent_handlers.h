#pragma once

// The handlers of the AI consent question. Nothing leaves the machine for a provider before the user
// agreed for the exact provider, model, endpoint and purpose the question showed: the target captured
// when the question opens is the only one a confirm can record, once, and only while the service still
// serves it.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ai/consent_target_slot.h"
#include "ai/provider_ai_service.h"
#include "app/ai_consent/ai_consent_services.h"
#include "app/ai_consent/smart_actions_consent_record.h"
#include "app/window/late_slots.h"
#include "runtime/lifecycle_gate.h"
#include "transform/ai_service.h"
#include "ui/ai_consent_dialog.h"

namespace rararodar {

inline constexpr std::string_view kConsentIncompleteSettingsText =
    "AI consent cannot be requested until AI settings are complete.";
inline constexpr std::string_view kConsentCaptureFailedText =
    "AI consent target could not be captured. Request consent again.";
inline constexpr std::string_view kConsentGrantedText =
    "Consent granted for the current provider, model, endpoint, and purpose.";
inline constexpr std::string_view kConsentNotChangedText =
    "AI consent was not changed. Check the purpose or storage availability.";
inline constexpr std::string_view kConsentRevokedText = "Consent revoked for the current binding.";
inline constexpr std::string_view kConsentDismissedText = "AI consent grant cancelled; no consent was stored.";
inline constexpr std::string_view kSmartActionsConsentSavedText = "保存済み";
inline constexpr std::string_view kSmartActionsConsentFailedText =
    "AI分析への同意を保存できませんでした。送信先を確認して再度同意してください。";

struct AiConsentContext {
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<AiService> service;  // the service every AI user holds; none: the program has no AI
  // Whether the AI settings give a service to ask right now; empty: whenever there is a service. The
  // running program asks its reloadable runtime, so a provider set up after start counts at once.
  std::function<bool()> service_ready;
  std::shared_ptr<ConsentTargetSlot> slot = std::make_shared<ConsentTargetSlot>();
  // Hands a closure to the UI thread's event loop; false when it cannot take it.
  std::function<bool(std::move_only_function<void()>)> post_to_ui;
  // Questions asked while one was shown, each opening its own: each waits for the one before it to be answered.
  std::deque<std::move_only_function<void()>> waiting;
};

// Without its post a question waiting behind the shown one would never open.
inline LateSlots late_slots(const AiConsentContext& consent) {
  return {{"ai_consent.post_to_ui", bool(consent.post_to_ui)}};
}

// "Provider: {provider} | Backend: {backend} | Model: {model} | Endpoint: {endpoint} | Purpose: {purpose}".
std::string consent_binding_line(const ProviderIdentity& identity, std::string_view purpose);

// While a question is shown, keeps `open_later` to run once it is answered and returns true; otherwise
// returns false and the caller opens its question now.
bool wait_for_shown_question(const AiConsentDialog& dialog, const std::shared_ptr<AiConsentContext>& context,
                             std::move_only_function<void()> open_later);

// request_ai_consent(purpose, payload): captures the target and opens the question, or waits behind the
// question that is shown, so that question keeps agreeing to what it showed.
void request_ai_consent(AiConsentDialog dialog, const AiConsentServices& services,
                        const std::shared_ptr<AiConsentContext>& context, std::string_view purpose,
                        std::string_view payload);

// confirm_ai_consent_requested(purpose): records consent for the captured target, the Smart Actions one
// through `smart_actions`; the dialog's visibility is the dialog's own business.
void confirm_ai_consent_requested(AiConsentDialog dialog, const AiConsentServices& services,
                                  const std::shared_ptr<AiConsentContext>& context,
                                  const SmartActionsConsentRecord& smart_actions, std::string_view purpose);

// ai_consent_dismissed(): hides the question and forgets its target; nothing is recorded.
void ai_consent_dismissed(AiConsentDialog dialog, const AiConsentServices& services,
                          const std::shared_ptr<AiConsentContext>& context);

// revoke_ai_consent_requested(purpose): withdraws the recorded consent for the purpose. The Smart Actions
// consent goes with the Smart Actions switch: `switch_smart_actions_off` turns it off (the AI settings'
// handler, which lives above this folder; empty: nothing happens).
void revoke_ai_consent_requested(AiConsentDialog dialog, const AiConsentServices& services,
                                 const std::shared_ptr<AiConsentContext>& context, std::string_view purpose,
                                 const std::function<void()>& switch_smart_actions_off);

}  // namespace rararodar
