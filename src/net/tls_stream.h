#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "common/file_descriptor.h"
#include "net/certificate_policy.h"
#include "net/transport_stream.h"

namespace rararodar {

// TLS 1.2 or 1.3 client sessions. The handshake checks the chain and the host name against the policy's
// trust anchors, then the policy itself decides on its worker thread, all before the caller may send a byte.
// Renegotiation is refused. A server's closure alert ends the stream normally; a connection that drops
// without one is an IoFailure. Bounds: 256 KiB of handshake input, one record of input per read.
inline constexpr size_t kMaxHandshakeInput = 262144;

struct TlsConnection {
  ConnectionInfo info;
  std::unique_ptr<TransportStream> stream;
};

// Takes the connected non-blocking `socket`; on failure it is closed before returning. IoFailure for a host
// of 0 or more than 253 bytes or with a control byte, for handshake failures and refused certificates;
// TooLarge when the handshake input reaches its bound; Cancelled and DeadlineReached as usual; the
// policy's own kinds pass through.
[[nodiscard]] NetResult<TlsConnection> start_tls_on_socket(std::shared_ptr<CertificatePolicy> policy,
                                                           FileDescriptor socket, std::string_view host,
                                                           uint64_t deadline_ms, const CancelCheck& cancel);

}  // namespace rararodar
