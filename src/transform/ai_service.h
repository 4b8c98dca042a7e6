#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "common/clock.h"
#include "common/network_error_kind.h"

namespace rararodar {

// Who a purpose's content goes to.
struct ProviderIdentity {
  std::string model_id;
  std::string endpoint_text;
  std::string provider_id;   // "gemini", "openai", "anthropic", "ollama"
  std::string backend_name;  // "DeveloperApi", "VertexAi" or "not-applicable"
  bool operator==(const ProviderIdentity&) const = default;
};

// What a consent question showed the user; handed back unchanged to record exactly that consent. The
// generation belongs to whoever swaps services: a target from before a swap is refused after it.
struct ConsentTarget {
  std::string binding;  // 64 lower-case hex digits
  ProviderIdentity identity;
  uint64_t generation = 0;
  bool operator==(const ConsentTarget&) const = default;
};

template <typename T>
using AiResult = std::expected<T, NetworkErrorKind>;

// The text of an answer. A provider that says it stopped at the model's output limit still gives its
// text; `cut` marks it so that whoever shows the outcome can say the text may end early.
struct AiAnswerText {
  std::string text;
  bool cut = false;
  bool operator==(const AiAnswerText&) const = default;
};

// Every use of an AI provider. Each request checks the recorded consent for its purpose before anything
// leaves the machine; a service runs one request at a time. Any thread may call any operation.
class AiService {
 public:
  virtual ~AiService() = default;
  virtual std::string provider_id() = 0;
  virtual ProviderIdentity provider_identity() = 0;
  virtual ProviderIdentity purpose_identity(std::string_view purpose) = 0;
  [[nodiscard]] virtual AiResult<ConsentTarget> consent_target(std::string_view purpose) = 0;
  [[nodiscard]] virtual AiResult<void> grant_consent_if_unchanged(std::string_view purpose,
                                                                  const ConsentTarget& expected, bool granted) = 0;
  [[nodiscard]] virtual AiResult<bool> consent_status(std::string_view purpose) = 0;
  [[nodiscard]] virtual AiResult<void> set_consent(std::string_view purpose, bool granted) = 0;
  [[nodiscard]] virtual AiResult<AiAnswerText> generate_text(std::string_view purpose, std::string_view prompt) = 0;
  [[nodiscard]] virtual AiResult<AiAnswerText> generate_text_with_image(std::string_view purpose,
                                                                        std::string_view prompt,
                                                                        const Bgra8Image& image) = 0;
  // Ends with Cancelled or DeadlineReached by the caller's own controls as well as the service's.
  [[nodiscard]] virtual AiResult<AiAnswerText> generate_text_before_deadline(std::string_view purpose,
                                                                             std::string_view prompt,
                                                                             uint64_t deadline_ms,
                                                                             const CancelCheck& cancel) = 0;
  // PNG bytes of the generated image.
  [[nodiscard]] virtual AiResult<std::vector<std::byte>> generate_image(std::string_view purpose,
                                                                        std::string_view prompt) = 0;
  // True when a running request was told to stop.
  virtual bool cancel_request() = 0;
};

}  // namespace rararodar
