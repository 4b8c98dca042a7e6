#include "app/wiring/ai_wiring.h"

#include "runtime/ui_thread_dispatch.h"

namespace rararodar {

void SlotConsentTargetPort::clear_pending_consent_request() { slot_->clear_pending_consent(); }

std::optional<PendingConsentTarget> SlotConsentTargetPort::capture_pending_consent(std::string_view purpose) {
  auto target = slot_->capture_pending_consent(*service_, purpose);
  if (!target) return std::nullopt;
  const ProviderIdentity& identity = target->identity;
  return PendingConsentTarget{identity.provider_id, identity.backend_name, identity.model_id, identity.endpoint_text,
                              std::string(purpose)};
}

AiWiring start_ai_wiring(const SettingsDocument& document, const AppSettings& settings, const SecretProtector& sealer,
                         const std::filesystem::path& settings_path, AiNetworkAccess network) {
  AiWiring wiring;
  wiring.runtime = start_ai_runtime(document, settings, sealer, settings_path, std::move(network));
  wiring.usable = wiring.runtime.slot && wiring.runtime.slot->current_service() != nullptr;
  if (wiring.usable) {
    wiring.consent = std::make_shared<SlotConsentTargetPort>(wiring.runtime.service, wiring.consent_slot);
  }
  return wiring;
}

std::function<bool()> ai_service_ready(const AiWiring& wiring) {
  return [slot = wiring.runtime.slot] { return slot && slot->current_service() != nullptr; };
}

std::shared_ptr<AiConsentContext> make_ai_consent_context(const AiWiring& wiring, std::shared_ptr<LifecycleGate> gate) {
  auto context = std::make_shared<AiConsentContext>();
  context->gate = std::move(gate);
  context->service = wiring.runtime.service;
  context->service_ready = ai_service_ready(wiring);
  context->slot = wiring.consent_slot;
  context->post_to_ui = [](std::move_only_function<void()> closure) { return post_to_ui_thread(std::move(closure)); };
  return context;
}

}  // namespace rararodar
