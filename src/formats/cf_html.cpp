/*
 * Reads clipboard HTML, a text header of byte offsets followed by the document they point into,
 * and builds such documents. parse_cf_html uses the StartHTML value to cut off the header, reads
 * the other fields from that slice, settles the fragment and HTML ranges, and checks their bounds
 * and encoding before it makes a CfHtml. build_cf_html_document writes a document and hands it to
 * the same parser, so both routes pass the same checks. The line and field helpers work on views
 * into the caller's text, which has to outlive them.
 */
#include "formats/cf_html.h"

#include "common/utf.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace rararodar {
namespace {

using Error = ClipboardDataError;

constexpr std::uint64_t MAX_START_HTML = 65'536;
constexpr std::string_view START_MARKER = "<!--StartFragment-->";
constexpr std::string_view END_MARKER = "<!--EndFragment-->";
constexpr std::string_view BODY_PREFIX = "<html><body><!--StartFragment-->";
constexpr std::string_view BODY_SUFFIX = "<!--EndFragment--></body></html>";
// Length of the header that build_cf_html_document writes, CR LF included: 13 for Version, 22 for
// StartHTML, 20 for EndHTML, 26 for StartFragment and 24 for EndFragment. A change to those lines
// has to change this number too, since the offsets are computed from it.
constexpr std::uint64_t BUILT_HEADER_BYTES = 105;

// Lines split at LF; one CR right before the LF is not part of the line. The piece after the last LF is a line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t begin = 0;
  while (true) {
    const size_t lf = text.find('\n', begin);
    std::string_view line = text.substr(begin, lf == std::string_view::npos ? std::string_view::npos : lf - begin);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    begin = lf + 1;
  }
  return lines;
}

enum class NumberError { NotDigits, Overflow };

[[nodiscard]] std::expected<std::uint64_t, NumberError> parse_digits(std::string_view digits) {
  if (digits.empty()) return std::unexpected(NumberError::NotDigits);
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(NumberError::NotDigits);
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps. With value 1844674407370955161 a digit 5
    // still fits and gives the 64-bit maximum, while a digit 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::unexpected(NumberError::Overflow);
    value = value * 10 + digit;
  }
  return value;
}

// Unlike split_lines, this drops every CR at a line's end, also on a last line that has no LF. A
// header slice cut between CR and LF therefore still shows its version.
bool has_version_line(std::string_view header) {
  size_t begin = 0;
  while (begin <= header.size()) {
    const size_t lf = header.find('\n', begin);
    std::string_view line = header.substr(begin, lf == std::string_view::npos ? std::string_view::npos : lf - begin);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "Version:0.9" || line == "Version:1.0") return true;
    if (lf == std::string_view::npos) break;
    begin = lf + 1;
  }
  return false;
}

struct Range {
  std::uint64_t begin;
  std::uint64_t end;
};

std::optional<Range> fragment_from_markers(std::string_view document) {
  if (document.size() < START_MARKER.size()) return std::nullopt;
  const size_t start = document.find(START_MARKER);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t end = document.find(END_MARKER, start + 1);
  if (end == std::string_view::npos) return std::nullopt;
  // The range lies strictly between the two comments: it begins after the 20 characters of the
  // start marker and ends where the end marker begins.
  return Range{start + START_MARKER.size(), end};
}

std::optional<Range> html_from_tags(std::string_view document) {
  const auto start = find_html_tag(document);
  if (!start) return std::nullopt;
  const size_t close = document.find("</html>", *start);
  if (close == std::string_view::npos) return std::nullopt;
  // Adds the 7 characters of "</html>" so that the closing tag belongs to the range.
  return Range{*start, close + 7};
}

// Call only with begin <= end and begin inside the document: substr throws when begin is past the
// end, and the subtraction would wrap for a reversed range.
bool valid_utf8_range(std::string_view document, Range range) {
  return is_valid_utf8(document.substr(range.begin, range.end - range.begin));
}

// Zero padding keeps the built header's length independent of the offsets, so they can be computed
// before the header is written. The buffer has room for the 20 digits of the largest 64-bit value
// and the NUL.
std::string ten_digits(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%010llu", static_cast<unsigned long long>(value));
  return buffer;
}

}  // namespace

// The colon is part of the key, so a name matches only as a whole. Duplicates are found before the
// number is parsed, so even two identical lines give nothing, and a value such as "-1" gives
// nothing because the sign is not a digit.
std::optional<std::uint64_t> read_cf_html_header_field(std::string_view header, std::string_view name) {
  const std::string key = std::string(name) + ":";
  std::optional<std::string_view> rest;
  for (std::string_view line : split_lines(header)) {
    if (!line.starts_with(key)) continue;
    if (rest) return std::nullopt;  // a field given twice is never trusted
    rest = line.substr(key.size());
  }
  if (!rest) return std::nullopt;
  auto value = parse_digits(*rest);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<std::uint64_t> find_html_tag(std::string_view document) {
  if (document.size() < 5) return std::nullopt;
  const size_t at = document.find("<html");
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::expected<CfHtml, ClipboardDataError> parse_cf_html(std::string document, std::uint64_t max_length) {
  if (document.empty()) return std::unexpected(Error::Empty);
  if (document.size() > max_length) return std::unexpected(Error::LimitExceeded);
  if (document.find('\0') != std::string::npos) return std::unexpected(Error::EmbeddedNul);
  // A view into document, so it must not be used after the move in the final return; the ranges
  // are plain numbers and survive it.
  const std::string_view bytes = document;

  // The StartHTML line is looked for in the first 64 KiB only; its value bounds the header.
  std::optional<std::string_view> start_html_digits;
  // The first StartHTML line sets the header's length, and 10 is the length of its key. A second
  // such line is not noticed here but makes the field lookup further down come back empty.
  for (std::string_view line : split_lines(bytes.substr(0, MAX_START_HTML))) {
    if (line.starts_with("StartHTML:")) {
      start_html_digits = line.substr(10);
      break;
    }
  }
  if (!start_html_digits) return std::unexpected(Error::InvalidCfHtml);
  auto start_html = parse_digits(*start_html_digits);
  if (!start_html) {
    return std::unexpected(start_html.error() == NumberError::Overflow ? Error::SizeOverflow : Error::InvalidCfHtml);
  }
  // The upper bounds keep the header slice inside both the searched area and the document; zero
  // would leave no header at all.
  if (*start_html < 1 || *start_html > MAX_START_HTML || *start_html > bytes.size()) {
    return std::unexpected(Error::InvalidCfHtml);
  }

  const std::string_view header = bytes.substr(0, *start_html);
  if (!is_valid_utf8(header) || !has_version_line(header)) return std::unexpected(Error::InvalidCfHtml);

  const auto end_html_field = read_cf_html_header_field(header, "EndHTML");
  const auto start_fragment = read_cf_html_header_field(header, "StartFragment");
  const auto end_fragment = read_cf_html_header_field(header, "EndFragment");
  // The comment markers win; the header's offsets count only when there is no pair of them.
  std::optional<Range> fragment = fragment_from_markers(bytes);
  if (!fragment) {
    // Without a marker pair both header fields are required. Their values are still unchecked here
    // and may be reversed or out of bounds until the range test below.
    if (!start_fragment || !end_fragment) return std::unexpected(Error::InvalidCfHtml);
    fragment = Range{*start_fragment, *end_fragment};
  }

  std::optional<Range> html;
  // The lookup repeats inside the header slice, so it fails when the line is duplicated or lies
  // beyond the offset it states. With "Version:1.0" and CR LF first and then StartHTML:12, the
  // slice ends before the StartHTML line, and the tags decide instead. A missing or unreadable
  // EndHTML means the end of the document.
  if (read_cf_html_header_field(header, "StartHTML") == *start_html) {
    html = Range{*start_html, end_html_field.value_or(bytes.size())};
  } else {
    html = html_from_tags(bytes);
    if (!html) return std::unexpected(Error::InvalidCfHtml);
  }

  // Establishes html begin <= fragment begin <= fragment end <= html end <= size. This has to come
  // before the encoding checks, which take substrings from these offsets.
  if (html->end > bytes.size() || fragment->begin > fragment->end || html->begin > fragment->begin ||
      fragment->end > html->end) {
    return std::unexpected(Error::InvalidCfHtml);
  }
  // The fragment is checked separately because valid HTML around it does not stop a fragment
  // offset from falling inside a multi-byte character.
  if (!valid_utf8_range(bytes, *html) || !valid_utf8_range(bytes, *fragment)) {
    return std::unexpected(Error::InvalidCfHtml);
  }
  return CfHtml(std::move(document), html->begin, html->end, fragment->begin, fragment->end);
}

std::expected<CfHtml, ClipboardDataError> build_cf_html_document(std::string_view fragment, std::uint64_t max_length) {
  if (fragment.empty()) return std::unexpected(Error::Empty);
  if (fragment.find('\0') != std::string_view::npos) return std::unexpected(Error::EmbeddedNul);

  const std::uint64_t body_bytes = BODY_PREFIX.size() + fragment.size() + BODY_SUFFIX.size();
  // For the fragment "abc" the fragment starts at 105 + 32 = 137 and ends at 140, and the HTML
  // ends at 105 + 67 = 172.
  const std::uint64_t start_fragment = BUILT_HEADER_BYTES + BODY_PREFIX.size();
  std::string document;
  document.reserve(BUILT_HEADER_BYTES + body_bytes);
  document += "Version:1.0\r\n";
  document += "StartHTML:" + ten_digits(BUILT_HEADER_BYTES) + "\r\n";
  document += "EndHTML:" + ten_digits(BUILT_HEADER_BYTES + body_bytes) + "\r\n";
  document += "StartFragment:" + ten_digits(start_fragment) + "\r\n";
  document += "EndFragment:" + ten_digits(start_fragment + fragment.size()) + "\r\n";
  document += BODY_PREFIX;
  document += fragment;
  document += BODY_SUFFIX;
  // max_length applies to the whole document, which is 169 bytes longer than the fragment. The
  // parser also rejects a fragment that is not valid UTF-8.
  return parse_cf_html(std::move(document), max_length);
}

std::string cf_html_fragment(const CfHtml& html) {
  // Relies on the ordering and bounds that parse_cf_html established for the offsets.
  return html.document().substr(html.start_fragment(), html.end_fragment() - html.start_fragment());
}

}  // namespace rararodar
