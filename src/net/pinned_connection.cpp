/*
 * Opens a TCP connection to one of the addresses a caller gives and wraps it as a plain or TLS
 * stream. Both stream-building functions go through connect_and_check, which refuses an empty list
 * or a late start, races connects to the addresses, then reads the peer back from the socket and
 * compares it with the list. The socket travels as a FileDescriptor that is moved from step to
 * step, so an error return drops it. All steps share one absolute deadline.
 */
#include "net/pinned_connection.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

#include "net/plain_stream.h"
#include "net/socket_operations.h"

namespace rararodar {
namespace {

// Deadline first, alone: a call that starts late reports DeadlineReached even when also cancelled.
[[nodiscard]] NetResult<void> check_not_late(uint64_t deadline_ms) {
  if (monotonic_now_ms() >= deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
  return {};
}

// Asks the system for the remote address instead of reusing the one given to connect, so the later
// check rests on what the socket is really joined to. A peer that is neither IPv4 nor IPv6 ends as
// IoFailure.
[[nodiscard]] NetResult<ResolvedAddress> socket_peer(int socket) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    return net_error(NetworkErrorKind::IoFailure);
  }
  auto peer = from_socket_address(reinterpret_cast<const sockaddr*>(&storage), length);
  if (!peer) return net_error(NetworkErrorKind::IoFailure);
  return *peer;
}

// Connects the socket and checks its peer; the common part of both connection kinds.
[[nodiscard]] NetResult<std::pair<FileDescriptor, ResolvedAddress>> connect_and_check(std::string_view host, uint16_t port,
                                                                         std::span<const ResolvedAddress> addresses,
                                                                         uint64_t deadline_ms,
                                                                         const CancelCheck& cancel) {
  // Tested before the clock and before connecting: connect_to_addresses would report an empty list
  // as IoFailure.
  if (addresses.empty()) return net_error(NetworkErrorKind::ResolutionFailed);
  if (auto ok = check_not_late(deadline_ms); !ok) return net_error(ok.error());
  auto socket = connect_to_addresses(addresses, port, deadline_ms, cancel);
  if (!socket) return net_error(socket.error());
  auto peer = socket_peer(socket->get());
  if (!peer) return net_error(peer.error());
  if (auto pinned = check_pinned_peer(*peer, addresses); !pinned) return net_error(pinned.error());
  if (!is_connection_host(host)) return net_error(NetworkErrorKind::IoFailure);
  return std::pair{std::move(*socket), *peer};
}

}  // namespace

// Works in two phases: start a non-blocking connect per address, then poll the unfinished ones
// until one of them reads a socket error of 0. A failed connect removes only its own socket.
NetResult<FileDescriptor> connect_to_addresses(std::span<const ResolvedAddress> addresses, uint16_t port,
                                               uint64_t deadline_ms, const CancelCheck& cancel) {
  std::vector<FileDescriptor> pending;  // closed on every way out
  for (const ResolvedAddress& address : addresses) {
    if (auto ok = check_deadline(deadline_ms, cancel); !ok) return net_error(ok.error());
    auto socket = open_nonblocking_tcp_socket(address.family == ResolvedAddress::Family::IPv4 ? AF_INET : AF_INET6);
    if (!socket) return net_error(socket.error());
    SocketAddress target = to_socket_address(address, port);
    // An immediate success returns before later addresses are tried. After an error not listed
    // below, the socket is dropped at the end of this round and the next address gets its turn.
    if (::connect(socket->get(), target.get(), target.length) == 0) return std::move(*socket);
    // EINTR leaves the connect running in the background, like EINPROGRESS.
    if (errno == EINPROGRESS || errno == EALREADY || errno == EINTR || errno == EAGAIN) {
      pending.push_back(std::move(*socket));
    }
  }
  if (pending.empty()) return net_error(NetworkErrorKind::IoFailure);

  while (true) {
    if (auto ok = check_deadline(deadline_ms, cancel); !ok) return net_error(ok.error());
    std::vector<int> fds;
    for (const FileDescriptor& socket : pending) fds.push_back(socket.get());
    // Built anew each round because failed sockets leave the pending list. A non-blocking connect
    // signals its end, good or bad, as writability.
    auto set = make_wait_set(fds, POLLOUT);
    if (!set) return net_error(set.error());
    uint64_t now = monotonic_now_ms();
    // With 250 ms left the wait is 100, with 30 left it is 30. If the deadline passed since the
    // check above, the wait is 1 instead of a wrapped difference.
    auto wait = static_cast<int>(std::clamp<uint64_t>(deadline_ms > now ? deadline_ms - now : 0, 1, kSocketWaitSliceMs));
    int ready = ::poll(set->data(), set->size(), wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return net_error(NetworkErrorKind::IoFailure);
    }
    if (ready == 0) continue;
    // Walk in the wait set's order; a removed entry takes the last one's place, as in the pending list.
    for (size_t i = 0; i < set->size(); ++i) {
      if ((*set)[i].revents == 0) continue;
      // Looked up by descriptor, not by index, because removals during this walk reorder the
      // pending list: when 5 fails in 5, 6, 7, the list becomes 7, 6 while the set still has 7
      // last.
      auto position = std::ranges::find_if(pending, [&](const FileDescriptor& s) { return s.get() == (*set)[i].fd; });
      // Readiness alone does not mean connected; a refused connect wakes the poll too, and only
      // the socket error tells them apart.
      auto error = read_socket_error(position->get());
      if (!error) return net_error(error.error());
      if (*error == 0) return std::move(*position);
      *position = std::move(pending.back());
      pending.pop_back();
      if (pending.empty()) return net_error(NetworkErrorKind::IoFailure);
    }
  }
}

NetResult<void> check_pinned_peer(const ResolvedAddress& peer, std::span<const ResolvedAddress> addresses) {
  if (!contains_address(addresses, peer)) return net_error(NetworkErrorKind::PeerNotAllowed);
  return {};
}

NetResult<PlainConnection> connect_pinned_addresses(std::string_view host, uint16_t port,
                                                    std::span<const ResolvedAddress> addresses, uint64_t deadline_ms,
                                                    const CancelCheck& cancel) {
  auto connected = connect_and_check(host, port, addresses, deadline_ms, cancel);
  if (!connected) return net_error(connected.error());
  auto info = new_plain_connection_info(host, connected->second);
  if (!info) return net_error(info.error());
  // The stream takes over the socket and keeps this deadline for all its later reads and writes.
  return PlainConnection{std::move(*info),
                         std::make_unique<PlainTransportStream>(std::move(connected->first), deadline_ms)};
}

NetResult<TlsConnection> connect_pinned_tls(std::shared_ptr<CertificatePolicy> policy, std::string_view host,
                                            uint16_t port, std::span<const ResolvedAddress> addresses,
                                            uint64_t deadline_ms, const CancelCheck& cancel) {
  auto connected = connect_and_check(host, port, addresses, deadline_ms, cancel);
  if (!connected) return net_error(connected.error());
  // start_tls_on_socket judges the policy and host before it asks this, so asking here lets a
  // cancel or a passed deadline win over IoFailure for those.
  if (auto ok = check_deadline(deadline_ms, cancel); !ok) return net_error(ok.error());
  return start_tls_on_socket(std::move(policy), std::move(connected->first), host, deadline_ms, cancel);
}

}  // namespace rararodar
