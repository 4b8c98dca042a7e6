#include "store/stored_record_summary.h"

#include "store/clipboard_content_description.h"
#include "store/compact_item_text.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace rararodar {
namespace {

const nlohmann::json* member_of_type(const nlohmann::json& record, const char* key, nlohmann::json::value_t type) {
  if (!record.is_object()) return nullptr;
  auto found = record.find(key);
  if (found == record.end() || found->type() != type) return nullptr;
  return &*found;
}

const std::string* string_member(const nlohmann::json& record, const char* key) {
  const auto* value = member_of_type(record, key, nlohmann::json::value_t::string);
  return value ? &value->get_ref<const std::string&>() : nullptr;
}

// TextData or HtmlData, a string or held compact.
const nlohmann::json* text_member(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  auto found = record.find(key);
  return found != record.end() && is_stored_text(*found) ? &*found : nullptr;
}

const nlohmann::json* array_member(const nlohmann::json& record, const char* key) {
  return member_of_type(record, key, nlohmann::json::value_t::array);
}

std::optional<uint64_t> non_negative_integer(const nlohmann::json& element, const char* key) {
  if (!element.is_object()) return std::nullopt;
  auto found = element.find(key);
  if (found == element.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<uint64_t>();
  auto value = found->get<int64_t>();
  if (value < 0) return std::nullopt;
  return static_cast<uint64_t>(value);
}

bool has_image(const nlohmann::json& record) {
  return string_member(record, "ImageFilePath") != nullptr || has_image_unknown_format(record);
}

// "{name} (format {id}, {size} bytes)".
std::string unknown_format_line(const nlohmann::json& element) {
  std::string name = "Unknown";
  if (const auto* stored = string_member(element, "name")) name = *stored;
  uint64_t format_id = non_negative_integer(element, "format_id").value_or(0);
  uint64_t size = 0;
  if (auto estimated = non_negative_integer(element, "estimated_bytes")) {
    size = *estimated;
  } else if (const auto* bytes = string_member(element, "bytes")) {
    size = static_cast<uint64_t>(bytes->size()) * 3 / 4;
  }
  return name + " (format " + std::to_string(format_id) + ", " + std::to_string(size) + " bytes)";
}

}  // namespace

bool has_image_unknown_format(const nlohmann::json& record) {
  const auto* formats = array_member(record, "UnknownFormats");
  if (formats == nullptr) return false;
  for (const auto& element : *formats) {
    if (is_image_unknown_format_element(element, false)) return true;
  }
  return false;
}

bool has_stored_file_paths(const nlohmann::json& record) {
  const auto* paths = array_member(record, "FilePathsData");
  return paths != nullptr && !paths->empty();
}

bool has_restorable_content(const nlohmann::json& record) {
  if (!record.is_object()) return false;
  if (text_member(record, "TextData") || text_member(record, "HtmlData") ||
      string_member(record, "ImageFilePath") || has_stored_file_paths(record)) {
    return true;
  }
  const auto* formats = array_member(record, "UnknownFormats");
  if (formats == nullptr) return false;
  for (const auto& element : *formats) {
    if (!element.is_object()) continue;
    auto bytes = element.find("bytes");
    if (bytes != element.end() && !bytes->is_null()) return true;
  }
  return false;
}

std::string clipboard_kind_label(const nlohmann::json& record) {
  static constexpr std::string_view kUnknown = "不明";
  if (!record.is_object()) return std::string(kUnknown);
  std::string label;
  auto add = [&label](std::string_view part) {
    if (!label.empty()) label += " + ";
    label += part;
  };
  if (text_member(record, "TextData")) add("テキスト");
  if (text_member(record, "HtmlData")) add("HTML");
  if (has_image(record)) add("画像");
  if (has_stored_file_paths(record)) add("ファイル");
  return label.empty() ? std::string(kUnknown) : label;
}

std::string render_clipboard_detail_text(const nlohmann::json& record) {
  if (!record.is_object()) return {};
  std::string detail;
  auto add_section = [&detail](std::string_view heading, std::string_view body) {
    if (!detail.empty()) detail += "\n\n";
    detail += heading;
    detail += '\n';
    detail += body;
  };
  for (auto [key, heading] : {std::pair{"TextData", "--- Text ---"}, std::pair{"HtmlData", "--- HTML ---"}}) {
    const auto* field = text_member(record, key);
    if (auto text = field ? stored_text(*field) : std::nullopt) add_section(heading, *text);
  }
  if (has_image(record)) {
    const auto* path = string_member(record, "ImageFilePath");
    add_section("--- Image ---", path ? "FilePath: " + *path : std::string("Memory Image"));
  }
  if (const auto* paths = array_member(record, "FilePathsData")) {
    std::string files;
    bool any = false;
    for (const auto& path : *paths) {
      if (!path.is_string()) continue;
      if (any) files += '\n';
      files += path.get_ref<const std::string&>();
      any = true;
    }
    if (any) add_section("--- Files ---", files);
  }
  if (detail.empty()) {
    const auto* formats = array_member(record, "UnknownFormats");
    if (formats != nullptr && !formats->empty()) {
      std::string lines;
      for (const auto& element : *formats) {
        if (!lines.empty()) lines += '\n';
        lines += unknown_format_line(element);
      }
      add_section("--- Unknown Formats ---", lines);
    }
  }
  return detail;
}

}  // namespace rararodar
