#pragma once

// The history row the fuzz targets that open a store start from.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace rararodar::fuzz {

// Id "<prefix>-0000-4000-8000-<number, 12 digits>", where `prefix` is 8 hex digits.
inline std::string history_item_id(const char* prefix, int number) {
  char id[40];
  std::snprintf(id, sizeof id, "%s-0000-4000-8000-%012d", prefix, number);
  return id;
}

inline nlohmann::json history_item(const std::string& id, int number, bool pinned) {
  return {{"Id", id},
          {"Timestamp", "2024-05-01T12:34:56.123"},
          {"TransformationName", "クリップボード取得"},
          {"OriginalDataType", 1},
          {"OriginalClipboardData",
           {{"DataType", 1},
            {"Formats", 1},
            {"TextData", "item " + std::to_string(number)},
            {"HtmlData", nullptr},
            {"ImageFilePath", nullptr},
            {"FilePathsData", nlohmann::json::array()},
            {"UnknownFormats", nlohmann::json::array()}}},
          {"ResultDataType", nullptr},
          {"ResultClipboardData", nullptr},
          {"IsPinned", pinned}};
}

}  // namespace rararodar::fuzz
