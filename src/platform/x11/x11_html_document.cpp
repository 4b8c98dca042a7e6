/*
 * Wraps offered HTML in a header of byte offsets and lets the CF_HTML parser judge the result.
 * Text without markers goes to the ordinary builder. Text with a marker is parsed with the whole
 * text as the fragment, and a second time with a corrected header when the parser settled on other
 * bounds.
 */
#include "platform/x11/x11_html_document.h"

#include <cstdio>
#include <string>

namespace rararodar {

namespace {

constexpr std::string_view kStartMarker = "<!--StartFragment-->";
constexpr std::string_view kEndMarker = "<!--EndFragment-->";
constexpr std::string_view kPrefix = "<html><body>";
constexpr std::string_view kSuffix = "</body></html>";
// The lines take 13 + 22 + 20 + 26 + 24 bytes, line ends included. A change to any header line
// must change this sum, or all offsets shift.
constexpr std::uint64_t kHeaderBytes = 105;  // five lines with ten-digit offsets

// The padding keeps the header's length independent of the values: 105 becomes 0000000105.
std::string ten_digits(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%010llu", static_cast<unsigned long long>(value));
  return buffer;
}

std::string document_around(std::string_view text, std::uint64_t start_fragment, std::uint64_t end_fragment) {
  // For five bytes of text this is 105 + 12 + 5 + 14 = 136, the size of the whole document.
  const std::uint64_t end_html = kHeaderBytes + kPrefix.size() + text.size() + kSuffix.size();
  std::string document;
  document.reserve(end_html);
  document += "Version:1.0\r\n";
  document += "StartHTML:" + ten_digits(kHeaderBytes) + "\r\n";
  document += "EndHTML:" + ten_digits(end_html) + "\r\n";
  document += "StartFragment:" + ten_digits(start_fragment) + "\r\n";
  document += "EndFragment:" + ten_digits(end_fragment) + "\r\n";
  document += kPrefix;
  document += text;
  document += kSuffix;
  return document;
}

}  // namespace

std::expected<CfHtml, ClipboardDataError> html_format_from_offered_html(std::string_view text,
                                                                        std::uint64_t max_length) {
  // One marker alone is enough to leave this path, since the builder's own markers could pair with
  // it.
  if (text.find(kStartMarker) == std::string_view::npos && text.find(kEndMarker) == std::string_view::npos) {
    return build_cf_html_document(text, max_length);
  }
  const std::uint64_t text_begin = kHeaderBytes + kPrefix.size();
  const std::uint64_t text_end = text_begin + text.size();
  auto whole = parse_cf_html(document_around(text, text_begin, text_end), max_length);
  // A parse error is passed on unchanged, and equal bounds mean the header is already right.
  if (!whole || (whole->start_fragment() == text_begin && whole->end_fragment() == text_end)) return whole;
  // The parser took the text's own comments; the header is rewritten to the bounds it found.
  return parse_cf_html(document_around(text, whole->start_fragment(), whole->end_fragment()), max_length);
}

}  // namespace rararodar
