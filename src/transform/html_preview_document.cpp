#include "transform/html_preview_document.h"

namespace rararodar {
namespace {

bool contains_html_tag_ignoring_ascii_case(std::string_view markup) {
  constexpr std::string_view kTag = "<html";
  if (markup.size() < kTag.size()) return false;
  for (size_t start = 0; start + kTag.size() <= markup.size(); ++start) {
    size_t i = 0;
    while (i < kTag.size()) {
      char c = markup[start + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != kTag[i]) break;
      ++i;
    }
    if (i == kTag.size()) return true;
  }
  return false;
}

}  // namespace

std::expected<std::string, TransformationError> build_html_preview_document(std::string_view markup) {
  if (markup.empty()) return std::unexpected(TransformationError::rejected("empty_html"));
  std::string document;
  if (contains_html_tag_ignoring_ascii_case(markup)) {
    document = markup;
  } else {
    document = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>";
    document += markup;
    document += "</body></html>";
  }
  if (document.size() > kMaxHtmlPreviewDocumentBytes) return std::unexpected(TransformationError::input_too_large());
  return document;
}

}  // namespace rararodar
