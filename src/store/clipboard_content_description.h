#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// One-line description of a stored clipboard data record as it stands in a document, without building
// clipboard data from it. Nothing when the record is malformed, so readers also use it as a validity test.
std::optional<std::string> describe_clipboard_content(const nlohmann::json& record, size_t limit);

// White-space runs collapse to one space, leading and trailing white space is dropped and control
// characters become U+FFFD; at most `limit` + 1 characters. Nothing when the preview would be empty.
std::optional<std::string> one_line_preview(std::string_view text, size_t limit);

// "text", "html", "image", "unknown" or "filepaths", comma-separated, each part trimmed, any letter case.
bool is_valid_data_type_list(std::string_view text);

// True when an unknown-format element names an image format: format 2, 8 or 17, or one of the image
// format names. `require_bytes` also asks for a present, non-null "bytes".
bool is_image_unknown_format_element(const nlohmann::json& element, bool require_bytes);

}  // namespace rararodar
