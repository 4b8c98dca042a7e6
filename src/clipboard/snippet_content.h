#pragma once

// The content of a snippet as the snippet store holds it, and its conversion back into the stored object.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace rararodar {

struct SnippetContent {
  std::optional<std::string> text;             // TextData
  std::optional<std::string> html;             // HtmlData
  std::optional<std::string> image_file_path;  // ImageFilePath
  std::vector<std::string> file_paths;         // FilePathsData
  std::uint32_t kinds = 0;                     // ClipboardDataKind bits
  nlohmann::json remaining_keys = nlohmann::json::object();  // every other key of the stored object

  friend bool operator==(const SnippetContent&, const SnippetContent&) = default;
};

enum class SnippetContentError : std::uint8_t {
  TextNotAcceptable,
  HtmlTooLong,
  ImagePathNotAcceptable,
  TooManyFilePaths,
  FilePathNotAcceptable,
};

// The stored `Content` object: the remaining keys, then Formats, TextData, HtmlData, ImageFilePath and
// FilePathsData set, and DataType added only when absent. Fails when a text would not be stored safely.
[[nodiscard]] std::expected<nlohmann::json, SnippetContentError> snippet_content_from_clipboard_data(const SnippetContent& content);

}  // namespace rararodar
