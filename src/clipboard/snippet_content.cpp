/*
 * Checks a snippet's texts and paths, then builds the JSON object to store. The checks run first
 * and the first failure ends the call, so no partly built object is returned. The unrelated keys
 * carried in the content form the base, and the known fields are written over them.
 */
#include "clipboard/snippet_content.h"

#include "common/utf.h"

namespace rararodar {
namespace {

constexpr std::size_t MAX_UTF16_UNITS = 1'048'575;
constexpr std::size_t MAX_FILE_PATHS = 1'024;

// Tab, line feed and carriage return pass; the other control characters up to U+001F, and U+007F
// to U+009F, do not.
bool is_refused_control(char32_t c) {
  if (c == U'\t' || c == U'\n' || c == U'\r') return false;
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Valid UTF-8 of at most MAX_UTF16_UNITS code units, optionally without control characters.
bool fits(const std::string& text, bool refuse_controls) {
  std::size_t units = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    auto decoded = decode_utf8_at(text, offset);
    if (!decoded) return false;
    if (refuse_controls && is_refused_control(decoded->code_point)) return false;
    // Code points from U+10000 take a surrogate pair in UTF-16: "a" counts 1, U+1F600 counts 2
    // although it is 4 bytes of UTF-8.
    units += decoded->code_point >= 0x10000 ? 2 : 1;
    if (units > MAX_UTF16_UNITS) return false;
    offset += decoded->length;
  }
  return true;
}

bool acceptable_text(const std::string& text) { return fits(text, true); }

nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

std::expected<nlohmann::json, SnippetContentError> snippet_content_from_clipboard_data(
    const SnippetContent& content) {
  if (content.text && !acceptable_text(*content.text)) return std::unexpected(SnippetContentError::TextNotAcceptable);
  // Control characters are let through in HTML. Invalid UTF-8 gives this same error code.
  if (content.html && !fits(*content.html, false)) return std::unexpected(SnippetContentError::HtmlTooLong);
  if (content.image_file_path && (content.image_file_path->empty() || !acceptable_text(*content.image_file_path))) {
    return std::unexpected(SnippetContentError::ImagePathNotAcceptable);
  }
  if (content.file_paths.size() > MAX_FILE_PATHS) return std::unexpected(SnippetContentError::TooManyFilePaths);
  for (const auto& path : content.file_paths) {
    if (path.empty() || !acceptable_text(path)) return std::unexpected(SnippetContentError::FilePathNotAcceptable);
  }

  // The bits follow what is present and not empty: a text with two file paths gives 1 + 8 = 9. An
  // empty text sets no bit but is still stored as an empty string.
  std::uint32_t kinds = 0;
  if (content.text && !content.text->empty()) kinds += 1;
  if (content.html && !content.html->empty()) kinds += 2;
  if (content.image_file_path && !content.image_file_path->empty()) kinds += 4;
  if (!content.file_paths.empty()) kinds += 8;
  // With no content to judge by, the caller's own bits are kept.
  if (kinds == 0) kinds = content.kinds;

  // Starting from the remaining keys lets the assignments below win over a key of the same name.
  nlohmann::json object = content.remaining_keys.is_object() ? content.remaining_keys : nlohmann::json::object();
  object["Formats"] = kinds;
  object["TextData"] = optional_text(content.text);
  object["HtmlData"] = optional_text(content.html);
  object["ImageFilePath"] = optional_text(content.image_file_path);
  object["FilePathsData"] = content.file_paths.empty() ? nlohmann::json(nullptr) : nlohmann::json(content.file_paths);
  if (!object.contains("DataType")) object["DataType"] = kinds;
  return object;
}

}  // namespace rararodar
