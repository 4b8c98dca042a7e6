#pragma once

// A script run's AI text generation on the program's AI service: the consent recorded for the purpose says
// whether it may be used, and the request runs on whichever service is installed when it starts.

#include "macro/channel/script_run_services.h"
#include "transform/ai_service.h"

#include <memory>

namespace rararodar {

class RuntimeAiTextService final : public AiTextService {
 public:
  // `service` is the reloadable one, so a settings change reaches runs started later.
  explicit RuntimeAiTextService(std::shared_ptr<AiService> service) : service_(std::move(service)) {}

  [[nodiscard]] std::optional<bool> is_available(std::string_view purpose) override;
  // The run's deadline is on the tick clock; the service counts on its own clock, so the time left is carried.
  [[nodiscard]] std::optional<std::string> generate_text(std::string_view purpose, std::string_view prompt,
                                                         uint64_t deadline_tick_ms,
                                                         const CancelFlagByte& cancel) override;

 private:
  std::shared_ptr<AiService> service_;
};

}  // namespace rararodar
