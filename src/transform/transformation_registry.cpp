#include "transform/transformation_registry.h"

#include "common/try.h"

#include <algorithm>
#include <mutex>

#include "common/ascii.h"
#include "common/text_trim.h"
#include "common/utf.h"
#include "transform/builtin_preparation.h"
#include "transform/json_text_format.h"
#include "transform/text_encodings.h"

namespace rararodar {
namespace {

using Tag = TransformationKindTag;

constexpr size_t kMaxRuntimeDefinitionIdLength = 128;
constexpr std::string_view kCustomAiPlaceholder = "ai.custom";
constexpr std::string_view kMacroPlaceholder = "macro.clipboard";

FailedPlan rejected(const char* code) { return FailedPlan{TransformationError::rejected(code)}; }

bool is_macro_id(std::string_view id) { return id.starts_with(kMacroIdPrefix); }

std::string html_part(const CfHtml& html) {
  const std::string& document = html.document();
  return document.substr(html.start_html(), html.end_html() - html.start_html());
}

TransformationInput copy_input(const ClipboardData& content, auto kind) {
  using Kind = decltype(kind);
  switch (kind) {
    case Kind::Text: return TextInput{*content.text()};
    case Kind::Html: return HtmlInput{html_part(*content.html())};
    case Kind::FilePaths: return FilePathsInput{content.file_paths()};
    case Kind::Image: break;
  }
  return ImageInput{*content.image()};
}

// Content-fit test of `descriptor_accepts` straight on the clipboard item, without copying it.
bool descriptor_accepts_content(const TransformationDescriptor& descriptor, const ClipboardData& content,
                                uint8_t bit) {
  if ((descriptor.accepted_inputs & bit) == 0) return false;
  switch (bit) {
    case kAcceptsText: return content.text() && !content.text()->empty();
    case kAcceptsHtml: return content.html() && content.html()->end_html() > content.html()->start_html();
    case kAcceptsFilePaths: return descriptor_accepts_paths(descriptor, content.file_paths());
    default: return content.image() && descriptor_accepts_image(descriptor);
  }
}

}  // namespace

bool is_valid_runtime_definition_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxRuntimeDefinitionIdLength) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

TransformationRegistry::TransformationRegistry(BuiltinTransformationMaps maps)
    : descriptors_(std::move(maps.descriptors)), aliases_(std::move(maps.aliases)) {}

void TransformationRegistry::set_custom_ai_definition_ids(CustomAiDefinitionIds ids) {
  std::unique_lock lock(custom_ai_ids_lock_);
  custom_ai_ids_ = std::move(ids);
}

void TransformationRegistry::set_custom_ai_formats(CustomAiFormats formats) {
  std::unique_lock lock(custom_ai_formats_lock_);
  custom_ai_formats_ = std::move(formats);
}

void TransformationRegistry::set_macro_formats(MacroFormats formats) {
  std::unique_lock lock(macro_formats_lock_);
  macro_formats_ = std::move(formats);
}

const TransformationDescriptor* TransformationRegistry::find_descriptor(std::string_view text) const {
  std::string_view id = text;
  if (auto alias = aliases_.find(text); alias != aliases_.end()) id = alias->second;
  auto found = descriptors_.find(id);
  return found == descriptors_.end() ? nullptr : &found->second;
}

std::string TransformationRegistry::canonical_transformation_id(std::string_view text) const {
  auto alias = aliases_.find(text);
  return alias == aliases_.end() ? std::string(text) : alias->second;
}

bool TransformationRegistry::is_custom_ai_definition_id(std::string_view id) const {
  std::shared_lock lock(custom_ai_ids_lock_);
  return custom_ai_ids_.contains(id);
}

std::optional<std::string> TransformationRegistry::custom_ai_format_of(std::string_view id) const {
  std::shared_lock lock(custom_ai_formats_lock_);
  auto found = custom_ai_formats_.find(id);
  if (found == custom_ai_formats_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::set<std::string, std::less<>>> TransformationRegistry::macro_formats_of(
    std::string_view macro_id) const {
  std::shared_lock lock(macro_formats_lock_);
  auto found = macro_formats_.find(macro_id);
  if (found == macro_formats_.end()) return std::nullopt;
  return found->second;
}

bool TransformationRegistry::is_ai_transformation(std::string_view id) const {
  std::string_view lookup = id;
  if (is_macro_id(id)) {
    lookup = kMacroPlaceholder;
  } else if (is_custom_ai_definition_id(id)) {
    lookup = kCustomAiPlaceholder;
  }
  const TransformationDescriptor* descriptor = find_descriptor(lookup);
  if (descriptor == nullptr) return false;
  const Tag tag = descriptor->kind.tag;
  return tag == Tag::AiPrompt || tag == Tag::AiImageGenerate || tag == Tag::CustomAi;
}

TransformationPlan TransformationRegistry::resolve_runtime_definition(std::string_view definition_id,
                                                                      std::string_view placeholder_id,
                                                                      TransformationInput input, bool macro) const {
  if (!is_valid_runtime_definition_id(definition_id)) return rejected("invalid_runtime_definition_id");
  const TransformationDescriptor* placeholder = find_descriptor(placeholder_id);
  if (placeholder == nullptr) return FailedPlan{TransformationError::unknown(std::string(placeholder_id))};
  if (!descriptor_accepts(*placeholder, input)) return rejected("unsupported_input_format");
  if (auto size = check_input_size(input); !size) return FailedPlan{std::move(size.error())};
  if (macro) return PendingMacro{std::string(definition_id), std::move(input)};
  return PendingCustomAi{std::string(definition_id), std::move(input), "transformation-custom"};
}

TransformationPlan TransformationRegistry::resolve_transformation(std::string_view id,
                                                                  const CustomAiDefinitionIds& custom_ids,
                                                                  TransformationInput input) const {
  if (is_macro_id(id)) {
    return resolve_runtime_definition(id.substr(kMacroIdPrefix.size()), kMacroPlaceholder, std::move(input), true);
  }
  if (custom_ids.contains(id)) return resolve_runtime_definition(id, kCustomAiPlaceholder, std::move(input), false);
  const TransformationDescriptor* descriptor = find_descriptor(id);
  if (descriptor == nullptr) return FailedPlan{TransformationError::unknown(std::string(id))};
  return prepare_builtin_transformation(*descriptor, std::move(input));
}

TransformationPlan TransformationRegistry::execute_transformation(std::string_view id,
                                                                  TransformationInput input) const {
  if (!ai_transport_available() && is_ai_transformation(id)) {
    return FailedPlan{{TransformationErrorKind::AiTransportUnavailable, {}}};
  }
  if (is_macro_id(id) && !macros_enabled()) return FailedPlan{TransformationError::unavailable()};
  // Held across the built-in algorithm: replacing the ids waits for running built-ins.
  std::shared_lock lock(custom_ai_ids_lock_);
  return resolve_transformation(id, custom_ai_ids_, std::move(input));
}

TransformationRegistry::InputChoice TransformationRegistry::choose_input(std::string_view id,
                                                                         const ClipboardData& content) const {
  const auto unsupported = [] { return std::unexpected(TransformationError::rejected("unsupported_input_format")); };
  const bool has_text = content.text() && !content.text()->empty();
  const bool has_paths = !content.file_paths().empty();

  if (auto format = custom_ai_format_of(id)) {
    if (*format == "Text" && has_text) return {InputKind::Text};
    if (*format == "Html" && content.html()) return {InputKind::Html};
    if (*format == "Image" && content.image()) return {InputKind::Image};
    if (*format == "FilePaths" && has_paths) return {InputKind::FilePaths};
    return {unsupported()};
  }
  if (is_macro_id(id)) {
    if (auto formats = macro_formats_of(id.substr(kMacroIdPrefix.size()))) {
      if (content.image() && formats->contains("Image")) return {InputKind::Image};
      if (content.html() && formats->contains("Html")) return {InputKind::Html};
      if (has_paths && formats->contains("FilePaths")) return {InputKind::FilePaths};
      if (has_text && formats->contains("Text")) return {InputKind::Text};
      return {unsupported()};
    }
    return {std::unexpected(TransformationError::unavailable())};
  }
  const bool custom = is_custom_ai_definition_id(id);
  const TransformationDescriptor* descriptor = find_descriptor(custom ? kCustomAiPlaceholder : id);
  if (descriptor == nullptr) return {std::unexpected(TransformationError::unavailable())};
  const std::pair<uint8_t, InputKind> order[] = {{kAcceptsImage, InputKind::Image},
                                                 {kAcceptsHtml, InputKind::Html},
                                                 {kAcceptsFilePaths, InputKind::FilePaths},
                                                 {kAcceptsText, InputKind::Text}};
  for (const auto& [bit, kind] : order) {
    if (descriptor_accepts_content(*descriptor, content, bit)) return {kind, !custom};
  }
  return {unsupported(), !custom};
}

TransformationPlan TransformationRegistry::run_transformation_for_clipboard(std::string_view id,
                                                                            const ClipboardData& content) const {
  InputChoice choice = choose_input(id, content);
  if (!choice.kind) return FailedPlan{std::move(choice.kind.error())};
  return execute_transformation(id, copy_input(content, *choice.kind));
}

bool TransformationRegistry::transformation_accepts_input(std::string_view id, const ClipboardData& content) const {
  const InputChoice choice = choose_input(id, content);
  if (!choice.kind) return false;
  if (!choice.built_in) return true;
  const std::string canonical = canonical_transformation_id(id);
  if (canonical == "text.url.open" || canonical == "text.jwt.decode" || canonical == "text.unix.convert" ||
      canonical == "text.color.convert") {
    return !is_failed_plan(run_transformation_for_clipboard(id, content));
  }
  if (canonical == "text.json.format" && *choice.kind == InputKind::Text) return is_json_text(*content.text());
  if (canonical == "text.base64.decode" && *choice.kind == InputKind::Text) {
    return is_canonical_base64(*content.text());
  }
  return true;
}

bool TransformationRegistry::is_transformation_available(std::string_view id, const ClipboardData& content) const {
  if (!transformation_accepts_input(id, content)) return false;
  if (custom_ai_format_of(id)) return ai_transport_available() && is_custom_ai_definition_id(id);
  if (!ai_transport_available() && is_ai_transformation(id)) return false;
  if (is_macro_id(id)) return macros_enabled() && find_descriptor(kMacroPlaceholder) != nullptr;
  const std::string_view lookup = is_custom_ai_definition_id(id) ? kCustomAiPlaceholder : id;
  return find_descriptor(lookup) != nullptr;
}

std::vector<std::pair<std::string, std::string>> TransformationRegistry::search_transformations(
    std::string_view query) const {
  const std::string_view trimmed = is_valid_utf8(query) ? trim_unicode_whitespace(query) : trim_ascii_whitespace(query);
  const std::string needle = ascii_lowercase(trimmed);
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& [id, descriptor] : descriptors_) {
    if (id == kCustomAiPlaceholder || id == kMacroPlaceholder) continue;
    if (ascii_lowercase(id).find(needle) != std::string::npos ||
        ascii_lowercase(descriptor.display_name).find(needle) != std::string::npos) {
      found.emplace_back(id, descriptor.display_name);
    }
  }
  return found;
}

std::expected<std::unique_ptr<TransformationRegistry>, TransformationError> create_transformation_registry(
    int32_t local_offset_seconds) {
  return std::make_unique<TransformationRegistry>(
      RARARODAR_TRY(register_builtin_transformations(local_offset_seconds)));
}

std::unique_ptr<TransformationRegistry> with_ai_transport_flag(std::unique_ptr<TransformationRegistry> registry,
                                                               bool available) {
  registry->set_ai_transport_available(available);
  return registry;
}

}  // namespace rararodar
