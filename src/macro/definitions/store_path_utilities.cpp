/*
 * Helpers for the approval store and for paths: a compare-then-replace write, decoding of 128-bit
 * hex values, and two comparisons on names and paths.
 */
#include "macro/definitions/store_path_utilities.h"

#include "common/atomic_file.h"
#include "common/hex.h"

#include <algorithm>

namespace rararodar {

namespace {
constexpr size_t max_approval_store_bytes = 163'840;
}

std::expected<void, StoreReplaceError> replace_store_if_unchanged(const std::filesystem::path& store_path,
                                                                  const Sha256Digest& base_digest,
                                                                  std::string_view new_content) {
  std::string current;
  auto bytes = read_file_bounded(store_path, max_approval_store_bytes);
  if (bytes) {
    // A missing file leaves `current` empty, so the first write succeeds when `base_digest` is the
    // digest of no bytes.
    current = std::move(*bytes);
  } else if (bytes.error() == ReadFileError::TooLarge) {
    return std::unexpected(StoreReplaceError::TooLarge);
  } else if (bytes.error() != ReadFileError::NotFound) {
    return std::unexpected(StoreReplaceError::IoFailure);
  }
  if (sha256(current) != base_digest) return std::unexpected(StoreReplaceError::Conflict);
  if (!write_file_atomically(store_path, new_content, store_path.parent_path())) {
    return std::unexpected(StoreReplaceError::IoFailure);
  }
  return {};
}

std::optional<std::array<std::byte, 16>> decode_hex128(std::string_view text) {
  // 32 digits give 16 bytes, so the copy below fills the array exactly and cannot run past it.
  if (text.size() != 32) return std::nullopt;
  auto bytes = hex_decode(text);
  if (!bytes) return std::nullopt;
  std::array<std::byte, 16> out{};
  std::ranges::copy(*bytes, out.begin());
  if (std::ranges::all_of(out, [](std::byte b) { return b == std::byte{0}; })) return std::nullopt;
  return out;
}

std::optional<std::array<std::byte, 16>> parse_optional_hex128(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return decode_hex128(*text);
}

bool ascii_uppercase_less(std::string_view a, std::string_view b) {
  // Upper case matters for the characters between the cases: `_` sorts after `B`, so "ab" comes
  // before "a_". The unsigned cast puts bytes above 0x7F after ASCII.
  auto upper = [](char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  return std::ranges::lexicographical_compare(a, b, [&](char x, char y) { return upper(x) < upper(y); });
}

bool has_parent_component(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Compares whole components: "/x/../y" matches, "/x/a..b" does not.
  auto has = [](const std::filesystem::path& p) {
    return std::ranges::any_of(p, [](const std::filesystem::path& component) { return component == ".."; });
  };
  return has(a) || has(b);
}

}  // namespace rararodar
