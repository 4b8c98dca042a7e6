#include "transform/unicode_whitespace_scan.h"

#include "common/text_trim.h"

#include <unicode/utf8.h>

namespace rararodar {
namespace {

bool is_space(UChar32 c) { return c >= 0 && is_unicode_whitespace(static_cast<char32_t>(c)); }

}  // namespace

std::string_view trim_leading_unicode_whitespace(std::string_view text) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (!is_space(c)) return text.substr(static_cast<size_t>(start));
  }
  return {};
}

size_t find_unicode_whitespace(std::string_view text, size_t from) {
  auto i = static_cast<int32_t>(from);
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (is_space(c)) return static_cast<size_t>(start);
  }
  return text.size();
}

}  // namespace rararodar
