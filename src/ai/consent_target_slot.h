#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "transform/ai_service.h"

namespace rararodar {

// The consent target a consent question is showing, with the purpose it was captured for. Confirming
// takes it out again and records consent only if the service still serves exactly that target, so a
// settings change while the question was open records nothing.
class ConsentTargetSlot {
 public:
  void clear_pending_consent();
  // Drops any earlier target and keeps the service's current one for `purpose`.
  [[nodiscard]] AiResult<ConsentTarget> capture_pending_consent(AiService& service, std::string_view purpose);
  // ConsentUnusable (4) when nothing was captured or it was captured for another purpose; the slot is empty
  // afterwards in every case.
  [[nodiscard]] AiResult<void> grant_pending_consent(AiService& service, std::string_view purpose);

 private:
  struct Pending {
    ConsentTarget target;
    std::string purpose;
  };
  std::mutex mutex_;
  std::optional<Pending> pending_;
};

}  // namespace rararodar
