#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "common/file_descriptor.h"
#include "net/certificate_policy.h"
#include "net/resolved_address.h"
#include "net/tls_stream.h"
#include "net/transport_stream.h"

namespace rararodar {

// Connections only to addresses the caller resolved and accepted: nothing is resolved here. A connect is
// started to every address at once; the first to complete wins, the others are closed, and the winner's
// peer must be one of the given addresses. No socket outlives a failed call.

// The connected non-blocking socket, or Cancelled, DeadlineReached, ResolutionFailed (more than 64
// connects pending at once) or IoFailure (socket failures; every address refused).
[[nodiscard]] NetResult<FileDescriptor> connect_to_addresses(std::span<const ResolvedAddress> addresses,
                                                             uint16_t port, uint64_t deadline_ms,
                                                             const CancelCheck& cancel);

// PeerNotAllowed unless `peer` is one of `addresses` (of the same family).
[[nodiscard]] NetResult<void> check_pinned_peer(const ResolvedAddress& peer,
                                                std::span<const ResolvedAddress> addresses);

// A plain stream whose deadline is `deadline_ms`. ResolutionFailed for an empty list, DeadlineReached,
// PeerNotAllowed, IoFailure for socket failures and an unfit host, and those of `connect_to_addresses`.
struct PlainConnection {
  ConnectionInfo info;
  std::unique_ptr<TransportStream> stream;
};
[[nodiscard]] NetResult<PlainConnection> connect_pinned_addresses(std::string_view host, uint16_t port,
                                                                  std::span<const ResolvedAddress> addresses,
                                                                  uint64_t deadline_ms, const CancelCheck& cancel);

// As above, then TLS with `host` as the server name (see tls_stream.h).
[[nodiscard]] NetResult<TlsConnection> connect_pinned_tls(std::shared_ptr<CertificatePolicy> policy,
                                                          std::string_view host, uint16_t port,
                                                          std::span<const ResolvedAddress> addresses,
                                                          uint64_t deadline_ms, const CancelCheck& cancel);

}  // namespace rararodar
