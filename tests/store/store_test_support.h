#pragma once

#include "support/temp_folder.h"

#include "clipboard/clipboard_data.h"
#include "store/history_item.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar::test {

// The transformation name and the time the history tests give a captured copy.
inline constexpr std::string_view kCapture = "クリップボード取得";
inline constexpr std::string_view kTime = "2024-05-01T12:00:00.000";

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// JSON values as the store's items, and its items as the JSON values its readers see.
inline std::vector<HistoryItem> held_items(std::vector<nlohmann::json> values) {
  std::vector<HistoryItem> items;
  items.reserve(values.size());
  for (auto& value : values) items.emplace_back(std::move(value));
  return items;
}
inline std::vector<nlohmann::json> item_values(const std::vector<HistoryItem>& items) {
  std::vector<nlohmann::json> values;
  values.reserve(items.size());
  for (const auto& item : items) values.push_back(item.json());
  return values;
}

// The item after `edit` changed its JSON value, as another program would.
template <typename Edit>
void edit_item(HistoryItem& item, Edit edit) {
  nlohmann::json value = item.json();
  edit(value);
  item = HistoryItem(std::move(value));
}

inline ClipboardData text_data(std::string text) {
  return *assemble_clipboard_data(std::move(text), std::nullopt, std::nullopt, {}, {});
}

inline Bgra8Image solid_image(uint32_t width, uint32_t height, uint8_t shade, uint32_t stride = 0) {
  if (stride == 0) stride = width * 4;
  std::vector<std::byte> pixels(size_t{stride} * height, std::byte{0xEE});
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t column = 0; column < width * 4; ++column) {
      pixels[size_t{row} * stride + column] = std::byte(static_cast<uint8_t>(shade + row * 7 + column));
    }
  }
  return *make_bgra8_image(std::move(pixels), width, height, stride, "image/bgra8", 64u << 20);
}

inline ClipboardData image_data(uint32_t width, uint32_t height, uint8_t shade) {
  return *assemble_clipboard_data(std::nullopt, std::nullopt, solid_image(width, height, shade), {}, {});
}

// A history item as the readers expect it, with the given Id and original text.
inline nlohmann::json stored_item(const std::string& id, const std::string& text = "hello", bool pinned = false) {
  return {{"Id", id},
          {"Timestamp", "2024-05-01T12:34:56.123"},
          {"TransformationName", "クリップボード取得"},
          {"OriginalDataType", 1},
          {"OriginalClipboardData",
           {{"DataType", 1},
            {"Formats", 1},
            {"TextData", text},
            {"HtmlData", nullptr},
            {"ImageFilePath", nullptr},
            {"FilePathsData", nlohmann::json::array()},
            {"UnknownFormats", nlohmann::json::array()}}},
          {"ResultDataType", nullptr},
          {"ResultClipboardData", nullptr},
          {"IsPinned", pinned}};
}

// Ids that differ only in their last digits.
inline std::string test_id(int number) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "00000000-0000-4000-8000-%012d", number);
  return buffer;
}

}  // namespace rararodar::test
