#pragma once

#include "ui/preview_color.h"
#include "ui/row_records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr size_t kSummaryCharacters = 160;

// The first `count` characters on one line, "…" added when the text was longer.
std::string single_line_summary(std::string_view text, size_t count);

enum class PreviewTextKind { Plain, Color, Json, Markdown };

// What the preview shows for a text, before it reaches the window.
struct TextPreviewModel {
  PreviewTextKind kind = PreviewTextKind::Plain;
  std::string text;
  std::string summary;
  bool rich_available = false;
  bool rich_active = false;
  std::optional<PreviewColor> color;  // only in the rich colour view
  std::vector<JsonTreeRowData> json_rows;
  std::vector<MarkdownBlockData> markdown_blocks;
};

// Recognises a colour, JSON or Markdown (in that order) and builds the rich view when `rich` is set, the
// one-line summary otherwise.
TextPreviewModel build_text_preview(std::string_view text, bool rich);

}  // namespace rararodar
