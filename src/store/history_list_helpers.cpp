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

namespace {

bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  // Plain ASCII lower-cases byte by byte; most history text is ASCII and the search runs per keystroke.
  if (is_ascii(text)) return ascii_lowercase(text);
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

std::string history_search_needle(std::string_view query) { return unicode_lower(trim_unicode_whitespace(query)); }

// ASCII text is compared in place, without building its lower-cased copy.
bool lowered_text_contains(std::string_view text, std::string_view needle) {
  if (!is_ascii(text)) return unicode_lower(text).find(needle) != std::string::npos;
  if (needle.size() > text.size()) return false;
  for (size_t start = 0; start + needle.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < needle.size() && ascii_lower(text[start + i]) == needle[i]) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

bool history_entry_matches_needle(const HistoryEntry& entry, std::string_view needle) {
  if (needle.empty()) return true;
  return lowered_text_contains(entry.transformation_name, needle) || lowered_text_contains(entry.description, needle);
}

bool history_entry_matches_search(const HistoryEntry& entry, std::string_view query) {
  return history_entry_matches_needle(entry, history_search_needle(query));
}

}  // namespace rararodar
