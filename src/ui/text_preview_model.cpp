#include "ui/text_preview_model.h"

#include "common/text_trim.h"
#include "transform/json_text_format.h"
#include "ui/json_tree_rows.h"
#include "ui/markdown_preview.h"

namespace rararodar {
namespace {

bool framed_as_json(std::string_view t) {
  return (t.starts_with('[') && t.ends_with(']')) || (t.starts_with('{') && t.ends_with('}'));
}

std::string_view label_of(PreviewTextKind kind) {
  switch (kind) {
    case PreviewTextKind::Color: return "Color preview";
    case PreviewTextKind::Json: return "JSON preview";
    case PreviewTextKind::Markdown: return "Markdown preview";
    case PreviewTextKind::Plain: break;
  }
  return "Text";
}

}  // namespace

std::string single_line_summary(std::string_view text, size_t count) {
  size_t end = 0;
  size_t seen = 0;
  for (; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    if (seen++ == count) break;
  }
  std::string out(text.substr(0, end));
  if (end < text.size()) out += "…";
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

TextPreviewModel build_text_preview(std::string_view text, bool rich) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  TextPreviewModel model;
  std::optional<std::string> pretty_json;
  if (const auto color = detect_preview_color(trimmed)) {
    model.kind = PreviewTextKind::Color;
    model.color = color;
  } else if (framed_as_json(trimmed)) {
    if (auto formatted = format_json_text(trimmed)) {
      model.kind = PreviewTextKind::Json;
      pretty_json = std::move(*formatted);
    }
  }
  if (model.kind == PreviewTextKind::Plain && looks_like_markdown(trimmed)) model.kind = PreviewTextKind::Markdown;

  const bool recognised = model.kind != PreviewTextKind::Plain;
  model.rich_available = recognised;
  model.rich_active = rich && recognised;
  if (!model.rich_active) {
    model.color.reset();
    model.text = single_line_summary(text, kSummaryCharacters);
  } else if (model.kind == PreviewTextKind::Color) {
    model.text = trimmed;
  } else if (model.kind == PreviewTextKind::Json) {
    model.text = std::move(*pretty_json);
    model.json_rows = build_json_tree_rows(trimmed, {});
  } else {
    model.text = markdown_display_text(trimmed);
    model.markdown_blocks = build_markdown_blocks(text);
  }
  model.summary = std::string(label_of(model.rich_active ? model.kind : PreviewTextKind::Plain)) + ", " +
                  std::to_string(text.size()) + " UTF-8 bytes";
  return model;
}

}  // namespace rararodar
