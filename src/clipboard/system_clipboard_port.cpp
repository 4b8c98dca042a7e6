/*
 * Reads the clipboard into a ClipboardData and writes one back. A read opens the clipboard,
 * collects text, HTML, file paths, image and other formats, closes it, and compares sequence
 * numbers to learn whether the content changed meanwhile. A format that cannot be read or decoded
 * is mostly skipped, while flags record why, so that an empty result gets a fitting error code. A
 * publish encodes its payloads before it opens and empties the clipboard. The ids of the two
 * registered formats are cached between calls.
 */
#include "clipboard/system_clipboard_port.h"

#include "common/utf.h"
#include "formats/cf_dib.h"
#include "formats/cf_hdrop.h"
#include "formats/cf_html.h"
#include "formats/cf_text.h"
#include "formats/png.h"

#include <algorithm>
#include <array>
#include <thread>

namespace rararodar {
namespace {

constexpr std::string_view HTML_FORMAT_NAME = "HTML Format";
constexpr std::string_view PNG_FORMAT_NAME = "PNG";
constexpr std::size_t FORMAT_NAME_UNITS = 255;       // a name buffer of 256 UTF-16 units with its NUL
constexpr std::uint64_t DIB_HEADER_ALLOWANCE = 124;  // the largest bitmap header (BITMAPV5HEADER)

// Closes the clipboard on every way out of a scope that opened it.
class OpenClipboard {
 public:
  // The caller must already have opened the clipboard; this object only closes it. Copying is
  // deleted because two copies would close it twice.
  explicit OpenClipboard(ClipboardSystem& system) : system_(system) {}
  ~OpenClipboard() { system_.close(); }
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;

 private:
  ClipboardSystem& system_;
};

// Names a format that has no usable name, such as "format-50000". format_number_for_publish
// compares against this form, so both must change together.
std::string numbered_format_name(ClipboardFormat format) { return "format-" + std::to_string(format); }

// The name as a 256-unit name buffer would give it: at most 255 UTF-16 units, unpaired surrogates replaced.
std::optional<std::string> clipboard_format_name(ClipboardSystem& system, ClipboardFormat format) {
  auto name = system.format_name(format);
  if (!name || name->empty()) return std::nullopt;
  auto units = utf8_to_utf16(*name);
  if (!units) return std::nullopt;
  // The cut can fall inside a surrogate pair, hence the lossy conversion back.
  if (units->size() > FORMAT_NAME_UNITS) units->resize(FORMAT_NAME_UNITS);
  return utf16_to_utf8_lossy(*units);
}

}  // namespace

void sleep_for_clipboard(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::optional<Bgra8Image> capture_bitmap_handle(ClipboardSystem&, std::uint64_t) {
  // A bitmap handle is a Windows drawing object; this system offers bitmaps only as DIB and PNG bytes.
  return std::nullopt;
}

SystemClipboardPort::SystemClipboardPort(ClipboardSystem& system, ClipboardLimits limits, ClipboardWait wait)
    : system_(system), limits_(limits), wait_(std::move(wait)) {}

// Caches a successful registration only. A failure, or the number 0, leaves the cache empty, so
// the next call tries again.
std::optional<ClipboardFormat> SystemClipboardPort::registered_format(std::optional<ClipboardFormat>& cache,
                                                                      std::string_view name) {
  if (cache) return cache;
  auto number = system_.register_format(name);
  if (!number || *number == 0) return std::nullopt;
  cache = *number;
  return cache;
}

std::optional<ClipboardFormat> SystemClipboardPort::html_format_id() {
  return registered_format(html_format_id_, HTML_FORMAT_NAME);
}

std::optional<ClipboardFormat> SystemClipboardPort::png_format_id() {
  return registered_format(png_format_id_, PNG_FORMAT_NAME);
}

// Failed and empty reads look the same to the caller, so a returned block has at least one byte.
// Callers that must know of an oversized block use read_format directly.
std::optional<std::vector<std::byte>> SystemClipboardPort::read_clipboard_global(ClipboardFormat format,
                                                                                 std::uint64_t max_bytes) {
  auto bytes = system_.read_format(format, max_bytes);
  if (!bytes || bytes->empty()) return std::nullopt;
  return std::move(*bytes);
}

// Too long a list counts as a failed one; read_other_formats then adds nothing.
std::optional<std::vector<ClipboardFormat>> SystemClipboardPort::enumerate_clipboard_formats() {
  auto formats = system_.enumerate_formats();
  if (!formats || formats->size() > MAX_ENUMERATED_FORMATS) return std::nullopt;
  return std::move(*formats);
}

// Unicode text has priority. Once CF_UNICODETEXT is offered, its result stands, and CF_TEXT is not
// tried even if decoding fails.
std::optional<std::string> SystemClipboardPort::read_text() {
  if (system_.format_available(CF_UNICODETEXT)) {
    // UTF-8 never needs fewer bytes than UTF-16 needs units, so a text within the limit fits in
    // two bytes per unit plus a two-byte NUL: a limit of 10 reads up to 22 bytes.
    auto bytes = system_.read_format(CF_UNICODETEXT, 2 * limits_.max_text_bytes + 2);
    if (!bytes && bytes.error() == ClipboardSystemError::TooLarge) text_too_large_ = true;
    if (!bytes || bytes->empty()) return std::nullopt;
    auto text = decode_unicode_text(*bytes);
    // A text that fits its UTF-16 block but not the UTF-8 limit is skipped like a larger one, so the rest of
    // the copy (image, HTML, ...) is still read.
    if (text && text->size() > limits_.max_text_bytes) text_too_large_ = true;
    if (!text || text->size() > limits_.max_text_bytes) return std::nullopt;
    return std::move(*text);
  }
  if (system_.format_available(CF_TEXT)) {
    // The extra byte leaves room for the closing NUL.
    auto bytes = read_clipboard_global(CF_TEXT, limits_.max_text_bytes + 1);
    if (!bytes) return std::nullopt;
    auto text = decode_ansi_text(*bytes);
    if (!text) return std::nullopt;
    return std::move(*text);
  }
  return std::nullopt;
}

// Tries the bitmap handle, then CF_DIBV5, CF_DIB and PNG. An oversized form sets image_too_large_
// but does not end the search, so a smaller form can still succeed. The flag matters only if the
// whole read ends up empty.
std::optional<Bgra8Image> SystemClipboardPort::read_image(ClipboardFormat png_format) {
  if (system_.format_available(CF_BITMAP)) {
    if (auto image = capture_bitmap_handle(system_, limits_.max_image_bytes)) return image;
  }
  // Works like read_clipboard_global but also notes an oversized block, which that method would
  // hide.
  auto read_image_bytes = [&](ClipboardFormat format, std::uint64_t max_bytes) -> std::optional<std::vector<std::byte>> {
    auto bytes = system_.read_format(format, max_bytes);
    if (!bytes && bytes.error() == ClipboardSystemError::TooLarge) image_too_large_ = true;
    if (!bytes || bytes->empty()) return std::nullopt;
    return std::move(*bytes);
  };
  // First success wins: a DIB that cannot be decoded still leaves the other forms to try.
  for (ClipboardFormat dib_format : {CF_DIBV5, CF_DIB}) {
    // The allowance admits a header on top of the largest permitted pixel data; decode_dib is then
    // given the pixel limit itself.
    if (!system_.format_available(dib_format)) continue;
    if (auto bytes = read_image_bytes(dib_format, limits_.max_image_bytes + DIB_HEADER_ALLOWANCE)) {
      auto image = decode_dib(*bytes, limits_.max_image_bytes);
      if (image) return std::move(*image);
      if (image.error() == DibError::TooLarge) image_too_large_ = true;
    }
  }
  if (system_.format_available(png_format)) {
    if (auto bytes = read_image_bytes(png_format, limits_.max_image_bytes)) {
      auto image = decode_png_image(*bytes, limits_.max_image_bytes);
      if (image) return std::move(*image);
      if (image.error() == PngImageError::TooLarge) image_too_large_ = true;
    }
  }
  return std::nullopt;
}

// Called when no image could be decoded, to keep the undecoded bytes instead. Forms that are
// missing, empty or above the unknown-format limit are left out.
std::vector<UnknownFormatSummary> SystemClipboardPort::read_raw_image_formats(ClipboardFormat png_format) {
  const std::array<std::pair<ClipboardFormat, const char*>, 3> raw_formats = {
      {{CF_DIBV5, "CF_DIBV5"}, {CF_DIB, "CF_DIB"}, {png_format, "PNG"}}};
  std::vector<UnknownFormatSummary> formats;
  for (const auto& [format, name] : raw_formats) {
    if (!system_.format_available(format)) continue;
    auto bytes = read_clipboard_global(format, limits_.max_unknown_format_bytes);
    if (!bytes) continue;
    const std::uint64_t length = bytes->size();
    formats.push_back(UnknownFormatSummary{format, name, length, std::move(*bytes)});
  }
  return formats;
}

// Appends to the list that may already hold raw image forms, so both share one count limit.
void SystemClipboardPort::read_other_formats(std::vector<UnknownFormatSummary>& formats, ClipboardFormat html_format,
                                             ClipboardFormat png_format) {
  // These formats have their own readers; listing them again would duplicate their content.
  const std::array<ClipboardFormat, 8> known = {CF_UNICODETEXT, CF_TEXT,  html_format, CF_HDROP,
                                                CF_BITMAP,      CF_DIBV5, CF_DIB,      png_format};
  // The comparison keeps the unsigned subtraction from wrapping when the list is already full.
  // With a limit of 8 and 3 entries, 5 remain and up to 6 are taken, which makes 9 and exceeds the
  // limit.
  const std::uint64_t remaining =
      limits_.max_unknown_formats > formats.size() ? limits_.max_unknown_formats - formats.size() : 0;
  // One more than allowed is taken so that too many formats fail the assembly instead of being cut silently.
  const std::uint64_t wanted = remaining + 1;
  std::uint64_t taken = 0;
  for (ClipboardFormat format : enumerate_clipboard_formats().value_or(std::vector<ClipboardFormat>{})) {
    if (taken == wanted) break;
    if (std::find(known.begin(), known.end(), format) != known.end()) continue;
    UnknownFormatSummary summary;
    summary.format_id = format;
    summary.name = clipboard_format_name(system_, format).value_or(numbered_format_name(format));
    // May hold nothing when the read fails or the block is too large. The entry still records id
    // and name, and prepare_clipboard_payloads skips it.
    summary.bytes = read_clipboard_global(format, limits_.max_unknown_format_bytes);
    formats.push_back(std::move(summary));
    ++taken;
  }
}

// Needs an open clipboard. A part that fails to decode stays unset, and assemble_clipboard_data
// judges what is left.
std::expected<ClipboardData, ClipboardDataError> SystemClipboardPort::read_open_clipboard(ClipboardFormat html_format,
                                                                                          ClipboardFormat png_format) {
  // Cleared for each read, since a retry may meet different content and must not inherit the
  // reasons of the last one.
  image_too_large_ = false;
  text_too_large_ = false;
  const auto offered = system_.enumerate_formats();
  // True only for a list that was obtained and is empty; a failed listing is not taken as an empty
  // clipboard.
  nothing_offered_ = offered && offered->empty();
  ClipboardParts parts;
  parts.text = read_text();

  if (system_.format_available(html_format)) {
    if (auto bytes = read_clipboard_global(html_format, limits_.max_html_bytes + 1)) {
      // back() is valid because read_clipboard_global never returns an empty block. One closing
      // NUL is removed, the one that publishing adds.
      if (bytes->back() == std::byte{0}) bytes->pop_back();
      std::string document(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      if (auto html = parse_cf_html(std::move(document), limits_.max_html_bytes)) parts.html = std::move(*html);
    }
  }

  if (system_.format_available(CF_HDROP)) {
    if (auto bytes = read_clipboard_global(CF_HDROP, limits_.max_total_bytes)) {
      if (auto paths = decode_file_drop(*bytes, {limits_.max_file_paths, limits_.max_path_bytes}))
        parts.file_paths = std::move(*paths);
    }
  }

  parts.image = read_image(png_format);
  // Raw image bytes are kept only when no form could be decoded, so the image is not held twice.
  if (!parts.image) parts.unknown_formats = read_raw_image_formats(png_format);
  read_other_formats(parts.unknown_formats, html_format, png_format);
  return assemble_clipboard_data(std::move(parts), limits_);
}

std::expected<ClipboardData, ClipboardDataError> SystemClipboardPort::read_then_close(ClipboardFormat html_format,
                                                                                      ClipboardFormat png_format) {
  // The guard closes the clipboard as this method returns, before read_clipboard_item compares
  // sequence numbers.
  OpenClipboard open(system_);
  return read_open_clipboard(html_format, png_format);
}

// The order decides when several reasons hold: an oversized text beside an oversized image gives
// the text code. Errors other than Empty give CLIPBOARD_UNAVAILABLE.
std::string SystemClipboardPort::read_failure(ClipboardDataError error) const {
  // Nothing else was there to keep: the user is told why the copy was not kept.
  if (error == ClipboardDataError::Empty && text_too_large_) return std::string(CLIPBOARD_TEXT_TOO_LARGE);
  if (error == ClipboardDataError::Empty && image_too_large_) return std::string(CLIPBOARD_TOO_LARGE);
  if (error == ClipboardDataError::Empty && nothing_offered_) return std::string(CLIPBOARD_EMPTY);
  return std::string(CLIPBOARD_UNAVAILABLE);
}

// Failed openings and reads overtaken by a change draw on the same number of attempts, but only a
// failed opening waits before the next.
std::expected<ClipboardData, std::string> SystemClipboardPort::read_clipboard_item() {
  const auto html_format = html_format_id();
  const auto png_format = png_format_id();
  if (!html_format || !png_format) return std::unexpected(std::string(CLIPBOARD_UNAVAILABLE));

  for (int attempt = 1; attempt <= CLIPBOARD_ATTEMPTS; ++attempt) {
    // Taken before opening, so a change between this line and the end of the read shows as a
    // different number.
    const std::uint32_t sequence = system_.sequence_number();
    if (!system_.open()) {
      if (attempt < CLIPBOARD_ATTEMPTS) wait_(CLIPBOARD_RETRY_WAIT);
      continue;
    }
    auto result = read_then_close(*html_format, *png_format);
    // A result counts, whether content or error, only if the number stayed the same. If it was 41
    // before and is 42 now, the result is dropped and the next attempt starts.
    if (system_.sequence_number() == sequence) {
      if (!result) return std::unexpected(read_failure(result.error()));
      return std::move(*result);
    }
    // The content changed under the read. Another program can replace it at any moment here (an open
    // clipboard does not hold other owners off), and the new content is already there: read it at once, since
    // a program that copies again soon takes it away with it.
  }
  return std::unexpected(std::string(CLIPBOARD_BUSY));
}

std::expected<ClipboardData, std::string> SystemClipboardPort::read_clipboard_change(std::uint32_t sequence) {
  const auto html_format = html_format_id();
  const auto png_format = png_format_id();
  if (!html_format || !png_format) return std::unexpected(std::string(CLIPBOARD_UNAVAILABLE));
  auto opened = system_.open_change(sequence);
  // An opening that gave something other than the kept content must be closed first, because
  // read_clipboard_item opens the clipboard itself.
  if (!opened || *opened != OpenedContent::Kept) {
    if (opened) system_.close();
    return read_clipboard_item();
  }
  // A kept content cannot change under the read.
  auto result = read_then_close(*html_format, *png_format);
  if (!result) return std::unexpected(read_failure(result.error()));
  return std::move(*result);
}

// A registered format's number belongs to the process that registered its name, and a stored item outlives it:
// the same number may name another format now, or none. Such a format is published under its name, registered
// again; predefined formats and formats read without a name keep their number.
std::optional<ClipboardFormat> SystemClipboardPort::format_number_for_publish(const UnknownFormatSummary& format) {
  // A name such as "format-50000" on format 50000 was made up by numbered_format_name when the
  // real one could not be read. Registering it would create a format that no other program knows.
  if (format.format_id < FIRST_REGISTERED_CLIPBOARD_FORMAT || !format.name || format.name->empty() ||
      *format.name == numbered_format_name(format.format_id)) {
    return format.format_id;
  }
  auto number = system_.register_format(*format.name);
  if (!number) return std::nullopt;
  return *number;
}

// Runs before the clipboard is opened, so an encoding failure leaves the old content in place. One
// failed part fails the whole set, and nothing is published without it.
std::optional<std::vector<ClipboardPayload>> SystemClipboardPort::prepare_clipboard_payloads(
    const ClipboardData& data) {
  const auto html_format = html_format_id();
  if (!html_format) return std::nullopt;

  std::vector<ClipboardPayload> payloads;
  if (data.text()) {
    auto bytes = encode_unicode_text(*data.text());
    if (!bytes) return std::nullopt;
    payloads.push_back({CF_UNICODETEXT, std::move(*bytes)});
  }
  if (data.html()) {
    const std::string& document = data.html()->document();
    // The added byte stays zero and serves as the closing NUL: a document of 300 bytes gives 301.
    std::vector<std::byte> bytes(document.size() + 1);
    std::transform(document.begin(), document.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
    payloads.push_back({*html_format, std::move(bytes)});
  }
  if (!data.file_paths().empty()) {
    auto bytes = encode_file_drop(data.file_paths());
    if (!bytes) return std::nullopt;
    payloads.push_back({CF_HDROP, std::move(*bytes)});
  }
  if (data.image()) {
    auto bytes = encode_dib(*data.image());
    if (!bytes) return std::nullopt;
    payloads.push_back({CF_DIB, std::move(*bytes)});
  }
  for (const auto& format : data.unknown_formats()) {
    // Known by id and name alone, with no bytes to publish.
    if (!format.bytes) continue;
    auto number = format_number_for_publish(format);
    if (!number) return std::nullopt;
    payloads.push_back({*number, *format.bytes});
  }
  // An empty set counts as failure; otherwise the clipboard would be emptied and nothing put in
  // its place.
  if (payloads.empty()) return std::nullopt;
  return payloads;
}

bool SystemClipboardPort::open_with_retries() {
  for (int attempt = 1; attempt <= CLIPBOARD_ATTEMPTS; ++attempt) {
    if (system_.open()) return true;
    if (attempt < CLIPBOARD_ATTEMPTS) wait_(CLIPBOARD_RETRY_WAIT);
  }
  return false;
}

// Takes the payloads by value because their bytes are moved into the system one by one. If opening
// or emptying fails, it returns early without setting the sequence number.
ClipboardWriteResult SystemClipboardPort::write_clipboard_payloads(std::vector<ClipboardPayload> payloads) {
  ClipboardWriteResult result;
  if (!open_with_retries()) {
    result.kind = ClipboardWriteResult::Kind::NotOpened;
    return result;
  }
  {
    // The inner scope ends the guard's life, so the clipboard is closed before the sequence number
    // is read below.
    OpenClipboard open(system_);
    if (!system_.empty()) {
      result.kind = ClipboardWriteResult::Kind::NotEmptied;
      return result;
    }
    result.kind = ClipboardWriteResult::Kind::Written;
    for (auto& payload : payloads) {
      if (!system_.set_format(payload.format, std::move(payload.bytes))) {
        // Stops at the first refused format. The old content is already gone and the formats set
        // so far remain, which is why this is kept apart from a plain failure.
        result.kind = ClipboardWriteResult::Kind::PartiallyWritten;
        break;
      }
      result.formats_written.push_back(payload.format);
    }
  }
  result.sequence_number = system_.sequence_number();
  return result;
}

std::expected<std::uint32_t, std::string> SystemClipboardPort::publish_clipboard_item(const ClipboardData& data) {
  auto payloads = prepare_clipboard_payloads(data);
  if (!payloads) return std::unexpected(std::string(CLIPBOARD_UNAVAILABLE));
  const ClipboardWriteResult written = write_clipboard_payloads(std::move(*payloads));
  // A partial write is reported as an error even though the clipboard has changed. A clipboard
  // that could not be emptied shares the final code with payloads that could not be prepared.
  switch (written.kind) {
    case ClipboardWriteResult::Kind::Written: return written.sequence_number;
    case ClipboardWriteResult::Kind::PartiallyWritten: return std::unexpected(std::string(CLIPBOARD_PARTIAL_PUBLISH));
    case ClipboardWriteResult::Kind::NotOpened: return std::unexpected(std::string(CLIPBOARD_BUSY));
    case ClipboardWriteResult::Kind::NotEmptied: break;
  }
  return std::unexpected(std::string(CLIPBOARD_UNAVAILABLE));
}

}  // namespace rararodar
