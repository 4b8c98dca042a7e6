#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "transform/transformation_error.h"

namespace rararodar {

inline constexpr size_t kMaxHtmlPreviewDocumentBytes = 4194304;

// The page that `html.browser.preview` shows: a full document as given, or the markup wrapped in one.
[[nodiscard]] std::expected<std::string, TransformationError> build_html_preview_document(std::string_view markup);

}  // namespace rararodar
