// libFuzzer target: the release feed and the version texts in it. An accepted feed names the package of
// its own version under the release prefix, and version order is a total order.
#include "net/release_version.h"
#include "net/update_address.h"
#include "net/update_endpoints.h"
#include "net/update_feed.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace rararodar;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::strong_ordering reversed(std::strong_ordering order) { return 0 <=> order; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto entry = parse_update_feed(bytes)) {
    const std::string expected =
        std::string(kReleasePrefix) + "v" + entry->version.text + "/" + std::string(kInstallerPackageName);
    require(entry->installer_url == expected);
    require(check_update_url_host(entry->installer_url).has_value());
    auto version = parse_semver(entry->version.text);
    require(version && compare_release_versions(*version, entry->version) == 0);
  } else {
    require(entry.error() == UpdateErrorKind::FeedRejected || entry.error() == UpdateErrorKind::VersionInvalid);
  }

  // Two version texts, one per line: their order must not depend on which comes first.
  const size_t newline = bytes.find('\n');
  const auto first = parse_semver(bytes.substr(0, newline));
  if (first) require(compare_release_versions(*first, *first) == 0);
  if (newline != std::string_view::npos) {
    const auto second = parse_semver(bytes.substr(newline + 1));
    if (first && second) {
      require(compare_release_versions(*first, *second) == reversed(compare_release_versions(*second, *first)));
    }
  }
  return 0;
}
