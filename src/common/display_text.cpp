/*
 * Judges and escapes text for display by walking it one UTF-8 code point at a time. The checker
 * rejects at the first bad byte or code point, while the escaper replaces it and goes on; both use
 * the same test for unsafe code points.
 */
#include "common/display_text.h"

#include "common/utf.h"

#include <cstdio>

namespace rararodar {
namespace {

bool is_unsafe_code_point(char32_t c, bool allow_line_breaks) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return !(allow_line_breaks && (c == 0x09 || c == 0x0A || c == 0x0D));
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

std::string escape_for_display(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char escape[16];
  for (size_t i = 0; i < bytes.size();) {
    auto decoded = decode_utf8_at(bytes, i);
    if (!decoded) {
      // Steps over one byte, not a whole sequence, so valid text right after a broken byte is
      // still read.
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(bytes[i]));
      out += escape;
      ++i;
      continue;
    }
    if (is_unsafe_code_point(decoded->code_point, false)) {
      std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(decoded->code_point));
      out += escape;
    } else {
      out.append(bytes.substr(i, decoded->length));
    }
    i += decoded->length;
  }
  return out;
}

bool is_safe_display_text(std::string_view text, uint64_t max_bytes, bool allow_line_breaks) {
  if (text.empty() || text.size() > max_bytes) return false;
  for (size_t i = 0; i < text.size();) {
    auto decoded = decode_utf8_at(text, i);
    if (!decoded) return false;
    i += decoded->length;
    if (is_unsafe_code_point(decoded->code_point, allow_line_breaks)) return false;
  }
  return true;
}

}  // namespace rararodar
