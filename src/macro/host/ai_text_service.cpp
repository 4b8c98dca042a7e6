#include "macro/host/ai_text_service.h"

#include "common/clock.h"

namespace rararodar {

std::optional<bool> RuntimeAiTextService::is_available(std::string_view purpose) {
  if (!service_) return std::nullopt;
  auto granted = service_->consent_status(purpose);
  if (!granted) return std::nullopt;
  return *granted;
}

std::optional<std::string> RuntimeAiTextService::generate_text(std::string_view purpose, std::string_view prompt,
                                                               uint64_t deadline_tick_ms,
                                                               const CancelFlagByte& cancel) {
  if (!service_) return std::nullopt;
  const uint64_t now_tick = tick_count_now_ms();
  if (deadline_tick_ms <= now_tick) return std::nullopt;
  const uint64_t left = deadline_tick_ms - now_tick;
  const uint64_t now = monotonic_now_ms();
  const uint64_t deadline = left > UINT64_MAX - now ? UINT64_MAX : now + left;
  // Consent is checked again by the service itself, against the binding it was granted for.
  // A script takes the text alone, also one the model's output limit cut short.
  auto answer = service_->generate_text_before_deadline(purpose, prompt, deadline, CancelFlag(cancel));
  if (!answer) return std::nullopt;
  return std::move(answer->text);
}

}  // namespace rararodar
