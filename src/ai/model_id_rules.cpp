#include "ai/model_id_rules.h"

#include <algorithm>
#include <cstddef>

#include "common/ascii.h"

namespace rararodar {
namespace {

bool is_id_byte(char c) { return is_ascii_alnum(c) || c == '-' || c == '.' || c == '/' || c == ':' || c == '_'; }

bool is_loose_id(std::string_view id, size_t max_bytes) {
  return !id.empty() && id.size() <= max_bytes && id.front() != '/' && id.find("..") == std::string_view::npos &&
         std::ranges::all_of(id, is_id_byte);
}

std::string_view without_latest_tag(std::string_view id) {
  constexpr std::string_view kLatest = ":latest";
  if (id.size() > 6 && id.ends_with(kLatest)) id.remove_suffix(kLatest.size());
  return id;
}

}  // namespace

bool is_configuration_model_id(std::string_view id) { return is_loose_id(id, 128); }

bool is_catalog_model_id(std::string_view id) { return is_loose_id(id, 256); }

bool is_valid_model_id(AiProviderKind kind, std::string_view id) {
  if (id.empty() || id.size() > 128 || id.find("..") != std::string_view::npos) return false;
  auto is_separator = [](char c) { return c == '-' || c == '.' || c == '/' || c == ':' || c == '_'; };
  if (is_separator(id.front()) || is_separator(id.back())) return false;
  auto allowed = [kind](char c) {
    if (is_ascii_alnum(c) || c == '-' || c == '.' || c == '_') return true;
    if (c == ':') return kind != AiProviderKind::Gemini;
    if (c == '/') return kind == AiProviderKind::Ollama;
    return false;
  };
  if (!std::ranges::all_of(id, allowed)) return false;
  return kind != AiProviderKind::Ollama || std::ranges::count(id, '/') <= 1;
}

bool model_ids_equal(AiProviderKind kind, std::string_view a, std::string_view b) {
  if (kind == AiProviderKind::Ollama) {
    a = without_latest_tag(a);
    b = without_latest_tag(b);
  }
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace rararodar
