#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// About `bytes` of text that deflates about as written prose does (to some 45% at zlib's fastest level, where
// large_text's few repeated words shrink to 2%): words of a large made-up vocabulary, some Japanese words and
// numbers, in sentences. Different for every number. Figures of memory over many texts use it, since the history
// holds long texts deflated.
inline std::string prose_like_text(int number, size_t bytes) {
  static constexpr std::array<std::string_view, 32> kSyllables = {
      "ka", "ri", "mon", "ten", "sa", "lo", "ver", "din", "pa", "ne",  "tor", "mi", "as", "el", "qu",  "bra",
      "sto", "fe", "gu", "zen", "ho", "lu", "ty",  "wa",  "sen", "ro", "di",  "cal", "me", "nu", "por", "vi"};
  static constexpr std::array<std::string_view, 8> kJapanese = {"東京", "資料", "会議", "報告",
                                                                "予定", "確認", "書類", "住所"};
  uint64_t state = static_cast<uint64_t>(number) * 2654435761u + 12345u;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  std::string text = "Item " + std::to_string(number) + ": ";
  while (text.size() < bytes) {
    const uint64_t kind = next();
    if (kind % 16 == 0) {
      text += kJapanese[(kind >> 4) % kJapanese.size()];
    } else if (kind % 16 == 1) {
      text += std::to_string((kind >> 4) % 10'000);
    } else {
      for (uint64_t syllable = 0, count = 1 + (kind >> 4) % 3; syllable < count; ++syllable) {
        text += kSyllables[next() % kSyllables.size()];
      }
    }
    const uint64_t gap = next();
    text += gap % 11 == 0 ? ".\n" : gap % 7 == 0 ? ", " : " ";
  }
  return text;
}

}  // namespace rararodar::bench
