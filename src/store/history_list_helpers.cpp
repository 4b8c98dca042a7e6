#include "store/history_list_helpers.h"

#include "common/text_trim.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace rararodar {

std::optional<std::string_view> original_data_image_path(const nlohmann::json& item) {
  if (!item.is_object()) return std::nullopt;
  auto original = item.find("OriginalClipboardData");
  if (original == item.end() || !original->is_object()) return std::nullopt;
  auto path = original->find("ImageFilePath");
  if (path == original->end() || !path->is_string()) return std::nullopt;
  return std::string_view(path->get_ref<const std::string&>());
}

std::string unicode_lower(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

bool history_entry_matches_search(const HistoryEntry& entry, std::string_view query) {
  auto needle = unicode_lower(trim_unicode_whitespace(query));
  if (needle.empty()) return true;
  return unicode_lower(entry.transformation_name).find(needle) != std::string::npos ||
         unicode_lower(entry.description).find(needle) != std::string::npos;
}

std::string history_entry_format_text(const HistoryEntry& entry) { return entry.detail_text; }

}  // namespace rararodar
