/*
 * Translates between X11 selection targets and Windows clipboard formats, in both directions. For
 * incoming data, classify_target picks the format and the conversion for a target name,
 * target_bytes_limit turns a limit on the converted bytes into one on the raw data, and
 * windows_bytes_from_target converts and checks the final size. For outgoing data,
 * offered_targets_for_format turns the bytes of one format into the targets to offer, sharing a
 * buffer where two targets carry the same text. The helpers below come mostly in pairs, one for
 * each direction.
 */
#include "platform/x11/x11_clipboard_formats.h"

#include "common/ascii.h"
#include "common/endian.h"
#include "common/try.h"
#include "common/utf.h"
#include "formats/cf_dib.h"
#include "formats/cf_hdrop.h"
#include "formats/cf_html.h"
#include "formats/cf_text.h"
#include "formats/png.h"
#include "platform/x11/x11_html_document.h"

#include <algorithm>
#include <array>
#include <limits>

namespace rararodar {

namespace {

TargetMeaning content(ClipboardFormat format, TargetConversion conversion, int preference) {
  return TargetMeaning{TargetKind::Content, format, {}, conversion, preference};
}

// A registered format is identified by its name here, so its number stays 0.
TargetMeaning registered_content(std::string_view name, TargetConversion conversion, int preference) {
  return TargetMeaning{TargetKind::Content, 0, std::string(name), conversion, preference};
}

// Without a NUL, find gives npos and the whole text is kept.
std::string_view until_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Stops at the largest value, since a wrapped sum would turn a huge size limit into a tiny one.
// The test subtracts first, so it cannot overflow itself.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                     : a * b;
}

// One broken escape refuses the whole text: "%4" at the end or "%G1" gives nothing, while "%41"
// gives "A". A "+" stays a plus sign.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit_value(text[i + 1]);
    const int low = hex_digit_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// Works byte by byte, so a character of three UTF-8 bytes becomes three escapes. The slash stays
// plain to keep the folders apart, and "%" itself is escaped, so percent_decode gives back the
// same path.
std::string percent_encode_path(std::string_view path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(digits[byte >> 4]);
      out.push_back(digits[byte & 0xF]);
    }
  }
  return out;
}

// A local path from a file URI; nothing for other schemes, other hosts and paths that cannot be a DROPFILES entry.
std::optional<std::string> path_from_file_uri(std::string_view uri) {
  if (!starts_with_ignoring_ascii_case(uri, "file:")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string host = ascii_lowercase(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  auto path = percent_decode(rest);
  // Checked after decoding, because "%00" and "%FF" look harmless as long as they are escapes.
  if (!path || path->find('\0') != std::string::npos || !is_valid_utf8(*path)) return std::nullopt;
  return path;
}

// Accepts both LF and CRLF. Text that ends in a line break yields one more, empty line, and empty
// text yields a single empty line, so callers have to skip those. The views point into the given
// text.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Offset of the pixels behind a DIB header, when they follow the header, masks and palette directly.
[[nodiscard]] std::expected<std::uint64_t, FormatConversionError> packed_dib_pixel_offset(std::string_view dib) {
  if (dib.size() < 16) return std::unexpected(FormatConversionError::Malformed);
  const std::uint32_t header_size = read_le32(dib, 0);
  // Together with the 16-byte minimum this keeps the reads below in bounds: the furthest, at
  // offset 32, happens only when the header has at least 40 bytes and all of them are present.
  if (header_size < 12 || header_size > dib.size()) return std::unexpected(FormatConversionError::Malformed);
  if (header_size < 40) return header_size + 0u;  // a core header: no masks, palettes are rare enough to skip
  const std::uint16_t bit_count = read_le16(dib, 14);
  const std::uint32_t compression = read_le32(dib, 16);
  const std::uint32_t colours_used = read_le32(dib, 32);
  std::uint64_t offset = header_size;
  // Only a 40-byte header has its masks behind it, three or four of 4 bytes each; longer headers
  // hold them inside and need nothing added.
  if (header_size == 40 && compression == 3) offset += 12;
  if (header_size == 40 && compression == 6) offset += 16;
  // Zero colours used means a full table for up to 8 bits per pixel: 8 bits give 256 entries of 4
  // bytes, so the pixels start at 40 + 1024 = 1064. The sum is kept in 64 bits because the colour
  // count comes from the data and could overflow 32.
  const std::uint64_t palette = colours_used != 0 ? colours_used : (bit_count <= 8 ? (1u << bit_count) : 0);
  offset += palette * 4;
  // The result can lie past the end of the DIB; a caller that cuts there has to compare it with
  // the size first.
  return offset;
}

constexpr size_t bmp_file_header_bytes = 14;

// Asks classify_target instead of keeping a second list of names, so the two cannot drift apart.
bool is_readable_picture_target(std::string_view name) {
  const TargetMeaning meaning = classify_target(name);
  return meaning.conversion == TargetConversion::Png || meaning.conversion == TargetConversion::Bmp;
}

// A raster encoding of a picture: an image type other than a vector drawing, Qt's own image target, or a
// drawable on the X server.
bool is_picture_encoding_target(std::string_view name) {
  if (name == "PIXMAP" || name == "BITMAP") return true;
  const std::string lower = ascii_lowercase(name);
  if (lower == "application/x-qt-image") return true;
  if (!lower.starts_with("image/")) return false;
  const std::string_view subtype = std::string_view(lower).substr(6);
  // These subtypes must match in full, while "svg" may stand anywhere in the subtype, as in
  // "image/svg+xml".
  static constexpr std::array<std::string_view, 4> drawings = {"x-emf", "x-wmf", "emf", "wmf"};
  return subtype.find("svg") == std::string_view::npos && std::ranges::find(drawings, subtype) == drawings.end();
}

}  // namespace

// Turns a target name into a format, a conversion and a preference. Names in X style are compared
// exactly, media types without regard to case. Where several targets lead to the same format, the
// lower preference number ranks first: UTF8_STRING with 0 goes before "text/plain;charset=utf-8"
// with 1.
TargetMeaning classify_target(std::string_view name) {
  static constexpr std::array<std::string_view, 6> protocol_targets = {"TARGETS",      "TIMESTAMP", "MULTIPLE",
                                                                       "SAVE_TARGETS", "DELETE",    "INCR"};
  if (std::ranges::find(protocol_targets, name) != protocol_targets.end() || name == password_manager_hint_target) {
    return TargetMeaning{};
  }
  if (name == "UTF8_STRING") return content(CF_UNICODETEXT, TargetConversion::Utf8Text, 0);
  const std::string lower = ascii_lowercase(name);
  // Has to come before the "text/plain" prefix test below, which would otherwise make this target
  // an alias.
  if (lower == "text/plain;charset=utf-8") return content(CF_UNICODETEXT, TargetConversion::Utf8Text, 1);
  if (name == "STRING") return content(CF_TEXT, TargetConversion::Latin1Text, 0);
  if (name == "TEXT" || name == "COMPOUND_TEXT" || lower.starts_with("text/plain")) {
    return TargetMeaning{TargetKind::Alias};
  }
  if (lower == "text/html") return registered_content(html_format_name, TargetConversion::Html, 0);
  if (lower == "text/uri-list") return content(CF_HDROP, TargetConversion::UriList, 0);
  if (name == "x-special/gnome-copied-files") return content(CF_HDROP, TargetConversion::GnomeCopiedFiles, 1);
  if (lower == "image/png") return registered_content(png_format_name, TargetConversion::Png, 0);
  if (lower == "image/bmp") return content(CF_DIB, TargetConversion::Bmp, 0);
  if (lower == "image/x-bmp" || lower == "image/x-ms-bmp") return content(CF_DIB, TargetConversion::Bmp, 1);
  // Anything else is a registered format of the same name; a target named like one of ours comes last.
  return registered_content(name, TargetConversion::Raw, 10);
}

// Drops the other raster encodings once a PNG or BMP target is offered: "image/png", "image/jpeg",
// "PIXMAP" and "text/html" become "image/png" and "text/html". With "image/jpeg" alone the list
// comes back unchanged, so a picture offered in no readable encoding keeps its targets. The order
// is preserved.
std::vector<std::string> targets_without_other_picture_encodings(const std::vector<std::string>& target_names) {
  if (std::ranges::none_of(target_names, is_readable_picture_target)) return target_names;
  std::vector<std::string> kept;
  for (const std::string& name : target_names) {
    if (is_readable_picture_target(name) || !is_picture_encoding_target(name)) kept.push_back(name);
  }
  return kept;
}

// Builds the targets for one clipboard format; `data` must not be null. Conversions run here, so
// malformed bytes fail the call, except for the PNG of a DIB, which is handed over as a function.
std::expected<std::vector<OfferedTarget>, FormatConversionError> offered_targets_for_format(
    ClipboardFormat format, const std::string& registered_name, const std::shared_ptr<const std::string>& data) {
  auto share = [](std::string converted) { return std::make_shared<const std::string>(std::move(converted)); };
  const std::string_view bytes = *data;
  switch (format) {
    case CF_UNICODETEXT: {
      auto utf8 = RARARODAR_TRY(utf8_from_windows_text(bytes));
      // Made before the next line moves the UTF-8 text away.
      auto latin1 = share(latin1_from_utf8(utf8));
      auto shared = share(std::move(utf8));
      return std::vector<OfferedTarget>{{"UTF8_STRING", "UTF8_STRING", shared},
                                        {"text/plain;charset=utf-8", "", shared},
                                        {"STRING", "STRING", latin1}};
    }
    case CF_TEXT: {
      const std::string_view text = until_nul(bytes);
      // CF_TEXT bytes may be UTF-8 or a single-byte text. The bytes C3 A9 are valid UTF-8 and
      // become E9, whereas a lone E9 is not and is passed on as it is.
      std::string latin1 = is_valid_utf8(text) ? latin1_from_utf8(text) : std::string(text);
      return std::vector<OfferedTarget>{{"STRING", "STRING", share(std::move(latin1))}};
    }
    case CF_HDROP: {
      auto paths = RARARODAR_TRY(paths_from_drop_files(bytes));
      return std::vector<OfferedTarget>{
          {"text/uri-list", "", share(uri_list_from_paths(paths))},
          {"x-special/gnome-copied-files", "", share(gnome_copied_files_from_paths(paths))}};
    }
    case CF_DIB:
    case CF_DIBV5: {
      auto bmp = RARARODAR_TRY(bmp_from_dib(bytes));
      // The lambda holds its own reference to `data`, so the DIB lives as long as the target does.
      // A failure to encode shows only when the function is called.
      return std::vector<OfferedTarget>{{"image/bmp", "", share(std::move(bmp))},
                                        {"image/png", "", nullptr, [data] { return png_from_dib(*data); }}};
    }
    default: break;
  }
  // Formats with a fixed number that have no case above end here, as does a registered one whose
  // name is not known.
  if (format < FIRST_REGISTERED_CLIPBOARD_FORMAT || registered_name.empty()) {
    return std::unexpected(FormatConversionError::Unsupported);
  }
  if (registered_name == html_format_name) {
    auto document = parse_cf_html(std::string(until_nul(bytes)), std::numeric_limits<std::uint64_t>::max());
    if (!document) return std::unexpected(FormatConversionError::Malformed);
    // Only the fragment goes out, because the CF_HTML header with its offsets means nothing to a
    // reader of "text/html".
    return std::vector<OfferedTarget>{{"text/html", "", share(cf_html_fragment(*document))}};
  }
  if (registered_name == png_format_name) return std::vector<OfferedTarget>{{"image/png", "", data}};
  // A format registered under a name like "TARGETS" must not be offered, since a requestor would
  // take it for the protocol's own target.
  if (classify_target(registered_name).kind == TargetKind::Meta)
    return std::unexpected(FormatConversionError::Unsupported);
  return std::vector<OfferedTarget>{{registered_name, "", data}};
}

// Converts the data of a target into the bytes of the format classify_target chose for it. The
// limit applies to the result, terminators included, so UTF-8 text of 4 letters needs 10 bytes.
std::expected<std::string, FormatConversionError> windows_bytes_from_target(TargetConversion conversion,
                                                                            std::string_view data,
                                                                            std::uint64_t max_bytes) {
  std::expected<std::string, FormatConversionError> converted;
  switch (conversion) {
    case TargetConversion::Utf8Text: converted = windows_text_from_utf8(until_nul(data)); break;
    // The text stored for CF_TEXT is UTF-8 with one NUL, a form the CF_TEXT case of
    // offered_targets_for_format recognises on the way back.
    case TargetConversion::Latin1Text: converted = utf8_from_latin1(until_nul(data)) + '\0'; break;
    case TargetConversion::Html: {
      std::string html;
      // A byte order mark tells UTF-16 from UTF-8. It is cut off in both cases so that it does not
      // end up inside the document.
      if (data.starts_with("\xFF\xFE")) {
        html = utf16_to_utf8_lossy(utf16_units_from_bytes(data.substr(2)));
      } else {
        html = std::string(data.starts_with("\xEF\xBB\xBF") ? data.substr(3) : data);
      }
      while (!html.empty() && html.back() == '\0') html.pop_back();
      // Leaves room for the NUL added below; a limit of 0 stays 0 instead of wrapping to the
      // largest value.
      const std::uint64_t max_document = max_bytes == 0 ? 0 : max_bytes - 1;
      auto document = html_format_from_offered_html(html, max_document);
      if (!document) {
        return std::unexpected(document.error() == ClipboardDataError::LimitExceeded
                                   ? FormatConversionError::TooLarge
                                   : FormatConversionError::Malformed);
      }
      converted = document->document() + '\0';
      break;
    }
    case TargetConversion::UriList:
    case TargetConversion::GnomeCopiedFiles: {
      std::string_view list = data;
      if (conversion == TargetConversion::GnomeCopiedFiles) {
        // The first line names the operation, such as "copy", and is no path. Without a line break
        // there are no paths, and drop_files_from_paths reports the empty list as malformed.
        const size_t newline = list.find('\n');
        list = newline == std::string_view::npos ? std::string_view{} : list.substr(newline + 1);
      }
      converted = drop_files_from_paths(paths_from_uri_list(list));
      break;
    }
    case TargetConversion::Bmp: converted = dib_from_bmp(data); break;
    case TargetConversion::Png:
    case TargetConversion::Raw: converted = std::string(data); break;
  }
  // A failed conversion keeps its own error; only a successful one is measured.
  if (converted && converted->size() > max_bytes) return std::unexpected(FormatConversionError::TooLarge);
  return converted;
}

// Gives an upper bound for the raw data whose result may still fit in max_bytes; it is
// deliberately loose, and windows_bytes_from_target makes the exact check. For 100 bytes it allows
// 166 of UTF-8 text, 264 of HTML, 564 of a URI list and 114 of BMP. The sums saturate, so an
// unlimited max_bytes stays unlimited.
std::uint64_t target_bytes_limit(TargetConversion conversion, std::uint64_t max_bytes) {
  switch (conversion) {
    case TargetConversion::Utf8Text:  // one UTF-16 unit (2 bytes) comes from at most 3 bytes of UTF-8
      return saturating_add(saturating_multiply(max_bytes / 2, 3), 16);
    case TargetConversion::Html:  // UTF-16 HTML may shrink when it becomes UTF-8
      return saturating_add(saturating_multiply(max_bytes, 2), 64);
    case TargetConversion::UriList:
    case TargetConversion::GnomeCopiedFiles:  // "%E3%81%82" is 9 bytes for one UTF-16 unit
      return saturating_add(saturating_multiply(max_bytes, 5), 64);
    case TargetConversion::Bmp: return saturating_add(max_bytes, bmp_file_header_bytes);
    // Latin-1 bytes become one or two bytes of UTF-8 and the other two kinds are copied, so no
    // allowance for shrinking is needed.
    case TargetConversion::Latin1Text:
    case TargetConversion::Png:
    case TargetConversion::Raw: return max_bytes;
  }
  return max_bytes;
}

// The result has two bytes for each UTF-16 unit and a two-byte terminator: "A" takes 4 bytes and
// empty text takes 2. Invalid UTF-8 is refused, not repaired.
std::expected<std::string, FormatConversionError> windows_text_from_utf8(std::string_view utf8) {
  auto units = utf8_to_utf16(utf8);
  if (!units) return std::unexpected(FormatConversionError::Malformed);
  std::string out;
  out.reserve(units->size() * 2 + 2);
  append_utf16_units(out, *units);
  out.append(2, '\0');
  return out;
}

std::expected<std::string, FormatConversionError> utf8_from_windows_text(std::string_view utf16le) {
  std::u16string units = utf16_units_from_bytes(utf16le);
  // Clipboard blocks can be longer than their text, so everything from the first NUL on is
  // dropped. Without one, find gives npos and min keeps the full length.
  units.resize(std::min(units.size(), units.find(u'\0')));
  auto utf8 = utf16_to_utf8(units);
  if (!utf8) return std::unexpected(FormatConversionError::Malformed);
  return std::move(*utf8);
}

// Never fails: a character above U+00FF becomes one "?", and so does each byte that cannot be
// decoded. The text "aé€" becomes the bytes 61 E9 3F.
std::string latin1_from_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t offset = 0; offset < utf8.size();) {
    auto decoded = decode_utf8_at(utf8, offset);
    if (!decoded) {
      out.push_back('?');
      // Moves on by a single byte, so a valid character right behind a broken one is still found.
      ++offset;
      continue;
    }
    out.push_back(decoded->code_point <= 0xFF ? static_cast<char>(decoded->code_point) : '?');
    offset += decoded->length;
  }
  return out;
}

std::string utf8_from_latin1(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // Latin-1 values equal the first 256 code points. Without the cast, a signed char such as E9
  // would be negative and turn into a huge code point.
  for (char c : latin1) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

std::expected<std::vector<std::string>, FormatConversionError> paths_from_drop_files(std::string_view block) {
  // Both limits are at their maximum, so decode_file_drop never refuses a block for its size, and
  // a failure can be reported as malformed.
  constexpr FileDropLimits unlimited{std::numeric_limits<std::uint64_t>::max(),
                                     std::numeric_limits<std::uint64_t>::max()};
  auto paths =
      decode_file_drop(std::as_bytes(std::span(block.data(), block.size())), unlimited, NarrowFileDrop::Accept);
  if (!paths) return std::unexpected(FormatConversionError::Malformed);
  return std::move(*paths);
}

std::expected<std::string, FormatConversionError> drop_files_from_paths(const std::vector<std::string>& paths) {
  // A URI list of web links alone leaves no paths; failing here keeps it from becoming an empty
  // file drop.
  if (paths.empty()) return std::unexpected(FormatConversionError::Malformed);
  auto block = encode_file_drop(paths);
  if (!block) return std::unexpected(FormatConversionError::Malformed);
  return std::string(reinterpret_cast<const char*>(block->data()), block->size());
}

// Comment lines, empty lines and URIs that are not local files are skipped without an error, so
// one web link does not spoil the files around it. Order and duplicates are kept.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  for (std::string_view line : split_lines(uri_list)) {
    if (line.empty() || line.starts_with('#')) continue;
    if (auto path = path_from_file_uri(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

std::string uri_list_from_paths(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) list += "file://" + percent_encode_path(path) + "\r\n";
  return list;
}

std::string gnome_copied_files_from_paths(const std::vector<std::string>& paths) {
  std::string list = "copy";
  for (const std::string& path : paths) list += "\nfile://" + percent_encode_path(path);
  return list;
}

std::expected<std::string, FormatConversionError> dib_from_bmp(std::string_view bmp) {
  // 14 bytes of file header and the 16 that packed_dib_pixel_offset needs make 30, which also
  // covers the read of the pixel offset at byte 10.
  if (bmp.size() < bmp_file_header_bytes + 16 || !bmp.starts_with("BM")) {
    return std::unexpected(FormatConversionError::Malformed);
  }
  const std::string_view dib = bmp.substr(bmp_file_header_bytes);
  auto packed = RARARODAR_TRY(packed_dib_pixel_offset(dib));
  const std::uint64_t pixels_at = read_le32(bmp, 10);
  // The file counts its pixel offset from its own start, the packed offset counts from the DIB,
  // hence the 14 bytes on top. An offset of 0 is taken as no gap.
  const std::uint64_t packed_at = bmp_file_header_bytes + packed;
  if (pixels_at == packed_at || pixels_at == 0) return std::string(dib);
  // Writers may leave a gap before the pixels; a DIB in memory has none.
  if (pixels_at < packed_at || pixels_at > bmp.size()) return std::unexpected(FormatConversionError::Malformed);
  // With a 40-byte header and no palette the pixels belong at 54; if the file puts them at 64, the
  // 10 bytes between are left out. The checks above put `packed` inside the DIB, so neither substr
  // can throw.
  std::string out(dib.substr(0, packed));
  out.append(bmp.substr(pixels_at));
  return out;
}

// Puts a 14-byte file header in front of the unchanged DIB. With a 40-byte header, no masks and no
// palette, the pixel offset written is 54.
std::expected<std::string, FormatConversionError> bmp_from_dib(std::string_view dib) {
  auto packed = RARARODAR_TRY(packed_dib_pixel_offset(dib));
  if (packed > dib.size()) return std::unexpected(FormatConversionError::Malformed);
  const std::uint64_t file_size = bmp_file_header_bytes + dib.size();
  // The size field of the file header has 32 bits, and a larger value would be cut by the cast
  // below.
  if (file_size > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(FormatConversionError::TooLarge);
  std::string bmp = "BM";
  bmp.reserve(file_size);
  append_le32(bmp, static_cast<std::uint32_t>(file_size));
  append_le32(bmp, 0);
  append_le32(bmp, static_cast<std::uint32_t>(bmp_file_header_bytes + packed));
  bmp.append(dib);
  return bmp;
}

// Decodes the DIB and encodes it again as PNG. Only a picture the decoder finds too large is
// reported as TooLarge; other decoding failures and a failed encoding count as malformed.
std::expected<std::string, FormatConversionError> png_from_dib(std::string_view dib) {
  auto image = decode_dib(std::as_bytes(std::span(dib.data(), dib.size())), std::numeric_limits<std::uint32_t>::max());
  if (!image) {
    return std::unexpected(image.error() == DibError::TooLarge ? FormatConversionError::TooLarge
                                                               : FormatConversionError::Malformed);
  }
  auto png = encode_png_image(*image);
  if (!png) return std::unexpected(FormatConversionError::Malformed);
  return std::string(reinterpret_cast<const char*>(png->data()), png->size());
}

}  // namespace rararodar
