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

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether the full lower-case mapping of the text only lowers its ASCII letters: besides ASCII it holds only
// well-formed characters without case, general punctuation (U+2000-U+207F) and the kana, CJK symbols and
// ideographs of U+3000-U+9FFF. Japanese and Chinese text then is searched in place, without ICU.
bool folds_as_ascii(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (i + 3 > text.size() || !is_continuation(bytes[i + 1]) || !is_continuation(bytes[i + 2])) return false;
    const bool punctuation = lead == 0xE2 && bytes[i + 1] <= 0x81;
    if (!punctuation && (lead < 0xE3 || lead > 0xE9)) return false;
    i += 3;
  }
  return true;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  // Most history text lower-cases byte by byte, and the search runs per keystroke.
  if (folds_as_ascii(text)) return ascii_lowercase(text);
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

std::string history_search_needle(std::string_view query) { return unicode_lower(trim_unicode_whitespace(query)); }

// Text that lower-cases byte by byte is compared in place, without building its lower-cased copy.
bool lowered_text_contains(std::string_view text, std::string_view needle) {
  if (!folds_as_ascii(text)) return unicode_lower(text).find(needle) != std::string::npos;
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
  return lowered_text_contains(entry.transformation_name(), needle) ||
         lowered_text_contains(entry.description(), needle);
}

bool history_entry_matches_search(const HistoryEntry& entry, std::string_view query) {
  return history_entry_matches_needle(entry, history_search_needle(query));
}

}  // namespace rararodar
