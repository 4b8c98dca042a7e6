#include "clipboard/clipboard_data.h"

#include "common/ascii.h"
#include "common/try.h"
#include "common/utf.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace rararodar {
namespace {

using Error = ClipboardDataError;

constexpr std::uint64_t FORMAT_TEXT_BYTES = BGRA8_IMAGE_FORMAT.size();

bool add_checked(std::uint64_t& total, std::uint64_t amount) {
  if (amount > UINT64_MAX - total) return false;
  total += amount;
  return true;
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }


[[nodiscard]] std::expected<void, Error> check_image(const Bgra8Image& image, const ClipboardLimits& limits) {
  if (image.pixels().empty() || image.width() == 0 || image.height() == 0 || image.stride() == 0 ||
      image.format() != BGRA8_IMAGE_FORMAT) {
    return std::unexpected(Error::InvalidImageMetadata);
  }
  if (image.pixels().size() > limits.max_image_bytes) return std::unexpected(Error::LimitExceeded);
  if (image.width() > MAX_IMAGE_WIDTH) return std::unexpected(Error::SizeOverflow);
  if (!bgra8_layout_consistent(image.pixels().size(), image.width(), image.height(), image.stride())) {
    return std::unexpected(Error::InvalidImageMetadata);
  }
  return {};
}

// Returns the UTF-16 byte length of a valid path.
[[nodiscard]] std::expected<std::uint64_t, Error> check_path(std::string_view path, const ClipboardLimits& limits) {
  // Paths are held as UTF-8; a lone surrogate can only appear as invalid UTF-8, which the conversion refuses.
  auto units = utf8_to_utf16(path);
  if (!units || units->empty()) return std::unexpected(Error::InvalidFilePath);
  if (units->find(u'\0') != std::u16string::npos) return std::unexpected(Error::InvalidFilePath);
  const std::uint64_t bytes = 2ull * units->size();
  if (bytes > limits.max_path_bytes) return std::unexpected(Error::LimitExceeded);
  return bytes;
}

[[nodiscard]] std::expected<void, Error> check_unknown_format(const UnknownFormatSummary& format, const ClipboardLimits& limits,
                                                std::uint64_t& total) {
  if (format.format_id == 0) return std::unexpected(Error::InvalidUnknownFormat);
  if (format.name && (format.name->empty() || has_nul(*format.name))) {
    return std::unexpected(Error::InvalidUnknownFormat);
  }
  if (format.name && format.name->size() > limits.max_format_name_bytes) return std::unexpected(Error::LimitExceeded);
  if (format.estimated_bytes && *format.estimated_bytes > limits.max_unknown_format_bytes) {
    return std::unexpected(Error::LimitExceeded);
  }
  if (format.bytes && format.bytes->size() > limits.max_unknown_format_bytes) {
    return std::unexpected(Error::LimitExceeded);
  }
  std::uint64_t size = 0;
  if (format.bytes) {
    size = format.bytes->size();
  } else if (format.estimated_bytes) {
    size = *format.estimated_bytes;
  }
  if (!add_checked(total, size)) return std::unexpected(Error::SizeOverflow);
  if (format.name && !add_checked(total, format.name->size())) return std::unexpected(Error::SizeOverflow);
  return {};
}

bool is_image_format(const UnknownFormatSummary& format) {
  return is_image_format_id(format.format_id) || (format.name && is_image_format_name(*format.name));
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t offset = 0;
  while (offset < text.size()) {
    auto decoded = decode_utf8_at(text, offset);
    if (decoded) {
      out.append(text.substr(offset, decoded->length));
      offset += decoded->length;
      continue;
    }
    append_utf8(out, U'\uFFFD');
    // A surrogate in UTF-8 form (ED A0..BF 80..BF) stands for one unpaired UTF-16 unit: one replacement.
    const bool encoded_surrogate = offset + 2 < text.size() && static_cast<unsigned char>(text[offset]) == 0xED &&
                                   (static_cast<unsigned char>(text[offset + 1]) & 0xE0) == 0xA0 &&
                                   (static_cast<unsigned char>(text[offset + 2]) & 0xC0) == 0x80;
    offset += encoded_surrogate ? 3 : 1;
  }
  return out;
}

}  // namespace

std::expected<ClipboardData, ClipboardDataError> assemble_clipboard_data(ClipboardParts parts,
                                                                        const ClipboardLimits& limits) {
  std::uint64_t total = 0;
  if (parts.text) {
    if (parts.text->empty()) return std::unexpected(Error::Empty);
    if (has_nul(*parts.text)) return std::unexpected(Error::EmbeddedNul);
    if (parts.text->size() > limits.max_text_bytes) return std::unexpected(Error::LimitExceeded);
    total = parts.text->size();
  }
  if (parts.file_paths.size() > limits.max_file_paths ||
      parts.unknown_formats.size() > limits.max_unknown_formats) {
    return std::unexpected(Error::LimitExceeded);
  }
  if (parts.html) {
    if (parts.html->document().size() > limits.max_html_bytes) return std::unexpected(Error::LimitExceeded);
    if (!add_checked(total, parts.html->document().size())) return std::unexpected(Error::SizeOverflow);
  }
  if (parts.image) {
    RARARODAR_TRY(check_image(*parts.image, limits));
    if (!add_checked(total, parts.image->pixels().size()) || !add_checked(total, FORMAT_TEXT_BYTES)) {
      return std::unexpected(Error::SizeOverflow);
    }
  }
  for (const auto& path : parts.file_paths) {
    auto bytes = RARARODAR_TRY(check_path(path, limits));
    if (!add_checked(total, bytes)) return std::unexpected(Error::SizeOverflow);
  }
  for (const auto& format : parts.unknown_formats) {
    RARARODAR_TRY(check_unknown_format(format, limits, total));
  }
  if (total > limits.max_total_bytes) return std::unexpected(Error::LimitExceeded);
  if (!parts.text && !parts.html && !parts.image && parts.file_paths.empty() && parts.unknown_formats.empty()) {
    return std::unexpected(Error::Empty);
  }
  return ClipboardData(std::move(parts));
}

std::expected<ClipboardData, ClipboardDataError> assemble_clipboard_data(
    std::optional<std::string> text, std::optional<CfHtml> html, std::optional<Bgra8Image> image,
    std::vector<std::string> file_paths, std::vector<UnknownFormatSummary> unknown_formats,
    const ClipboardLimits& limits) {
  return assemble_clipboard_data(ClipboardParts{std::move(text), std::move(html), std::move(image),
                                                std::move(file_paths), std::move(unknown_formats)},
                                 limits);
}

ClipboardDataKinds clipboard_data_kinds(const ClipboardData& data) {
  ClipboardDataKinds kinds;
  kinds.text = data.text().has_value();
  kinds.html = data.html().has_value();
  kinds.file_paths = !data.file_paths().empty();
  kinds.unknown_formats = !data.unknown_formats().empty();
  kinds.image = data.image().has_value() ||
                std::any_of(data.unknown_formats().begin(), data.unknown_formats().end(), is_image_format);
  return kinds;
}

bool is_image_format_id(std::uint64_t format_id) { return format_id == 2 || format_id == 8 || format_id == 17; }

bool is_image_format_name(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kImageNames = {
      "PNG", "JFIF", "JPEG", "WEBP", "TIFF", "CF_TIFF", "IMAGE/JPEG", "IMAGE/WEBP"};
  return std::ranges::find(kImageNames, ascii_uppercase(name)) != kImageNames.end();
}

std::vector<std::string> file_path_texts(std::span<const std::string> paths) {
  std::vector<std::string> texts;
  texts.reserve(paths.size());
  for (const auto& path : paths) texts.push_back(is_valid_utf8(path) ? path : repair_utf8(path));
  return texts;
}

}  // namespace rararodar
