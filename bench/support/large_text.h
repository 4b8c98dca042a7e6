#pragma once

#include <cstddef>
#include <string>

namespace rararodar::bench {

// About `bytes` of varied lines (Latin and Japanese words), different for every number: a large captured text.
inline std::string large_text(int number, size_t bytes) {
  static const char* words[] = {"clipboard", "history", "meeting", "notes", "release", "draft", "report",
                                "東京", "資料", "invoice", "address", "the", "quick", "brown", "fox"};
  std::string text = "Item " + std::to_string(number) + ": ";
  for (int i = 0; text.size() < bytes; ++i) {
    text += words[(number * 7 + i * 3) % 15];
    text += i % 12 == 11 ? '\n' : ' ';
  }
  return text;
}

}  // namespace rararodar::bench
