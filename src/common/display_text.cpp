#include "common/display_text.h"

#include "common/utf.h"

namespace rararodar {

bool is_safe_display_text(std::string_view text, uint64_t max_bytes, bool allow_line_breaks) {
  if (text.empty() || text.size() > max_bytes) return false;
  for (size_t i = 0; i < text.size();) {
    auto decoded = decode_utf8_at(text, i);
    if (!decoded) return false;
    char32_t c = decoded->code_point;
    i += decoded->length;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      if (!(allow_line_breaks && (c == 0x09 || c == 0x0A || c == 0x0D))) return false;
    }
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C) {
      return false;
    }
  }
  return true;
}

}  // namespace rararodar
