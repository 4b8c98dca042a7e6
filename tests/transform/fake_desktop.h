/*
 * Stands in for the desktop: both doubles start nothing, record or count what they are asked to
 * do, and return an error value once their fails flag is set.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/desktop_opener.h"
#include "platform/screen_clip.h"

namespace rararodar::test {

class RecordingOpener final : public DesktopOpener {
 public:
  std::expected<void, LaunchError> open(const std::string& target) override {
    // Recorded before the failure check, so a failed open still appears in the list.
    opened.push_back(target);
    if (fails) return std::unexpected(LaunchError::SpawnFailed);
    return {};
  }
  std::vector<std::string> opened;
  bool fails = false;
};

class CountingScreenClipLauncher final : public ScreenClipLauncher {
 public:
  std::expected<void, std::string> launch() override {
    ++launches;
    if (fails) return std::unexpected(std::string("screen_capture_launch_failed"));
    return {};
  }
  int launches = 0;
  bool fails = false;
};

}  // namespace rararodar::test
