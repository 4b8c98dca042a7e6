/*
 * Fills buffers from getrandom and makes version 4 UUIDs out of such bytes, handing a kernel error
 * on to the caller, and spells a UUID as grouped hex text.
 */
#include "common/random.h"

#include "common/try.h"

#include <sys/random.h>

#include <cerrno>

#include "common/hex.h"

namespace rararodar {

std::expected<void, std::error_code> fill_random(std::span<std::byte> out) {
  size_t done = 0;
  while (done < out.size()) {
    // One call may deliver fewer bytes than asked, or be interrupted by a signal, so the loop goes
    // on from `done` until the span is full.
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

std::expected<Uuid, std::error_code> new_uuid_v4() {
  Uuid uuid;
  RARARODAR_TRY(fill_random(uuid));
  // Only the top four bits change: a random 0xAB becomes 0x4B.
  uuid[6] = (uuid[6] & std::byte{0x0F}) | std::byte{0x40};  // version 4
  uuid[8] = (uuid[8] & std::byte{0x3F}) | std::byte{0x80};  // RFC 4122 variant
  return uuid;
}

std::string format_uuid_lower(const Uuid& uuid) {
  std::string hex = hex_encode_lower(uuid);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

std::string format_uuid_upper(const Uuid& uuid) {
  std::string text = format_uuid_lower(uuid);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace rararodar
