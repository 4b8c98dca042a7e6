#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rararodar {

// Where releases are published; build configuration.
inline constexpr std::string_view kUpdateFeedUrl = "https://updates.rararodar.org/rararodar/rararodar/main/autoupdate.xml";
inline constexpr std::string_view kReleasePrefix = "https://releases.rararodar.org/rararodar/rararodar/releases/download/";
// The release host first, then the two hosts it redirects package downloads to.
inline const std::array<std::string, 3> kReleaseDownloadHosts = {"releases.rararodar.org", "assets1.rararodar.org",
                                                                 "assets2.rararodar.org"};
inline constexpr std::string_view kInstallerPackageName = "Rararodar.Installer.deb";
inline constexpr std::string_view kRunningVersionText = "1.0.7";

inline constexpr size_t kFeedBodyLimit = 65536;
inline constexpr size_t kPackageBodyLimit = 536870912;

}  // namespace rararodar
