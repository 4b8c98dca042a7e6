#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/clock.h"
#include "common/file_descriptor.h"
#include "net/network_error.h"

namespace rararodar {

// Small socket steps shared by the connect procedure and both stream kinds. Sockets are non-blocking and
// close-on-exec; every wait is a poll of at most 100 ms, after which the caller asks cancel and deadline
// again. Interrupted calls are retried; sends never raise SIGPIPE.

inline constexpr size_t kMaxWaitSockets = 64;

// A non-blocking TCP socket of `family` (AF_INET or AF_INET6), or IoFailure.
[[nodiscard]] NetResult<FileDescriptor> open_nonblocking_tcp_socket(int family);

// The socket's pending error (0 once connected), or IoFailure when it cannot be read.
[[nodiscard]] NetResult<int> read_socket_error(int socket);

// A readiness set of `sockets` for `events`, or ResolutionFailed for more than 64 sockets.
[[nodiscard]] NetResult<std::vector<pollfd>> make_wait_set(std::span<const int> sockets, short events);

// Waits until `socket` is ready for `events`, at most min(100 ms, time left to the deadline). True when
// ready (an error or hang-up counts), false when the slice ended.
[[nodiscard]] NetResult<bool> wait_socket_slice(int socket, short events, uint64_t deadline_ms);

// Sends all of `bytes`: Cancelled, DeadlineReached, or IoFailure for a send error or a send of nothing.
[[nodiscard]] NetResult<void> send_all(int socket, std::span<const std::byte> bytes, uint64_t deadline_ms,
                                       const CancelCheck& cancel);

// Receives 1 to `buffer.size()` bytes; 0 means the peer closed. Cancelled is asked between waits,
// DeadlineReached before each attempt, every other failure is IoFailure.
[[nodiscard]] NetResult<size_t> receive_some(int socket, std::span<std::byte> buffer, uint64_t deadline_ms,
                                             const CancelCheck& cancel);

}  // namespace rararodar
