#include "store/snippet_content_reader.h"

#include <cstdint>

namespace rararodar {

namespace {

constexpr uint32_t kTextKind = 1;
constexpr uint32_t kHtmlKind = 2;
constexpr uint32_t kImageKind = 4;
constexpr uint32_t kFilePathsKind = 8;

uint32_t computed_kinds(const SnippetContent& content) {
  uint32_t kinds = 0;
  if (content.text && !content.text->empty()) kinds |= kTextKind;
  if (content.html && !content.html->empty()) kinds |= kHtmlKind;
  if (content.image_file_path && !content.image_file_path->empty()) kinds |= kImageKind;
  if (!content.file_paths.empty()) kinds |= kFilePathsKind;
  return kinds;
}

// A string, or absent for null or a missing key; any other type is refused.
bool read_optional_string(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<SnippetContent> read_snippet_content(const nlohmann::json& content) {
  if (!content.is_object()) return std::nullopt;
  SnippetContent result;
  if (!read_optional_string(content, "TextData", result.text) ||
      !read_optional_string(content, "HtmlData", result.html) ||
      !read_optional_string(content, "ImageFilePath", result.image_file_path)) {
    return std::nullopt;
  }
  if (auto paths = content.find("FilePathsData"); paths != content.end() && !paths->is_null()) {
    if (!paths->is_array()) return std::nullopt;
    for (const auto& path : *paths) {
      if (!path.is_string()) return std::nullopt;
      const auto& text = path.get_ref<const std::string&>();
      if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
      result.file_paths.push_back(text);
    }
  }
  uint32_t formats = 0;
  if (auto it = content.find("Formats"); it != content.end() && it->is_number_integer()) {
    if (it->is_number_unsigned()) {
      const uint64_t value = it->get<uint64_t>();
      if (value <= UINT32_MAX) formats = static_cast<uint32_t>(value);
    } else if (const int64_t value = it->get<int64_t>(); value >= 0 && value <= int64_t{UINT32_MAX}) {
      formats = static_cast<uint32_t>(value);
    }
  }
  result.kinds = computed_kinds(result);
  if (result.kinds == 0) result.kinds = formats;
  for (auto it = content.begin(); it != content.end(); ++it) {
    const std::string& key = it.key();
    if (key == "TextData" || key == "HtmlData" || key == "ImageFilePath" || key == "FilePathsData" ||
        key == "Formats" || key == "DataType") {
      continue;
    }
    result.remaining_keys[key] = it.value();
  }
  return result;
}

}  // namespace rararodar
