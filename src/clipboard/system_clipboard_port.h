#pragma once

// The clipboard port over the clipboard's Windows formats: reads a consistent snapshot into ClipboardData
// and publishes ClipboardData as UTF-16 text, "HTML Format", DROPFILES, a DIB and the kept unknown formats.

#include "clipboard/clipboard_data.h"
#include "clipboard/clipboard_port.h"
#include "platform/clipboard_system.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rararodar {

// How the port waits between attempts; tests pass one that does not sleep.
using ClipboardWait = std::function<void(std::chrono::milliseconds)>;
void sleep_for_clipboard(std::chrono::milliseconds duration);

inline constexpr int CLIPBOARD_ATTEMPTS = 10;
inline constexpr std::chrono::milliseconds CLIPBOARD_RETRY_WAIT{100};
inline constexpr std::size_t MAX_ENUMERATED_FORMATS = 4'096;

struct ClipboardPayload {
  ClipboardFormat format = 0;
  std::vector<std::byte> bytes;
};

// What the write step did (kept apart so the publish rules can be tested on their own).
struct ClipboardWriteResult {
  enum class Kind { Written, PartiallyWritten, NotOpened, NotEmptied };
  Kind kind = Kind::NotOpened;
  std::vector<ClipboardFormat> formats_written;
  std::uint32_t sequence_number = 0;  // read after closing (Written and PartiallyWritten)
};

class SystemClipboardPort final : public ClipboardPort {
 public:
  explicit SystemClipboardPort(ClipboardSystem& system, ClipboardLimits limits = {},
                               ClipboardWait wait = sleep_for_clipboard);

  [[nodiscard]] std::expected<ClipboardData, std::string> read_clipboard_item() override;
  [[nodiscard]] std::expected<ClipboardData, std::string> read_clipboard_change(std::uint32_t sequence) override;
  [[nodiscard]] std::expected<std::uint32_t, std::string> publish_clipboard_item(const ClipboardData& data) override;

  // Numbers of the registered formats "HTML Format" and "PNG", registered on first use and then kept.
  std::optional<ClipboardFormat> html_format_id();
  std::optional<ClipboardFormat> png_format_id();

  // The entries to publish, in order, or nothing when there is nothing to write or a part cannot be encoded.
  std::optional<std::vector<ClipboardPayload>> prepare_clipboard_payloads(const ClipboardData& data);
  ClipboardWriteResult write_clipboard_payloads(std::vector<ClipboardPayload> payloads);

 private:
  std::optional<ClipboardFormat> format_number_for_publish(const UnknownFormatSummary& format);
  std::optional<ClipboardFormat> registered_format(std::optional<ClipboardFormat>& cache, std::string_view name);
  [[nodiscard]] std::expected<ClipboardData, ClipboardDataError> read_open_clipboard(ClipboardFormat html_format,
                                                                                     ClipboardFormat png_format);
  // Reads the clipboard this holder opened, then closes it.
  [[nodiscard]] std::expected<ClipboardData, ClipboardDataError> read_then_close(ClipboardFormat html_format,
                                                                                 ClipboardFormat png_format);
  std::optional<std::vector<std::byte>> read_clipboard_global(ClipboardFormat format, std::uint64_t max_bytes);
  // The error code of a read that failed as a whole.
  std::string read_failure(ClipboardDataError error) const;
  std::optional<std::vector<ClipboardFormat>> enumerate_clipboard_formats();
  std::optional<std::string> read_text();
  std::optional<Bgra8Image> read_image(ClipboardFormat png_format);
  std::vector<UnknownFormatSummary> read_raw_image_formats(ClipboardFormat png_format);
  void read_other_formats(std::vector<UnknownFormatSummary>& formats, ClipboardFormat html_format,
                          ClipboardFormat png_format);
  bool open_with_retries();

  ClipboardSystem& system_;
  ClipboardLimits limits_;
  ClipboardWait wait_;
  std::optional<ClipboardFormat> html_format_id_;
  std::optional<ClipboardFormat> png_format_id_;
  // Set by the last read when an offered image was too large to read or decode.
  bool image_too_large_ = false;
  // Set by the last read when an offered text was larger than the text limit.
  bool text_too_large_ = false;
  // Set by the last read when the clipboard offered no format at all.
  bool nothing_offered_ = false;
};

// No bitmap handles exist here; kept so the image choice order reads as it is meant.
std::optional<Bgra8Image> capture_bitmap_handle(ClipboardSystem& system, std::uint64_t max_pixel_bytes);

}  // namespace rararodar
