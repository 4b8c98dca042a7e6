#include "net/transport_stream.h"

#include <algorithm>
#include <limits>

namespace rararodar {

NetResult<Bytes> TransportStream::read_to_limit(uint64_t limit, uint64_t deadline_ms, const CancelCheck& cancel) {
  constexpr uint64_t kMaxReadRequest = 65537;
  Bytes collected;
  while (true) {
    uint64_t room = limit - collected.size();
    // One byte more than the room left is how an over-long stream shows itself.
    uint64_t ask = room == std::numeric_limits<uint64_t>::max() ? room : room + 1;
    auto chunk = read(std::min(ask, kMaxReadRequest), deadline_ms, cancel);
    if (!chunk) return net_error(chunk.error());
    if (chunk->empty()) return collected;
    if (chunk->size() > room) return net_error(NetworkErrorKind::TooLarge);
    collected.insert(collected.end(), chunk->begin(), chunk->end());
  }
}

bool is_connection_host(std::string_view host) {
  return !host.empty() && std::ranges::none_of(host, [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

NetResult<ConnectionInfo> new_plain_connection_info(std::string_view host, const ResolvedAddress& peer) {
  if (!is_connection_host(host)) return net_error(NetworkErrorKind::IoFailure);
  return ConnectionInfo{.host = std::string(host), .peer = peer};
}

NetResult<ConnectionInfo> new_tls_connection_info(std::string_view host, const ResolvedAddress& peer,
                                                  uint8_t tls_version) {
  if (!is_connection_host(host)) return net_error(NetworkErrorKind::IoFailure);
  return ConnectionInfo{.host = std::string(host),
                        .peer = peer,
                        .tls_used = true,
                        .certificate_verified = true,
                        .tls_version_known = true,
                        .tls_version = tls_version};
}

}  // namespace rararodar
