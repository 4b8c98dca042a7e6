#pragma once

// The one in-memory form of clipboard content: up to five parts (text, HTML, image, file paths, formats the
// program does not interpret). Values exist only through assemble_clipboard_data, so every ClipboardData
// satisfies the size and shape rules of ClipboardLimits.

#include "formats/bgra8_image.h"
#include "formats/cf_html.h"
#include "formats/clipboard_data_error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

struct ClipboardLimits {
  std::uint64_t max_text_bytes = 4'194'304;
  std::uint64_t max_html_bytes = 8'388'608;
  std::uint64_t max_image_bytes = 67'108'864;
  std::uint64_t max_file_paths = 1'024;
  std::uint64_t max_path_bytes = 32'768;  // UTF-16 bytes, two per code unit
  std::uint64_t max_unknown_formats = 256;
  std::uint64_t max_format_name_bytes = 1'024;
  std::uint64_t max_unknown_format_bytes = 8'388'608;
  std::uint64_t max_total_bytes = 83'886'080;

  friend bool operator==(const ClipboardLimits&, const ClipboardLimits&) = default;
};

// A clipboard format the program does not interpret, kept so it can be shown and written back.
struct UnknownFormatSummary {
  std::uint32_t format_id = 0;
  std::optional<std::string> name;  // registered name, or "format-<number>"
  std::optional<std::uint64_t> estimated_bytes;
  std::optional<std::vector<std::byte>> bytes;

  friend bool operator==(const UnknownFormatSummary&, const UnknownFormatSummary&) = default;
};

// Bit mask values of the four kinds of content.
enum class ClipboardDataKind : std::uint32_t {
  Text = 1,
  Html = 2,
  Image = 4,
  FilePaths = 8,
};

struct ClipboardDataKinds {
  bool text = false;
  bool html = false;
  bool image = false;
  bool file_paths = false;
  bool unknown_formats = false;

  friend bool operator==(const ClipboardDataKinds&, const ClipboardDataKinds&) = default;
};

// The parts of a ClipboardData, taken apart (for callers that consume a value and build a new one).
struct ClipboardParts {
  std::optional<std::string> text;
  std::optional<CfHtml> html;
  std::optional<Bgra8Image> image;
  std::vector<std::string> file_paths;  // UTF-8 texts of Windows-style paths, in clipboard order
  std::vector<UnknownFormatSummary> unknown_formats;
};

class ClipboardData {
 public:
  const std::optional<std::string>& text() const { return parts_.text; }
  const std::optional<CfHtml>& html() const { return parts_.html; }
  const std::optional<Bgra8Image>& image() const { return parts_.image; }
  const std::vector<std::string>& file_paths() const { return parts_.file_paths; }
  const std::vector<UnknownFormatSummary>& unknown_formats() const { return parts_.unknown_formats; }

  ClipboardParts take_parts() && { return std::move(parts_); }

  friend bool operator==(const ClipboardData& a, const ClipboardData& b) {
    return a.parts_.text == b.parts_.text && a.parts_.html == b.parts_.html && a.parts_.image == b.parts_.image &&
           a.parts_.file_paths == b.parts_.file_paths && a.parts_.unknown_formats == b.parts_.unknown_formats;
  }

 private:
  friend std::expected<ClipboardData, ClipboardDataError> assemble_clipboard_data(ClipboardParts parts,
                                                                                 const ClipboardLimits& limits);
  explicit ClipboardData(ClipboardParts parts) : parts_(std::move(parts)) {}

  ClipboardParts parts_;
};

// Checks every part and the total size, in a fixed order, and stops at the first failure.
[[nodiscard]] std::expected<ClipboardData, ClipboardDataError> assemble_clipboard_data(ClipboardParts parts,
                                                                        const ClipboardLimits& limits = {});
[[nodiscard]] std::expected<ClipboardData, ClipboardDataError> assemble_clipboard_data(
    std::optional<std::string> text, std::optional<CfHtml> html, std::optional<Bgra8Image> image,
    std::vector<std::string> file_paths, std::vector<UnknownFormatSummary> unknown_formats,
    const ClipboardLimits& limits = {});

ClipboardDataKinds clipboard_data_kinds(const ClipboardData& data);

// Whether an unknown format carries an image: the bitmap, DIB and DIBV5 ids, or a registered image name in any case.
bool is_image_format_id(std::uint64_t format_id);
bool is_image_format_name(std::string_view name);

// One UTF-8 text per path; bytes that are not valid UTF-8 (such as an encoded lone surrogate) become U+FFFD.
std::vector<std::string> file_path_texts(std::span<const std::string> paths);

}  // namespace rararodar
