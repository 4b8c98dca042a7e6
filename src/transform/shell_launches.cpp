/*
 * Checks a URL or a file path and hands it to the desktop opener only when it passes; both entry
 * points end in `launch`, which turns the opener's yes or no into a result.
 */
#include "transform/shell_launches.h"

#include <filesystem>
#include <string>

#include "common/clock.h"
#include "common/utf.h"
#include "transform/url_checks.h"

namespace rararodar {
namespace {

ShellLaunchResult launch(DesktopOpener& opener, std::string_view target) {
  return opener.open(std::string(target)) ? ShellLaunchResult::Opened : ShellLaunchResult::LaunchFailed;
}

}  // namespace

ShellLaunchResult open_url_checked(std::string_view url, const std::atomic<uint8_t>& cancel_flag,
                                   DesktopOpener& opener) {
  if (!is_openable_url(url)) return ShellLaunchResult::Invalid;
  if (is_cancel_flag_set(cancel_flag)) return ShellLaunchResult::Cancelled;
  return launch(opener, url);
}

ShellLaunchResult shell_open(std::string_view path, DesktopOpener& opener) {
  if (path.empty() || path.find('\0') != std::string_view::npos || !is_valid_utf8(path)) {
    return ShellLaunchResult::Invalid;
  }
  const std::filesystem::path file(path);
  // With this error-code overload a status query that fails returns false and so gives Invalid
  // instead of throwing.
  std::error_code error;
  if (!file.is_absolute() || !std::filesystem::is_regular_file(file, error)) return ShellLaunchResult::Invalid;
  return launch(opener, path);
}

}  // namespace rararodar
