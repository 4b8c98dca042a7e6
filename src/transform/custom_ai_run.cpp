#include "transform/custom_ai_run.h"

#include "common/try.h"

#include "transform/ai_prompt_templates.h"
#include "transform/png_codec.h"

namespace rararodar {
namespace {

constexpr std::string_view kInputMarker = "{0}";

std::string input_text_of(const TransformationInput& input) {
  if (const auto* text = std::get_if<TextInput>(&input)) return text->text;
  if (const auto* html = std::get_if<HtmlInput>(&input)) return html->html;
  if (const auto* files = std::get_if<FilePathsInput>(&input)) {
    std::string joined;
    for (const std::string& line : file_path_texts(files->paths)) {
      if (!joined.empty()) joined += '\n';
      joined += line;
    }
    return joined;
  }
  return {};
}

bool format_matches_input(std::string_view format, const TransformationInput& input) {
  return (format == "Text" && std::holds_alternative<TextInput>(input)) ||
         (format == "Html" && std::holds_alternative<HtmlInput>(input)) ||
         (format == "FilePaths" && std::holds_alternative<FilePathsInput>(input)) ||
         (format == "Image" && std::holds_alternative<ImageInput>(input));
}

}  // namespace

std::string custom_ai_purpose(const CustomAiRunDefinition& definition) {
  if (definition.inputFormat == "Image") return std::string(kCustomAiVisionPurpose);
  if (definition.outputFormat == "Image") return std::string(kImageGeneratePurpose);
  return std::string(kCustomAiPurpose);
}

std::expected<std::string, PromptTooLarge> fill_custom_ai_prompt(const CustomAiRunDefinition& definition,
                                                                 const TransformationInput& input) {
  const std::string text = input_text_of(input);
  const std::string_view pattern = definition.promptTemplate;
  std::string prompt;
  if (pattern.find(kInputMarker) != std::string_view::npos) {
    size_t start = 0;
    for (size_t marker = pattern.find(kInputMarker); marker != std::string_view::npos;
         marker = pattern.find(kInputMarker, start)) {
      prompt.append(pattern.substr(start, marker - start));
      prompt += text;
      start = marker + kInputMarker.size();
      if (prompt.size() > kMaxCustomAiPromptBytes) return std::unexpected(PromptTooLarge{});
    }
    prompt.append(pattern.substr(start));
  } else {
    prompt.reserve(pattern.size() + 2 + text.size());
    prompt.append(pattern);
    prompt += "\n\n";
    prompt += text;
  }
  if (prompt.size() > kMaxCustomAiPromptBytes) return std::unexpected(PromptTooLarge{});
  return prompt;
}

std::expected<CustomAiOutput, NetworkErrorKind> run_custom_ai_definition(const CustomAiRunDefinition& definition,
                                                                         AiService& service,
                                                                         const TransformationInput& input,
                                                                         const std::optional<std::string>& item_text,
                                                                         const ClipboardLimits& limits) {
  if (!format_matches_input(definition.inputFormat, input) || !definition.enabled || definition.needsReview) {
    return std::unexpected(NetworkErrorKind::ImageConfigurationMissing);
  }
  const auto* image = std::get_if<ImageInput>(&input);
  const auto prompt = image != nullptr ? fill_custom_ai_prompt(definition, TextInput{item_text.value_or("")})
                                       : fill_custom_ai_prompt(definition, input);
  if (!prompt) return std::unexpected(NetworkErrorKind::RequestBodyInvalid);

  if (definition.outputFormat == "Image" && image == nullptr) {
    const auto png = RARARODAR_TRY(service.generate_image(kImageGeneratePurpose, *prompt));
    auto generated = validate_generated_png(png);
    if (!generated) return std::unexpected(NetworkErrorKind::MalformedAnswer);
    auto data = assemble_clipboard_data(std::nullopt, std::nullopt, std::move(*generated), {}, {}, limits);
    if (!data) return std::unexpected(NetworkErrorKind::MalformedAnswer);
    return CustomAiOutput{std::move(*data)};
  }
  auto answer = RARARODAR_TRY(image != nullptr
                                  ? service.generate_text_with_image(kCustomAiVisionPurpose, *prompt, image->image)
                                  : service.generate_text(kCustomAiPurpose, *prompt));
  auto data = assemble_clipboard_data(std::move(answer.text), std::nullopt, std::nullopt, {}, {}, limits);
  if (!data) return std::unexpected(NetworkErrorKind::MalformedAnswer);
  return CustomAiOutput{std::move(*data), answer.cut};
}

}  // namespace rararodar
