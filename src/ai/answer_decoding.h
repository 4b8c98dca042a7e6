#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_value_text.h"
#include "transform/ai_service.h"

namespace rararodar {

inline constexpr size_t kMaxTextAnswerBodyBytes = 4'194'304;
inline constexpr size_t kMaxAnswerTextBytes = 2'097'152;
inline constexpr size_t kMaxImageBase64Chars = 8'388'608;
inline constexpr size_t kMaxGeneratedImageBytes = 4'194'304;

// The answer text of a text, vision or prompt request, marked cut when the provider says it stopped at the
// model's output limit. Kind 8 for an empty or oversized body, 31 for anything not exactly of the
// provider's shape.
[[nodiscard]] std::expected<AiAnswerText, NetworkErrorKind> decode_text_answer(AiProviderKind kind, std::string_view body);

// The PNG bytes of an image generation answer: canonical Base64 of at most 4 MiB that starts with the PNG
// signature (8 when larger, else 31).
[[nodiscard]] std::expected<std::vector<std::byte>, NetworkErrorKind> decode_image_answer(std::string_view body);

// 1 to 2 MiB without a NUL byte, else 31.
[[nodiscard]] std::expected<std::string, NetworkErrorKind> check_answer_text(std::string text);

}  // namespace rararodar
