/*
 * Derives file names, extensions and a quoted form from path texts, working on the string alone
 * without touching the file system. Name and extension both start from the text after the last
 * separator, and paths that are not valid UTF-8 give an error or no value.
 */
#include "transform/path_transformations.h"

#include "common/utf.h"

namespace rararodar {
namespace {

std::string_view after_last_separator(std::string_view path) {
  // "a/b\c" gives "c"; a path ending in a separator gives an empty name, which `file_name_of_path`
  // rejects.
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Inside double quotes a POSIX shell still expands $ and `, and \ escapes the closing quote.
bool needs_single_quotes(std::string_view path) { return path.find_first_of("\"$`\\") != std::string_view::npos; }

std::string single_quoted(std::string_view path) {
  std::string quoted = "'";
  for (char c : path) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
      // written and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace

std::expected<std::string, TransformationError> file_name_of_path(std::string_view path) {
  if (!is_valid_utf8(path)) return std::unexpected(TransformationError::rejected("invalid_path_encoding"));
  const std::string_view name = after_last_separator(path);
  if (name.empty()) return std::unexpected(TransformationError::rejected("empty_file_name"));
  return std::string(name);
}

std::optional<std::string> extension_of_path(std::string_view path) {
  if (!is_valid_utf8(path)) return std::nullopt;
  const std::string_view name = after_last_separator(path);
  const size_t dot = name.rfind('.');
  // "a.tar.gz" gives ".gz", "name." gives nothing, and ".profile" counts as an extension in full.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
  return std::string(name.substr(dot));
}

std::expected<std::string, TransformationError> first_path_extension(std::span<const std::string> paths) {
  for (const std::string& path : paths) {
    // Paths without an extension or with invalid UTF-8 are skipped, not reported.
    if (auto extension = extension_of_path(path)) return *extension;
  }
  return std::unexpected(TransformationError::rejected("path_has_no_extension"));
}

std::expected<std::string, TransformationError> quote_path(std::string_view path) {
  if (!is_valid_utf8(path)) return std::unexpected(TransformationError::rejected("invalid_path_encoding"));
  if (path.empty()) return std::unexpected(TransformationError::rejected("empty_file_path"));
  if (needs_single_quotes(path)) return single_quoted(path);
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted += '"';
  quoted += path;
  quoted += '"';
  return quoted;
}

}  // namespace rararodar
