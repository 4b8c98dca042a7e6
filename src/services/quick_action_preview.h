#pragma once

// What the quick action window shows of a clipboard change made in another program.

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
  std::string title;
  std::optional<Bgra8Image> image;
  std::string kind_text;  // the kinds present, as the history labels them ("テキスト + 画像", ...)

  friend bool operator==(const QuickActionPreview&, const QuickActionPreview&) = default;
};

inline constexpr size_t QUICK_ACTION_TITLE_LIMIT = 80;

// Nothing when the widget is off or none of the content's kinds is enabled. HTML counts as text.
std::optional<QuickActionPreview> build_quick_action_preview(const ClipboardData& content,
                                                             const QuickActionSettings& settings);

}  // namespace rararodar
