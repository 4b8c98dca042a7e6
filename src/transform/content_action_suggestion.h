#pragma once

#include <optional>
#include <string_view>

#include "clipboard/clipboard_data.h"

namespace rararodar {

// The built-in transformation that suits the content best, if any: an image, then HTML, then file paths,
// then text that is JSON or starts with "https://" or "http://".
std::optional<std::string_view> suggest_content_action(const ClipboardData& content);

// The Japanese hint for one transformation id on the content: what was detected and what the
// transformation can do with it. An image hides the HTML, file and text hints; HTML hides the file and
// text hints. Without content there is no hint.
std::optional<std::string_view> detect_content_actions(std::string_view transformation_id, const ClipboardData* content);

}  // namespace rararodar
