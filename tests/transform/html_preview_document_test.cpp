/*
 * Checks how a preview document is made from HTML: a fragment is wrapped in a minimal page, a full
 * document passes through unchanged, and the size limit applies to the result.
 */
#include "transform/html_preview_document.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(BuildHtmlPreviewDocument, WrapsFragmentsAndKeepsDocuments) {
  EXPECT_EQ(build_html_preview_document("<b>x</b>"),
            "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><b>x</b></body></html>");
  const std::string document = "<!doctype html><HTML lang='ja'><body>x</body></HTML>";
  EXPECT_EQ(build_html_preview_document(document), document);
  // Blank input is still a fragment and gets wrapped; only zero-length input is rejected as empty.
  EXPECT_EQ(build_html_preview_document("  "),
            "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>  </body></html>");
  EXPECT_EQ(build_html_preview_document(""), std::unexpected(TransformationError::rejected("empty_html")));
}

TEST(BuildHtmlPreviewDocument, LimitsTheDocumentNotTheInput) {
  // Bytes the wrapper adds: 62 before the fragment and 14 after it.
  const size_t wrapper = 76;
  EXPECT_TRUE(build_html_preview_document(std::string(kMaxHtmlPreviewDocumentBytes - wrapper, 'a')).has_value());
  EXPECT_EQ(build_html_preview_document(std::string(kMaxHtmlPreviewDocumentBytes - wrapper + 1, 'a')),
            std::unexpected(TransformationError::input_too_large()));
  // Begins with an html tag, so nothing is added, and the 6 bytes of that tag plus the filler meet
  // the limit exactly.
  std::string whole = "<html>" + std::string(kMaxHtmlPreviewDocumentBytes - 6, 'a');
  EXPECT_TRUE(build_html_preview_document(whole).has_value());
  EXPECT_FALSE(build_html_preview_document(whole + "a").has_value());
}

}  // namespace
}  // namespace rararodar
