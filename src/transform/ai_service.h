#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard/clipboard_data.h"

namespace rararodar {

// One-byte failure code of AI requests. The service passes its own codes through; these are the ones the
// transformation layer produces or reads itself.
enum class NetworkErrorKind : uint8_t {
  NotRunnable = 0,         // the definition cannot run on this input
  ConsentRequired = 5,     // no recorded consent for provider, model, endpoint and purpose
  BodyTooLarge = 7,        // request body too large
  Cancelled = 9,           // the request was cancelled before it finished
  MalformedResponse = 31,  // the answer is not what was asked for
};

// The AI requests transformations make. Every call checks the recorded consent for its purpose before
// anything is sent.
class AiService {
 public:
  virtual ~AiService() = default;
  [[nodiscard]] virtual std::expected<std::string, NetworkErrorKind> request_text(std::string_view purpose,
                                                                    std::string_view prompt) = 0;
  [[nodiscard]] virtual std::expected<std::string, NetworkErrorKind> request_vision(std::string_view purpose,
                                                                      std::string_view prompt,
                                                                      const Bgra8Image& image) = 0;
  // PNG bytes of the generated image.
  [[nodiscard]] virtual std::expected<std::vector<std::byte>, NetworkErrorKind> request_image(std::string_view purpose,
                                                                               std::string_view prompt) = 0;
};

}  // namespace rararodar
