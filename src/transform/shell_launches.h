#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/desktop_opener.h"

namespace rararodar {

enum class ShellLaunchResult : uint8_t { Opened = 255, Invalid = 0, Cancelled = 1, LaunchFailed = 4 };

// Opens a URL that passes `is_openable_url` with the desktop's default browser, unless cancelled first.
ShellLaunchResult open_url_checked(std::string_view url, const std::atomic<uint8_t>& cancel_flag,
                                   DesktopOpener& opener);

// Opens an existing regular file (links followed) named by an absolute path with its default application.
ShellLaunchResult shell_open(std::string_view path, DesktopOpener& opener);

}  // namespace rararodar
