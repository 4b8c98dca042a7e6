/*
 * Builds and filters the choices for the UI font field. Names are compared by their lower-cased
 * form, which serves as the map key when the list is built and as the searched text when it is
 * filtered, while the original spelling is what gets returned.
 */
#include "settings/font_list.h"

#include "common/text_trim.h"
#include "common/utf.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <map>

namespace rararodar {

namespace {

// Equals the byte limit in the check of "UiFontFamily", so an installed name that passes this
// filter is not too long to save.
constexpr size_t kMaxFontNameBytes = 256;

bool is_usable_font_name(std::string_view name) {
  return is_valid_utf8(name) && !trim_unicode_whitespace(name).empty() && !name.starts_with('@') &&
         name.size() <= kMaxFontNameBytes && !contains_control_character(name);
}

}  // namespace

std::string lower_case_text(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language; Turkish rules would turn
  // "I" into a dotless letter.
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

std::vector<std::string> is_font_installed(const std::vector<std::string>& names, std::string_view current) {
  std::map<std::string, std::string> by_lower_case;
  for (const std::string& name : names) {
    if (is_usable_font_name(name)) by_lower_case.try_emplace(lower_case_text(name), name);
  }
  by_lower_case.insert_or_assign(lower_case_text(current), std::string(current));
  // Comes last, so the default's spelling replaces an installed or current "cascadia mono".
  by_lower_case.insert_or_assign(lower_case_text(kDefaultUiFontFamily), std::string(kDefaultUiFontFamily));
  std::vector<std::string> candidates;
  candidates.reserve(by_lower_case.size());
  for (auto& [lowered, name] : by_lower_case) candidates.push_back(std::move(name));
  return candidates;
}

std::vector<std::string> filter_font_families(const std::vector<std::string>& candidates, std::string_view text) {
  // Text that is not valid UTF-8 is searched for byte by byte, neither trimmed nor lower-cased.
  const std::string needle = is_valid_utf8(text) ? lower_case_text(trim_unicode_whitespace(text)) : std::string(text);
  if (needle.empty()) return candidates;
  std::vector<std::string> matches;
  for (const std::string& candidate : candidates) {
    if (lower_case_text(candidate).find(needle) != std::string::npos) matches.push_back(candidate);
  }
  return matches;
}

}  // namespace rararodar
