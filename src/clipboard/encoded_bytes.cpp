/*
 * Turns bytes into a Base64 JSON string and reads them back from null, a string or an array of
 * numbers, with an error text for a value that fits none of these.
 */
#include "clipboard/encoded_bytes.h"

#include "common/base64.h"

namespace rararodar {

nlohmann::json encoded_bytes_to_json(std::span<const std::byte> bytes) { return base64_encode(bytes); }

std::expected<std::optional<std::vector<std::byte>>, std::string> encoded_bytes_from_json(
    const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::vector<std::byte>>{};
  if (value.is_string()) {
    auto decoded = base64_decode(value.get_ref<const std::string&>());
    if (!decoded) return std::unexpected(std::string("invalid Base64 bytes: ") + describe(decoded.error()));
    return std::optional<std::vector<std::byte>>(std::move(*decoded));
  }
  if (value.is_array()) {
    std::vector<std::byte> bytes;
    bytes.reserve(value.size());
    for (const auto& element : value) {
      // Stopping early leaves fewer bytes than elements, so the size check below fails and the
      // final error is returned: [1, 256] keeps one of two. An empty array passes and gives zero
      // bytes, which differs from null.
      if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) break;
      bytes.push_back(static_cast<std::byte>(element.get<std::uint64_t>()));
    }
    if (bytes.size() == value.size()) return std::optional<std::vector<std::byte>>(std::move(bytes));
  }
  return std::unexpected(std::string("data did not match any variant of untagged enum EncodedBytes"));
}

}  // namespace rararodar
