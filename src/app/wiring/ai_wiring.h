#pragma once

// The AI service as the running program holds it: one reloadable service for every AI user, and the
// consent question's target kept between the dialog and the grant.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "ai/ai_runtime_setup.h"
#include "ai/consent_target_slot.h"
#include "app/ai_consent/ai_consent_handlers.h"
#include "app/home_page/transformation_run_handlers.h"

namespace rararodar {

// The consent target of a run that stopped for consent, read from the service behind the slot.
class SlotConsentTargetPort final : public ConsentTargetPort {
 public:
  SlotConsentTargetPort(std::shared_ptr<AiService> service, std::shared_ptr<ConsentTargetSlot> slot)
      : service_(std::move(service)), slot_(std::move(slot)) {}
  void clear_pending_consent_request() override;
  std::optional<PendingConsentTarget> capture_pending_consent(std::string_view purpose) override;

 private:
  std::shared_ptr<AiService> service_;
  std::shared_ptr<ConsentTargetSlot> slot_;
};

struct AiWiring {
  AiRuntimeHandles runtime;
  std::shared_ptr<ConsentTargetSlot> consent_slot = std::make_shared<ConsentTargetSlot>();
  std::shared_ptr<ConsentTargetPort> consent;  // none when the settings name no usable provider
  bool usable = false;                         // the settings made a service that can be asked
};

AiWiring start_ai_wiring(const SettingsDocument& document, const AppSettings& settings, const SecretProtector& sealer,
                         const std::filesystem::path& settings_path, AiNetworkAccess network = {});

// Whether the runtime holds a service now: what "the AI settings are complete" means to a user of the
// reloadable service, which follows every save of the AI settings.
std::function<bool()> ai_service_ready(const AiWiring& wiring);

// The consent question's handlers on the same service and target slot as the transformation runs, so a
// confirm records exactly the target a stopped run captured. They hold the reloadable service whether or
// not a provider was usable at start, so a provider set up later is asked and recorded at once.
std::shared_ptr<AiConsentContext> make_ai_consent_context(const AiWiring& wiring, std::shared_ptr<LifecycleGate> gate);

}  // namespace rararodar
