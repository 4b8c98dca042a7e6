#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

// Starts the desktop's screen clipping; the clip arrives later as a clipboard change.
class ScreenClipLauncher {
 public:
  virtual ~ScreenClipLauncher() = default;
  // Nothing, or the error text: kScreenClipToolMissing when no tool is installed,
  // "screen_capture_launch_failed" when none that is started keeps running.
  [[nodiscard]] virtual std::expected<void, std::string> launch() = 0;
};

inline constexpr std::string_view kScreenClipToolMissing = "screen_capture_tool_missing";

// The first screen-clip tool found in PATH that starts, in region mode copying to the clipboard; each is
// started with an argument list, never through a shell.
[[nodiscard]] std::expected<void, std::string> launch_screen_clip();
// The same over an explicit search path (colon-separated folders).
[[nodiscard]] std::expected<void, std::string> launch_screen_clip_from(std::string_view search_path);

class DesktopScreenClipLauncher final : public ScreenClipLauncher {
 public:
  [[nodiscard]] std::expected<void, std::string> launch() override { return launch_screen_clip(); }
};

}  // namespace rararodar
