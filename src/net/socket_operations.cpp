/*
 * Wraps the socket calls shared by the connect code and the streams, and turns system errors into
 * NetworkErrorKind values. send_all and receive_some try the call first and poll only when it
 * would block, one short slice at a time, then test deadline and cancel again. Both need a
 * non-blocking socket, since a blocking call would hold them past those tests.
 */
#include "net/socket_operations.h"

#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "common/try.h"

namespace rararodar {
namespace {

// POSIX allows the two codes to differ, so both are tested.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

NetResult<FileDescriptor> open_nonblocking_tcp_socket(int family) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return net_error(NetworkErrorKind::IoFailure);
  return FileDescriptor(fd);
}

NetResult<int> read_socket_error(int socket) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a caller has to act on the value from the first read.
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || length != sizeof error) {
    return net_error(NetworkErrorKind::IoFailure);
  }
  return error;
}

NetResult<std::vector<pollfd>> make_wait_set(std::span<const int> sockets, short events) {
  if (sockets.size() > kMaxWaitSockets) return net_error(NetworkErrorKind::ResolutionFailed);
  std::vector<pollfd> set;
  set.reserve(sockets.size());
  for (int socket : sockets) set.push_back(pollfd{socket, events, 0});
  return set;
}

NetResult<bool> wait_socket_slice(int socket, short events, uint64_t deadline_ms) {
  uint64_t now = monotonic_now_ms();
  // With 500 ms left the slice is 100, with 40 left it is 40. Past the deadline it is 1, which
  // avoids a wrapped difference.
  uint64_t slice = now >= deadline_ms ? 1 : std::clamp<uint64_t>(deadline_ms - now, 1, kSocketWaitSliceMs);
  pollfd item{socket, events, 0};
  int ready = ::poll(&item, 1, static_cast<int>(slice));
  if (ready < 0) {
    // An interrupted poll counts as a slice without readiness, and the caller's loop goes round
    // again.
    if (errno == EINTR) return false;
    return net_error(NetworkErrorKind::IoFailure);
  }
  return ready > 0;
}

NetResult<void> send_all(int socket, std::span<const std::byte> bytes, uint64_t deadline_ms,
                         const CancelCheck& cancel) {
  while (!bytes.empty()) {
    RARARODAR_TRY(check_deadline(deadline_ms, cancel));
    ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      // The system may take only a part: 3000 of 10000 bytes sent leaves 7000 for the next round.
      bytes = bytes.subspan(static_cast<size_t>(sent));
      continue;
    }
    if (sent == 0) return net_error(NetworkErrorKind::IoFailure);
    if (errno == EINTR) continue;
    if (!would_block(errno)) return net_error(NetworkErrorKind::IoFailure);
    auto waited = wait_socket_slice(socket, POLLOUT, deadline_ms);
    if (!waited) return net_error(waited.error());
  }
  return {};
}

NetResult<size_t> receive_some(int socket, std::span<std::byte> buffer, uint64_t deadline_ms,
                               const CancelCheck& cancel) {
  while (true) {
    if (monotonic_now_ms() >= deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
    ssize_t received = ::recv(socket, buffer.data(), buffer.size(), 0);
    // An empty buffer would also give 0 and look like a closed peer, so callers must offer at
    // least one byte.
    if (received >= 0) return static_cast<size_t>(received);
    if (errno == EINTR) continue;
    if (!would_block(errno)) return net_error(NetworkErrorKind::IoFailure);
    auto waited = wait_socket_slice(socket, POLLIN, deadline_ms);
    if (!waited) return net_error(waited.error());
    // A cancel wins over data that arrived during the wait just ended.
    if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  }
}

}  // namespace rararodar
