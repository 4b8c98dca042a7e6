#include "transform/url_checks.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {
namespace {

constexpr size_t kMaxOpenableUrlBytes = 32768;

bool percent_signs_are_escapes(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size()) return false;
    if (!is_hex_digit(text[i + 1]) || !is_hex_digit(text[i + 2])) return false;
  }
  return true;
}

std::string_view authority_after(std::string_view rest) { return rest.substr(0, rest.find_first_of("/?#")); }

}  // namespace

std::expected<std::string, TransformationError> validate_open_url(std::string_view text) {
  if (!is_valid_utf8(text)) return std::unexpected(TransformationError::rejected("invalid_url"));
  const std::string_view url = trim_unicode_whitespace(text);
  if (url.empty() || contains_control_character(url)) return std::unexpected(TransformationError::rejected("invalid_url"));
  const size_t separator = url.find("://");
  if (separator == std::string_view::npos) return std::unexpected(TransformationError::rejected("invalid_url"));
  const std::string_view scheme = url.substr(0, separator);
  if (!equals_ignoring_ascii_case(scheme, "http") && !equals_ignoring_ascii_case(scheme, "https")) {
    return std::unexpected(TransformationError::rejected("invalid_url_scheme"));
  }
  const std::string_view authority = authority_after(url.substr(separator + 3));
  if (authority.empty() || authority.front() == ':') {
    return std::unexpected(TransformationError::rejected("invalid_url"));
  }
  if (!percent_signs_are_escapes(url)) return std::unexpected(TransformationError::rejected("invalid_url_encoding"));
  return std::string(url);
}

bool is_openable_url(std::string_view text) {
  if (text.empty() || text.size() > kMaxOpenableUrlBytes || !is_valid_utf8(text)) return false;
  if (text.find_first_of(std::string_view("\0\n\r\\", 4)) != std::string_view::npos) return false;
  std::string_view rest;
  if (text.starts_with("http://")) {
    rest = text.substr(7);
  } else if (text.starts_with("https://")) {
    rest = text.substr(8);
  } else {
    return false;
  }
  const std::string_view authority = authority_after(rest);
  return !authority.empty() && authority.find('@') == std::string_view::npos && !contains_unicode_whitespace(authority);
}

}  // namespace rararodar
