/*
 * Applies the header's per-character case rules to whole strings; bytes other than ASCII letters
 * pass through unchanged, so UTF-8 text keeps its other characters.
 */
#include "common/ascii.h"

namespace rararodar {

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

std::string ascii_uppercase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Changing ASCII case does not change a length, so unequal sizes settle it; two empty texts are
  // equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace rararodar
