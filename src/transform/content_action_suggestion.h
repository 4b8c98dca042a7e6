#pragma once

#include <optional>
#include <string_view>

#include "clipboard/clipboard_data.h"

namespace rararodar {

// What the suggestion looks at in clipboard content, worked out once: the text tests parse the text.
struct ContentActionFacts {
  bool image = false;
  bool html = false;
  bool file_paths = false;
  bool text = false;
  bool json_text = false;    // the trimmed text is one JSON value
  bool web_address = false;  // the trimmed text starts with "https://" or "http://"
};
ContentActionFacts content_action_facts(const ClipboardData& content);

// The built-in transformation that suits the content best, if any: an image, then HTML, then file paths,
// then text that is JSON or a web address.
std::optional<std::string_view> suggest_content_action(const ContentActionFacts& facts);
std::optional<std::string_view> suggest_content_action(const ClipboardData& content);

// The Japanese hint for one transformation id on the content: what was detected and what the
// transformation can do with it. An image hides the HTML, file and text hints; HTML hides the file and
// text hints. Without content there is no hint.
std::optional<std::string_view> detect_content_actions(std::string_view transformation_id,
                                                       const ContentActionFacts* facts);
std::optional<std::string_view> detect_content_actions(std::string_view transformation_id, const ClipboardData* content);

}  // namespace rararodar
