#include "store/history_list_helpers.h"

#include "common/ascii.h"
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
  // Plain ASCII lower-cases byte by byte; most history text is ASCII and the search runs per keystroke.
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return ascii_lowercase(text);
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

std::string history_search_needle(std::string_view query) { return unicode_lower(trim_unicode_whitespace(query)); }

bool history_entry_matches_needle(const HistoryEntry& entry, std::string_view needle) {
  if (needle.empty()) return true;
  return unicode_lower(entry.transformation_name).find(needle) != std::string::npos ||
         unicode_lower(entry.description).find(needle) != std::string::npos;
}

bool history_entry_matches_search(const HistoryEntry& entry, std::string_view query) {
  return history_entry_matches_needle(entry, history_search_needle(query));
}

std::string history_entry_format_text(const HistoryEntry& entry) { return entry.detail_text; }

}  // namespace rararodar
