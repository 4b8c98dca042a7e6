#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_value_text.h"
#include "transform/ai_service.h"

namespace rararodar {

inline constexpr size_t kMaxCatalogEntries = 256;

// Judgements of one catalog model.
enum class TextGeneration : uint8_t { Supported = 0, Unsupported = 1, Undetermined = 2 };
enum class ImageInputSupport : uint8_t { No = 0, Yes = 1, Undetermined = 2 };
enum class ModelLifecycle : uint8_t { Active = 0, Deprecated = 1, Retired = 2, Undetermined = 3 };

struct ModelCatalogEntry {
  std::string id;
  TextGeneration text_generation = TextGeneration::Undetermined;
  ImageInputSupport image_input = ImageInputSupport::Undetermined;
  ModelLifecycle lifecycle = ModelLifecycle::Undetermined;

  friend bool operator==(const ModelCatalogEntry&, const ModelCatalogEntry&) = default;
};

// One page of the Anthropic list.
struct ModelCatalogPage {
  std::vector<ModelCatalogEntry> entries;
  bool has_more = false;
  std::optional<std::string> last_id;
};

// What a model drop-down shows: ids and their labels, same length.
struct ModelChoiceList {
  std::vector<std::string> ids;
  std::vector<std::string> labels;
  bool catalog_missing = false;
};

// Page readers: 31 for a body that is not of the provider's shape, 8 for more than 256 models.
[[nodiscard]] std::expected<std::vector<ModelCatalogEntry>, NetworkErrorKind> parse_gemini_model_list(std::string_view body);
[[nodiscard]] std::expected<std::vector<ModelCatalogEntry>, NetworkErrorKind> parse_openai_model_list(std::string_view body);
[[nodiscard]] std::expected<ModelCatalogPage, NetworkErrorKind> parse_anthropic_model_page(std::string_view body);
[[nodiscard]] std::expected<std::vector<ModelCatalogEntry>, NetworkErrorKind> parse_ollama_tags(std::string_view body);

// Every id checked, case-insensitive repeats dropped (the first kept), at most 256 entries.
[[nodiscard]] std::expected<std::vector<ModelCatalogEntry>, NetworkErrorKind> collect_catalog_entries(
    std::vector<ModelCatalogEntry> entries);

// A page token as a query value: unreserved bytes kept, every other as %XX; 31 for an empty, oversized or
// control-holding token.
[[nodiscard]] std::expected<std::string, NetworkErrorKind> encode_page_token(std::string_view token);

// The catalog unchanged when every id is a valid model id for the provider, else 31.
[[nodiscard]] std::expected<std::vector<ModelCatalogEntry>, NetworkErrorKind> check_catalog_model_ids(
    AiProviderKind kind, std::vector<ModelCatalogEntry> catalog);

bool is_retired_model(AiProviderKind kind, std::string_view id);
std::string gemini_availability_label(std::string_view id);

// The drop-down choices: unusable and retired models hidden except the current one, which always stays,
// each with a label warning about what is known of it.
ModelChoiceList model_deprecation_notes(AiProviderKind kind, bool vertex_ai,
                                        const std::optional<std::vector<ModelCatalogEntry>>& catalog,
                                        std::string_view current_id);

}  // namespace rararodar
