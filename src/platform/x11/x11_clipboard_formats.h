#pragma once

// How selection targets stand for the Windows clipboard formats the clipboard code works with, and the byte
// conversions between the two. Knows target names only, never atoms, so it runs without a display.

#include "platform/clipboard_system.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr std::string_view html_format_name = "HTML Format";
inline constexpr std::string_view png_format_name = "PNG";
// A password manager offers this target with the value "secret" next to a password it copies.
inline constexpr std::string_view password_manager_hint_target = "x-kde-passwordManagerHint";

enum class TargetConversion : std::uint8_t {
  Utf8Text,          // CF_UNICODETEXT <-> UTF-8
  Latin1Text,        // CF_TEXT <-> ISO 8859-1 (STRING)
  Html,              // "HTML Format" <-> plain HTML
  UriList,           // CF_HDROP <-> text/uri-list
  GnomeCopiedFiles,  // CF_HDROP <-> "copy" and one URI per line
  Png,               // "PNG" <-> image/png, unchanged
  Bmp,               // CF_DIB <-> a BMP file
  Raw,               // a registered format named by its target, unchanged
};

enum class TargetKind : std::uint8_t {
  Meta,     // part of the selection protocol, never content
  Alias,    // another spelling of a known format that we do not read
  Content,  // stands for a format
};

struct TargetMeaning {
  TargetKind kind = TargetKind::Meta;
  // The format: a predefined number, or (when 0) the registered format with this name.
  ClipboardFormat predefined_format = 0;
  std::string registered_name;
  TargetConversion conversion = TargetConversion::Raw;
  // Among the targets of one format, the lower one is read first.
  int preference = 0;
};

TargetMeaning classify_target(std::string_view target_name);

// The targets that stand for formats, in their order. An owner that offers a picture as PNG or BMP, which we
// read, makes its other encodings (JPEG, PPM, ICO, ... and the PIXMAP and BITMAP drawables) from the same
// picture: those are the one image again, not formats of their own. Vector drawings (SVG, metafiles) are
// what the picture was made from and stay.
std::vector<std::string> targets_without_other_picture_encodings(const std::vector<std::string>& target_names);

enum class FormatConversionError : std::uint8_t {
  Unsupported,  // the format has no X11 form
  Malformed,    // the bytes do not hold what the format promises
  TooLarge,     // the converted bytes would exceed the caller's maximum
};

// One target that we offer for a published format: its name, the type its data is announced with (empty: the
// target's own atom) and the bytes, shared between the targets that carry the same data.
struct OfferedTarget {
  std::string name;
  std::string type_name;
  std::shared_ptr<const std::string> bytes;
  // Instead of `bytes`, for a form that costs too much to make for every copy: made when a requestor first
  // asks for it. Such a target gives way to a format that offers the same target as it is.
  std::function<std::expected<std::string, FormatConversionError>()> make_bytes;
};

// The targets that carry `data` of `format` (`registered_name` names a registered format), best first. A
// picture set as a DIB is offered as a BMP file and, because most programs read pictures only as PNG, as a PNG
// of the same pixels, encoded on request.
[[nodiscard]] std::expected<std::vector<OfferedTarget>, FormatConversionError> offered_targets_for_format(
    ClipboardFormat format, const std::string& registered_name, const std::shared_ptr<const std::string>& data);

// The bytes another program gave for a target, in the Windows form of the target's format.
[[nodiscard]] std::expected<std::string, FormatConversionError> windows_bytes_from_target(TargetConversion conversion,
                                                                                          std::string_view target_bytes,
                                                                                          std::uint64_t max_bytes);

// How many bytes of target data can give at most `max_bytes` of the Windows form.
std::uint64_t target_bytes_limit(TargetConversion conversion, std::uint64_t max_bytes);

// Conversions, exposed for tests.
[[nodiscard]] std::expected<std::string, FormatConversionError> windows_text_from_utf8(std::string_view utf8);
[[nodiscard]] std::expected<std::string, FormatConversionError> utf8_from_windows_text(std::string_view utf16le);
std::string latin1_from_utf8(std::string_view utf8);
std::string utf8_from_latin1(std::string_view latin1);
[[nodiscard]] std::expected<std::vector<std::string>, FormatConversionError> paths_from_drop_files(
    std::string_view block);
[[nodiscard]] std::expected<std::string, FormatConversionError> drop_files_from_paths(
    const std::vector<std::string>& paths);
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);
std::string uri_list_from_paths(const std::vector<std::string>& paths);
std::string gnome_copied_files_from_paths(const std::vector<std::string>& paths);
[[nodiscard]] std::expected<std::string, FormatConversionError> dib_from_bmp(std::string_view bmp);
[[nodiscard]] std::expected<std::string, FormatConversionError> bmp_from_dib(std::string_view dib);
// Refused past 4 GiB of pixels, as a BMP file is past 4 GiB.
[[nodiscard]] std::expected<std::string, FormatConversionError> png_from_dib(std::string_view dib);

}  // namespace rararodar
