#pragma once

// What the quick action window shows of a clipboard change made in another program.

#include <cstddef>
#include <optional>
#include <string>

#include "clipboard/clipboard_data.h"

namespace rararodar {

// The floating-widget settings that decide whether a preview is built, and for which kinds of content.
struct QuickActionSettings {
  bool enabled = false;
  bool text = true;
  bool image = true;
  bool files = true;
};

struct QuickActionPreview {
  std::string text;
  std::optional<Bgra8Image> image;  // a copy of the captured image
  std::string kind;                 // "TEXT", "HTML", "IMAGE" or "FILE"

  friend bool operator==(const QuickActionPreview&, const QuickActionPreview&) = default;
};

inline constexpr size_t QUICK_ACTION_TITLE_LIMIT = 80;

// Nothing when the widget is off or shows none of the item's text, image or file paths (HTML alone does
// not count); otherwise the image, else the first file name, else the text on one line.
std::optional<QuickActionPreview> build_quick_action_preview(const ClipboardData& content,
                                                             const QuickActionSettings& settings);

}  // namespace rararodar
