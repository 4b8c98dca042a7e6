/*
 * Looks for known desktop clipping programs in a colon-separated search path and starts one
 * detached, with fixed arguments. Tools are tried in table order: one that is absent or fails its
 * start check gives way to the next, and the first success ends the search. The error text
 * separates "none found" from "found, but none started".
 */
#include "platform/screen_clip.h"

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/process_launch.h"

namespace rararodar {
namespace {

struct ScreenClipTool {
  const char* program;
  std::vector<std::string> arguments;  // region selection, result to the clipboard, no file
};

// The order is the preference: with both spectacle and flameshot installed, flameshot is started
// only if spectacle fails.
const std::vector<ScreenClipTool>& screen_clip_tools() {
  static const std::vector<ScreenClipTool> tools = {
      {"gnome-screenshot", {"--area", "--clipboard"}},
      {"spectacle", {"--background", "--region", "--clipboard", "--nonotify"}},
      {"xfce4-screenshooter", {"--region", "--clipboard"}},
      {"flameshot", {"gui", "--clipboard"}},
  };
  return tools;
}

// A tool that refuses its arguments or finds no display ends at once; one that waits for the user's
// selection is running.
constexpr std::chrono::milliseconds kStartCheck{300};

// Only absolute folders count: of "/a::b", just "/a" is searched, so the current folder never
// supplies a program.
std::optional<std::filesystem::path> find_in_search_path(std::string_view search_path, std::string_view program) {
  size_t start = 0;
  while (start <= search_path.size()) {
    // Without a further colon, find gives npos, which min cuts to the text's length; start then
    // becomes length + 1 and the loop ends.
    const size_t end = std::min(search_path.find(':', start), search_path.size());
    const std::string_view folder = search_path.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      const std::filesystem::path candidate = std::filesystem::path(folder) / program;
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, std::string> launch_screen_clip_from(std::string_view search_path) {
  bool installed = false;
  for (const ScreenClipTool& tool : screen_clip_tools()) {
    const auto program = find_in_search_path(search_path, tool.program);
    if (!program) continue;
    installed = true;
    std::vector<std::string> argv = {program->string()};
    argv.insert(argv.end(), tool.arguments.begin(), tool.arguments.end());
    if (launch_detached(argv, kStartCheck)) return {};
  }
  return std::unexpected(std::string(installed ? "screen_capture_launch_failed" : kScreenClipToolMissing));
}

std::expected<void, std::string> launch_screen_clip() {
  const char* path = std::getenv("PATH");
  // The fallback serves an unset PATH only; an empty one is passed on and finds nothing.
  return launch_screen_clip_from(path ? path : "/usr/local/bin:/usr/bin:/bin");
}

}  // namespace rararodar
