#pragma once

#include "net/update_error.h"

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rararodar {

// A semantic version: MAJOR.MINOR.PATCH[-pre.release][+build.metadata]. Build metadata is kept only in
// `text` and never takes part in ordering.
struct ReleaseVersion {
  using Identifier = std::variant<uint32_t, std::string>;  // numbers order below texts
  std::vector<Identifier> pre_release;
  std::string text;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;
};

[[nodiscard]] std::expected<ReleaseVersion, UpdateErrorKind> parse_semver(std::string_view text);

std::strong_ordering compare_release_versions(const ReleaseVersion& first, const ReleaseVersion& second);

}  // namespace rararodar
