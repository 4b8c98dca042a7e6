#pragma once

// HTML on the clipboard: a header of byte offsets ("Version:", "StartHTML:", ...) followed by an HTML document
// in which the copied fragment is marked. The parser is tolerant about what other programs write but strict
// about the bounds, so no offset can cut a UTF-8 character apart.

#include "formats/clipboard_data_error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

class CfHtml {
 public:
  // The whole document (header and HTML) without a terminating NUL; any bytes but NUL outside the two ranges.
  const std::string& document() const { return document_; }
  std::uint64_t start_html() const { return start_html_; }
  std::uint64_t end_html() const { return end_html_; }
  std::uint64_t start_fragment() const { return start_fragment_; }
  std::uint64_t end_fragment() const { return end_fragment_; }

  friend bool operator==(const CfHtml&, const CfHtml&) = default;

 private:
  friend std::expected<CfHtml, ClipboardDataError> parse_cf_html(std::string document, std::uint64_t max_length);
  CfHtml(std::string document, std::uint64_t start_html, std::uint64_t end_html, std::uint64_t start_fragment,
         std::uint64_t end_fragment)
      : document_(std::move(document)),
        start_html_(start_html),
        end_html_(end_html),
        start_fragment_(start_fragment),
        end_fragment_(end_fragment) {}

  std::string document_;
  std::uint64_t start_html_;
  std::uint64_t end_html_;
  std::uint64_t start_fragment_;
  std::uint64_t end_fragment_;
};

// The only way to make a CfHtml: checks the header, finds the fragment (comment markers first, header offsets
// otherwise) and the HTML bounds, and keeps the bytes as given.
[[nodiscard]] std::expected<CfHtml, ClipboardDataError> parse_cf_html(std::string document, std::uint64_t max_length);

// Wraps a fragment into a complete "Version:1.0" document with a 105-byte header.
[[nodiscard]] std::expected<CfHtml, ClipboardDataError> build_cf_html_document(std::string_view fragment,
                                                                               std::uint64_t max_length);

std::string cf_html_fragment(const CfHtml& html);

// The number after "<name>:" on the header's only line that begins with it; nothing when the line is missing,
// given twice, not all ASCII digits, or too large for 64 bits.
std::optional<std::uint64_t> read_cf_html_header_field(std::string_view header, std::string_view name);

// Offset of the first "<html" (case-sensitive).
std::optional<std::uint64_t> find_html_tag(std::string_view document);

}  // namespace rararodar
