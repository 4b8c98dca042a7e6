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

// About `bytes` of text that reads as source code (indented lines of declarations, calls and comments), different
// for every number: it deflates further than prose, less than large_text.
inline std::string source_like_text(int number, size_t bytes) {
  static constexpr std::array<std::string_view, 12> kNames = {"count",  "buffer", "index", "result", "limit", "name",
                                                              "offset", "values", "state", "length", "entry", "path"};
  static constexpr std::array<std::string_view, 6> kTypes = {"int", "std::size_t", "auto", "bool", "double",
                                                             "std::string"};
  uint64_t state = static_cast<uint64_t>(number) * 40503u + 977u;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  std::string text = "// Item " + std::to_string(number) + "\n";
  for (int line = 0; text.size() < bytes; ++line) {
    const uint64_t kind = next();
    text.append(2 * (1 + kind % 3), ' ');
    const auto name = kNames[(kind >> 3) % kNames.size()];
    const auto other = kNames[(kind >> 7) % kNames.size()];
    switch ((kind >> 11) % 4) {
      case 0:
        text += std::string(kTypes[(kind >> 13) % kTypes.size()]) + " " + std::string(name) + "_" +
                std::to_string(line) + " = " + std::string(other) + " + " + std::to_string(kind % 1000) + ";\n";
        break;
      case 1: text += "if (" + std::string(name) + " < " + std::string(other) + ") return " + std::string(name) + ";\n"; break;
      case 2: text += std::string(name) + ".push_back(" + std::string(other) + "[" + std::to_string(line) + "]);\n"; break;
      default: text += "// " + std::string(name) + " follows " + std::string(other) + " here\n"; break;
    }
  }
  return text;
}

// About `bytes` of base64 of random bytes, different for every number: text that does not deflate at all.
inline std::string base64_like_text(int number, size_t bytes) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint64_t state = static_cast<uint64_t>(number) * 2862933555777941757u + 3037000493u;
  std::string text = "Item " + std::to_string(number) + ": ";
  while (text.size() < bytes) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    text += kAlphabet[(state >> 40) % 64];
    if (text.size() % 77 == 76) text += '\n';
  }
  return text;
}

// The three kinds of long text the large-history figures are given for.
struct LargeTextKind {
  const char* name;
  std::string (*text)(int number, size_t bytes);
};
inline constexpr LargeTextKind kLargeTextKinds[] = {
    {"prose", prose_like_text}, {"source", source_like_text}, {"base64", base64_like_text}};

}  // namespace rararodar::bench
