#pragma once

// A data folder written before the program starts: a history.json of many texts, for the benchmarks that
// measure the program at scale.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/support/large_text.h"
#include "resident_program.h"

namespace rararodar::bench {

inline std::string prepared_item_id(int number) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "5b1e0c9a-0000-4000-8000-%012d", number);
  return buffer;
}

inline nlohmann::json prepared_text_item(int number, const std::string& text) {
  char hash[65];
  std::snprintf(hash, sizeof(hash), "%064d", number);
  nlohmann::json original = {{"DataType", 1}, {"FilePathsData", nullptr}, {"Formats", 1}, {"HtmlData", nullptr},
                             {"ImageFilePath", nullptr}, {"TextData", text}};
  return {{"Id", prepared_item_id(number)}, {"Timestamp", "2024-05-01T12:34:56.789"},
          {"TransformationName", "Clipboard"}, {"OriginalDataType", 1}, {"OriginalClipboardData", std::move(original)},
          {"ResultDataType", nullptr}, {"ResultClipboardData", nullptr}, {"IsPinned", false},
          {"ContentHash", hash}, {"ContentHashVersion", 2}};
}

// A home whose history holds `items` texts of `bytes` each (made by `text_of`), newest first, and keeps that many.
inline ResidentProgram::HomePreparation history_of(int items, size_t bytes,
                                                   std::string (*text_of)(int, size_t) = bench::large_text) {
  return [items, bytes, text_of](const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    const fs::path folder = home / "data" / "Rararodar";
    fs::create_directories(folder);
    std::ofstream(folder / "settings.json") << nlohmann::json{{"MaxHistoryItems", items}}.dump();
    nlohmann::json document = nlohmann::json::array();
    for (int i = items - 1; i >= 0; --i) document.push_back(prepared_text_item(i, text_of(i, bytes)));
    std::ofstream(folder / "history.json", std::ios::binary) << document.dump(2);
    fs::permissions(folder / "history.json", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    return std::vector<std::string>{"XDG_RUNTIME_DIR=" + (home / "run").string()};
  };
}

}  // namespace rararodar::bench
