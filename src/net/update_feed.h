#pragma once

#include "common/digest.h"
#include "net/release_version.h"
#include "net/update_endpoints.h"

#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

struct UpdateFeedEntry {
  ReleaseVersion version;
  std::string installer_url;  // as in the feed, trimmed
  Sha256Digest digest;
};

// Reads the release feed: an `item` root with `version`, `url` and `checksum` children. The URL must be
// `release_prefix` + "v" + version text + "/" + the package name. FeedRejected or VersionInvalid.
[[nodiscard]] std::expected<UpdateFeedEntry, UpdateErrorKind> parse_update_feed(std::string_view feed,
                                                                                std::string_view release_prefix =
                                                                                    kReleasePrefix);

}  // namespace rararodar
