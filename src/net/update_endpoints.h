#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rararodar {

// Where releases are published; build configuration. No release host is set up yet: the reserved
// ".invalid" names never resolve, so a check fails without contacting anyone.
inline constexpr std::string_view kUpdateFeedUrl = "https://updates.rararodar.invalid/rararodar/rararodar/main/autoupdate.xml";
inline constexpr std::string_view kReleasePrefix = "https://releases.rararodar.invalid/rararodar/rararodar/releases/download/";
// The release host first, then the two hosts it redirects package downloads to.
inline const std::array<std::string, 3> kReleaseDownloadHosts = {"releases.rararodar.invalid", "assets1.rararodar.invalid",
                                                                 "assets2.rararodar.invalid"};
inline constexpr std::string_view kInstallerPackageName = "Rararodar.Installer.deb";

inline constexpr size_t kFeedBodyLimit = 65536;
inline constexpr size_t kPackageBodyLimit = 536870912;

}  // namespace rararodar
