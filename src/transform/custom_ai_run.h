#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard/clipboard_data.h"
#include "transform/ai_service.h"
#include "transform/transformation_plan.h"

namespace rararodar {

// The fields of a user's custom AI definition that running it reads.
struct CustomAiRunDefinition {
  std::string id;
  std::string promptTemplate;  // "{0}" marks where the input goes
  std::string inputFormat;     // "Text", "Html", "Image" or "FilePaths"
  std::string outputFormat;    // "Image" makes the run an image generation
  bool enabled = false;
  bool needsReview = true;
};

inline constexpr size_t kMaxCustomAiPromptBytes = 4194304;

std::string custom_ai_purpose(const CustomAiRunDefinition& definition);

struct PromptTooLarge {};

// The template with every "{0}" replaced by the input text, or the template, two line feeds and the input.
[[nodiscard]] std::expected<std::string, PromptTooLarge> fill_custom_ai_prompt(const CustomAiRunDefinition& definition,
                                                                 const TransformationInput& input);

// The content a run made; `answer_cut` when it holds an answer text the model's output limit cut short.
struct CustomAiOutput {
  ClipboardData data;
  bool answer_cut = false;
};

// Sends the definition's request and turns the answer into clipboard content. Nothing is sent when the
// definition cannot run on the input or the prompt is too large.
[[nodiscard]] std::expected<CustomAiOutput, NetworkErrorKind> run_custom_ai_definition(const CustomAiRunDefinition& definition,
                                                                         AiService& service,
                                                                         const TransformationInput& input,
                                                                         const std::optional<std::string>& item_text,
                                                                         const ClipboardLimits& limits);

}  // namespace rararodar
