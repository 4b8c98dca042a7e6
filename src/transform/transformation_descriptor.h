#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "clipboard/clipboard_data.h"
#include "transform/text_result.h"

namespace rararodar {

enum class TransformationKindTag : uint8_t {
  TextFunction = 0,
  UnixTimestamp = 1,
  PathName = 2,
  PathExtension = 3,
  PathQuote = 4,
  ExtractLinks = 5,
  HtmlToText = 6,
  HtmlToMarkdown = 7,
  MarkdownToHtml = 8,
  OpenUrl = 9,
  HtmlPreview = 10,
  AiPrompt = 11,
  AiImageGenerate = 12,
  CustomAi = 13,
  Macro = 14,
  QrGenerate = 15,
  QrDecode = 16,
  SaveImage = 17,
  ImageToTextAi = 18,
};

using TextFunction = TextResult (*)(std::string_view);

// How a transformation runs; three tags carry a payload.
struct TransformationKind {
  TransformationKindTag tag = TransformationKindTag::TextFunction;
  TextFunction text_function = nullptr;  // TextFunction
  int32_t local_offset_seconds = 0;      // UnixTimestamp
  uint8_t prompt_selector = 0;           // AiPrompt, 0 to 4

  friend bool operator==(const TransformationKind&, const TransformationKind&) = default;
};

// Bits of `accepted_inputs`.
inline constexpr uint8_t kAcceptsText = 1;
inline constexpr uint8_t kAcceptsHtml = 2;
inline constexpr uint8_t kAcceptsImage = 4;
inline constexpr uint8_t kAcceptsFilePaths = 8;
inline constexpr uint8_t kAcceptsAll = 15;

struct TransformationDescriptor {
  std::string id;
  std::string display_name;
  TransformationKind kind;
  uint8_t accepted_inputs = 0;
  ClipboardDataKind primary_input = ClipboardDataKind::Text;
  ClipboardDataKind output = ClipboardDataKind::Text;

  friend bool operator==(const TransformationDescriptor&, const TransformationDescriptor&) = default;
};

// Both maps are ordered by the bytes of their keys.
using TransformationIdMap = std::map<std::string, TransformationDescriptor, std::less<>>;
using TransformationAliasMap = std::map<std::string, std::string, std::less<>>;

}  // namespace rararodar
