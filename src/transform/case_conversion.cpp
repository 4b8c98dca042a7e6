#include "transform/case_conversion.h"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>
#include <vector>

namespace rararodar {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};
using CaseMap = std::unique_ptr<UCaseMap, CaseMapCloser>;

// Root-locale case mapping: the same result whatever the user's language.
CaseMap open_root_case_map() {
  UErrorCode status = U_ZERO_ERROR;
  CaseMap map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return nullptr;
  return map;
}

using Utf8Mapper = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Full case mapping of a UTF-8 piece (one character may map to several).
void append_case_mapped(std::string& out, const UCaseMap* map, Utf8Mapper mapper, std::string_view piece) {
  if (piece.empty()) return;
  const size_t start = out.size();
  // Full mappings expand a character at most threefold; the retry covers anything larger.
  out.resize(start + piece.size() * 3 + 4);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = mapper(map, out.data() + start, static_cast<int32_t>(out.size() - start), piece.data(),
                          static_cast<int32_t>(piece.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(start + static_cast<size_t>(length));
    status = U_ZERO_ERROR;
    length = mapper(map, out.data() + start, length, piece.data(), static_cast<int32_t>(piece.size()), &status);
  }
  if (U_FAILURE(status)) {
    out.resize(start);
    out.append(piece);
    return;
  }
  out.resize(start + static_cast<size_t>(length));
}

bool is_numeric_category(UChar32 c) {
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_ascii_alnum(UChar32 c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The lower-case copy of the text with a space at every word boundary.
std::string mark_word_boundaries(std::string_view text, const UCaseMap* map) {
  std::string lowered;
  lowered.reserve(text.size() + text.size() / 4);
  bool previous_was_lowercase = false;
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0x80 && c >= 0) {
      if (!is_ascii_alnum(c)) {
        lowered.push_back(' ');
        previous_was_lowercase = false;
        continue;
      }
      const bool upper = c >= 'A' && c <= 'Z';
      if (upper && previous_was_lowercase) lowered.push_back(' ');
      lowered.push_back(upper ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      previous_was_lowercase = c >= 'a' && c <= 'z';
      continue;
    }
    // Invalid UTF-8 (c < 0) is neither a letter nor a number.
    if (c < 0 || !(u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || is_numeric_category(c))) {
      lowered.push_back(' ');
      previous_was_lowercase = false;
      continue;
    }
    if (previous_was_lowercase && u_hasBinaryProperty(c, UCHAR_UPPERCASE)) lowered.push_back(' ');
    append_case_mapped(lowered, map, ucasemap_utf8ToLower, text.substr(static_cast<size_t>(start), i - start));
    previous_was_lowercase = u_hasBinaryProperty(c, UCHAR_LOWERCASE);
  }
  return lowered;
}

std::vector<std::string_view> split_at_spaces(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    const size_t space = text.find(' ', i);
    const size_t end = space == std::string_view::npos ? text.size() : space;
    if (end > i) words.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

void append_capitalised(std::string& out, std::string_view word, const UCaseMap* map) {
  int32_t first_end = 0;
  UChar32 c;
  U8_NEXT(word.data(), first_end, static_cast<int32_t>(word.size()), c);
  (void)c;
  append_case_mapped(out, map, ucasemap_utf8ToUpper, word.substr(0, static_cast<size_t>(first_end)));
  out.append(word.substr(static_cast<size_t>(first_end)));
}

}  // namespace

std::string split_case_words(std::string_view text, bool capitalise_first, std::string_view separator) {
  const CaseMap map = open_root_case_map();
  const std::string lowered = mark_word_boundaries(text, map.get());
  const auto words = split_at_spaces(lowered);
  std::string out;
  out.reserve(lowered.size());
  for (size_t i = 0; i < words.size(); ++i) {
    if (!separator.empty()) {
      if (i > 0) out.append(separator);
      out.append(words[i]);
    } else if (i == 0 && !capitalise_first) {
      out.append(words[i]);
    } else {
      append_capitalised(out, words[i], map.get());
    }
  }
  return out;
}

std::string to_snake_case(std::string_view text) { return split_case_words(text, false, "_"); }
std::string to_kebab_case(std::string_view text) { return split_case_words(text, false, "-"); }
std::string to_camel_case(std::string_view text) { return split_case_words(text, false, ""); }
std::string to_pascal_case(std::string_view text) { return split_case_words(text, true, ""); }

std::string to_upper_snake_case(std::string_view text) {
  const std::string snake = split_case_words(text, false, "_");
  const CaseMap map = open_root_case_map();
  std::string out;
  append_case_mapped(out, map.get(), ucasemap_utf8ToUpper, snake);
  return out;
}

}  // namespace rararodar
