/*
 * Parses semantic version text and orders the results. parse_semver cuts from the right: first the
 * build part after the plus sign, then the pre-release after the first dash, and last the three
 * core numbers. The build part has to go first because it may contain dashes of its own.
 * compare_release_versions then works on the parsed fields alone.
 */
#include "net/release_version.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace rararodar {
namespace {

constexpr size_t kMaxVersionText = 128;

// Empty text does not count as digits, so a core such as 1..3 is refused.
bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Splits at "." and checks that each piece is non-empty and made of letters, digits and "-".
bool split_identifiers(std::string_view text, std::vector<std::string_view>& out) {
  if (text.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (piece.empty()) return false;
    for (char c : piece)
      if (!is_identifier_char(c)) return false;
    // The pieces are views into the caller's text, and out may already hold some of them when a
    // later piece fails.
    out.push_back(piece);
    if (dot == std::string_view::npos) return true;
    // After a trailing dot, start equals the text's size, which substr accepts; the empty piece it
    // yields is then refused, as in "rc.".
    start = dot + 1;
  }
}

bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits.front() == '0'; }

// A value above 4294967295 gives nothing instead of a wrapped number.
std::optional<uint32_t> to_u32(std::string_view digits) {
  uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::expected<ReleaseVersion, UpdateErrorKind> parse_semver(std::string_view text) {
  auto invalid = std::unexpected(UpdateErrorKind::VersionInvalid);
  if (text.empty() || text.size() > kMaxVersionText) return invalid;
  for (char c : text)
    if (static_cast<unsigned char>(c) > 0x7f) return invalid;

  std::string_view before_build = text;
  if (size_t plus = text.find('+'); plus != std::string_view::npos) {
    std::vector<std::string_view> build;
    if (!split_identifiers(text.substr(plus + 1), build)) return invalid;
    before_build = text.substr(0, plus);
  }

  ReleaseVersion version;
  version.text = std::string(text);
  std::string_view core = before_build;
  // Later dashes belong to the identifiers: 1.0.0-rc-1 has the core 1.0.0 and the single
  // identifier rc-1.
  if (size_t dash = before_build.find('-'); dash != std::string_view::npos) {
    std::vector<std::string_view> pieces;
    if (!split_identifiers(before_build.substr(dash + 1), pieces)) return invalid;
    for (std::string_view piece : pieces) {
      if (is_digits(piece)) {
        if (has_leading_zero(piece)) return invalid;
        if (auto number = to_u32(piece)) {
          version.pre_release.emplace_back(*number);
          continue;
        }
      }
      // Digits that do not fit 32 bits, such as 4294967296, also arrive here and are kept as text.
      version.pre_release.emplace_back(std::string(piece));
    }
    core = before_build.substr(0, dash);
  }

  uint32_t* fields[] = {&version.major, &version.minor, &version.patch};
  size_t start = 0;
  for (size_t i = 0; i < 3; ++i) {
    size_t dot = core.find('.', start);
    bool last = i == 2;
    if (last != (dot == std::string_view::npos)) return invalid;
    std::string_view part = core.substr(start, last ? std::string_view::npos : dot - start);
    if (!is_digits(part) || has_leading_zero(part)) return invalid;
    auto number = to_u32(part);
    if (!number) return invalid;
    *fields[i] = *number;
    // In the last round dot is npos and start wraps to 0, but it is not read again.
    start = dot + 1;
  }
  return version;
}

std::strong_ordering compare_release_versions(const ReleaseVersion& first, const ReleaseVersion& second) {
  if (auto c = first.major <=> second.major; c != 0) return c;
  if (auto c = first.minor <=> second.minor; c != 0) return c;
  if (auto c = first.patch <=> second.patch; c != 0) return c;
  // A release ranks above any of its pre-releases.
  if (first.pre_release.empty() || second.pre_release.empty())
    return first.pre_release.empty() <=> second.pre_release.empty();
  size_t common = std::min(first.pre_release.size(), second.pre_release.size());
  for (size_t i = 0; i < common; ++i) {
    const auto& a = first.pre_release[i];
    const auto& b = second.pre_release[i];
    // Index 0 is a number and 1 a text, so 1.0.0-1 ranks below 1.0.0-alpha.
    if (a.index() != b.index()) return a.index() <=> b.index();
    std::strong_ordering c = a.index() == 0 ? std::get<0>(a) <=> std::get<0>(b)
                                            : std::get<1>(a).compare(std::get<1>(b)) <=> 0;
    if (c != 0) return c;
  }
  // When all shared identifiers are equal, the longer list ranks higher: alpha comes before
  // alpha.1.
  return first.pre_release.size() <=> second.pre_release.size();
}

}  // namespace rararodar
