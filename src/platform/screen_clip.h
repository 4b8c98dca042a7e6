#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

// Starts the desktop's screen clipping; the clip arrives later as a clipboard change.
class ScreenClipLauncher {
 public:
  virtual ~ScreenClipLauncher() = default;
  // Nothing, or the error text "screen_capture_launch_failed".
  [[nodiscard]] virtual std::expected<void, std::string> launch() = 0;
};

// The first screen-clip tool found in PATH that starts, in region mode copying to the clipboard.
[[nodiscard]] std::expected<void, std::string> launch_screen_clip();
// The same over an explicit search path (colon-separated folders).
[[nodiscard]] std::expected<void, std::string> launch_screen_clip_from(std::string_view search_path);

class DesktopScreenClipLauncher final : public ScreenClipLauncher {
 public:
  [[nodiscard]] std::expected<void, std::string> launch() override { return launch_screen_clip(); }
};

}  // namespace rararodar
