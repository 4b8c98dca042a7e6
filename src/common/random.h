#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <system_error>

namespace rararodar {

// Bytes from the kernel's generator (getrandom); fails only when the kernel refuses.
[[nodiscard]] std::expected<void, std::error_code> fill_random(std::span<std::byte> out);

// A version 4 UUID.
using Uuid = std::array<std::byte, 16>;
[[nodiscard]] std::expected<Uuid, std::error_code> new_uuid_v4();
// 8-4-4-4-12 hex groups without braces: lower-case (item identities) or upper-case (file names).
std::string format_uuid_lower(const Uuid& uuid);
std::string format_uuid_upper(const Uuid& uuid);

}  // namespace rararodar
