#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ai/provider_configuration.h"
#include "transform/png_codec.h"  // the clipboard image and its PNG encoder

namespace rararodar {

inline constexpr size_t kMaxPromptBytes = 2'097'152;
inline constexpr size_t kMaxImagePromptChars = 32'000;
inline constexpr size_t kMaxVisionPngBytes = 1'572'864;
inline constexpr size_t kMaxRequestBodyBytes = 2'097'152;

// Request bodies as compact JSON with members in ascending byte order of their names. Failures: the
// configuration's own kinds, else 7.
[[nodiscard]] std::expected<std::string, NetworkErrorKind> encode_text_request(const AiProviderConfiguration& configuration,
                                                                 std::string_view prompt);
[[nodiscard]] std::expected<std::string, NetworkErrorKind> encode_vision_request(const AiProviderConfiguration& configuration,
                                                                   std::string_view prompt, const Bgra8Image& image);
// OpenAI only; the model member is the configuration's model id.
[[nodiscard]] std::expected<std::string, NetworkErrorKind> encode_image_generation_request(
    const AiProviderConfiguration& configuration, std::string_view prompt);

// The vision encoder's step after PNG encoding, apart so the PNG size limit can be tested without an image
// of that size: checks the PNG bytes and builds the body around their Base64.
[[nodiscard]] std::expected<std::string, NetworkErrorKind> encode_vision_request_with_png(
    const AiProviderConfiguration& configuration, std::string_view prompt, std::vector<std::byte> png);

// Standard Base64 with padding; the PNG buffer is released.
std::string png_to_base64(std::vector<std::byte> png);

}  // namespace rararodar
