#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rararodar {

struct AiPromptRequest {
  std::string prompt;
  std::string purpose;

  bool operator==(const AiPromptRequest&) const = default;
};

// The prompt and purpose of the five prompt transformations; selectors outside 1 to 4 use selector 0.
AiPromptRequest build_ai_prompt(uint8_t prompt_selector, std::string_view input_text);

inline constexpr std::string_view kImageGeneratePurpose = "transformation-image-generate";
inline constexpr std::string_view kCustomAiPurpose = "transformation-custom";
inline constexpr std::string_view kCustomAiVisionPurpose = "transformation-custom-vision";

}  // namespace rararodar
