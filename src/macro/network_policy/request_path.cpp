#include "macro/network_policy/request_path.h"

#include "common/ascii.h"
#include "common/utf.h"

#include <vector>

namespace rararodar {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Escapes decoded where that changes no server's reading, the rest in upper case, every separator a "/".
std::optional<std::string> unescape_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c != '%') {
      out += c == '\\' ? '/' : c;
      continue;
    }
    if (i + 2 >= path.size()) return std::nullopt;
    const int high = hex_digit_value(path[i + 1]);
    const int low = hex_digit_value(path[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto byte = static_cast<unsigned char>(high * 16 + low);
    i += 2;
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    // A server that decodes twice would read another path than one that decodes once.
    if (byte == '%' && i + 2 < path.size() && is_hex_digit(path[i + 1]) && is_hex_digit(path[i + 2])) {
      return std::nullopt;
    }
    if (byte == '/' || byte == '\\') {
      out += '/';
    } else if (is_unreserved(byte)) {
      out += static_cast<char>(byte);
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

// Only called on the output of `unescape_path`, whose escapes are all well formed.
std::string percent_decoded(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%') {
      bytes += static_cast<char>(hex_digit_value(path[i + 1]) * 16 + hex_digit_value(path[i + 2]));
      i += 2;
    } else {
      bytes += path[i];
    }
  }
  return bytes;
}

// Empty segments are merged away before dots are resolved, as the servers that merge slashes do it; a
// server that keeps "//" would otherwise let "/a//../b" climb one segment less than one that merges.
std::optional<std::string> remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  bool trailing_slash = false;
  size_t start = 1;
  for (;;) {
    const size_t end = path.find('/', start);
    const std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
    // Servers that strip ";parameters" from a segment read "..;x" as "..".
    const std::string_view bare = segment.substr(0, segment.find(';'));
    if (bare != segment && (bare == "." || bare == "..")) return std::nullopt;
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
      trailing_slash = true;
    } else if (segment == "." || segment.empty()) {
      trailing_slash = true;
    } else {
      kept.push_back(segment);
      trailing_slash = false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string out = "/";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  if (trailing_slash && !kept.empty()) out += '/';
  return out;
}

}  // namespace

std::optional<std::string> normalise_request_path(std::string_view path_and_query) {
  if (!path_and_query.starts_with('/')) return std::nullopt;
  const size_t question = path_and_query.find('?');
  const std::string_view query = question == std::string_view::npos ? "" : path_and_query.substr(question);
  auto path = unescape_path(path_and_query.substr(0, question));
  if (!path || !is_valid_utf8(percent_decoded(*path))) return std::nullopt;
  auto normal = remove_dot_segments(*path);
  if (!normal) return std::nullopt;
  return *normal + std::string(query);
}

}  // namespace rararodar
