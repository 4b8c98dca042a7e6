/*
 * Carries length-prefixed messages over a stream socket under a deadline and an optional cancel
 * flag. Reading and writing each hand `transfer` a step that makes one non-blocking call;
 * `transfer` repeats it and sleeps in `wait_for_socket` when the socket would block. The caller
 * passes the same FramedSocketState for every call on a stream, because after a message cut off
 * part-way the next bytes could be mistaken for a length.
 */
#include "platform/local_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <limits>

namespace rararodar {
namespace {

using Clock = std::chrono::steady_clock;

bool is_set(const CancelFlagByte* cancel) { return cancel && cancel->load() != 0; }

// Moves bytes until all are done; waits in between. On a time-out or cancel the transfer is tried once
// more, so one that completes at that very moment counts as done.
template <typename Step>
[[nodiscard]] std::expected<void, PipeError> transfer(int fd, short events, size_t total, size_t& done, ChannelDeadline deadline,
                                        const CancelFlagByte* cancel, Step step) {
  while (done < total) {
    const ssize_t n = step(done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return std::unexpected(PipeError::IoFailed);  // the peer hung up
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(PipeError::IoFailed);
    // After a failed wait the loop goes on only while bytes still move: the first step that moves
    // none returns the wait's error.
    if (auto ready = wait_for_socket(fd, events, deadline, cancel); !ready) {
      const ssize_t last = step(done);
      if (last > 0) {
        done += static_cast<size_t>(last);
        continue;
      }
      return ready;
    }
  }
  return {};
}

}  // namespace

std::expected<void, PipeError> wait_for_socket(int fd, short events, ChannelDeadline deadline,
                                               const CancelFlagByte* cancel) {
  while (true) {
    if (is_set(cancel)) return std::unexpected(PipeError::Cancelled);
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected(PipeError::TimedOut);
    auto target = deadline;
    // With a flag and a deadline 5 s away, each poll sleeps at most 20 ms before the flag is
    // looked at again; without a flag it may sleep until the deadline.
    if (cancel) target = std::min(target, now + kCancelPollInterval);
    // Rounded up, so 0.3 ms left becomes a 1 ms sleep; rounding down would give 0 and spin until
    // the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(target - now).count();
    const int timeout = left > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(left);
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready < 0) {
      // The time left is worked out anew on each turn, so interruptions do not lengthen the wait.
      if (errno == EINTR) continue;
      return std::unexpected(PipeError::IoFailed);
    }
    if (ready > 0) return {};  // readable, writable, hung up or failed: the transfer itself tells which
  }
}

std::expected<uint32_t, PipeError> read_framed_message(int fd, FramedSocketState& state, std::span<std::byte> buffer,
                                                       ChannelDeadline deadline, const CancelFlagByte* cancel) {
  if (is_set(cancel)) return std::unexpected(PipeError::Cancelled);
  if (state.broken) return std::unexpected(PipeError::IoFailed);
  if (Clock::now() >= deadline) return std::unexpected(PipeError::TimedOut);
  std::byte header[4];
  size_t header_done = 0;
  auto got_header = transfer(fd, POLLIN, sizeof header, header_done, deadline, cancel, [&](size_t done) {
    return ::recv(fd, header + done, sizeof header - done, MSG_DONTWAIT);
  });
  if (!got_header) {
    // With no header byte taken the stream is still in step and a later read may try again. After
    // one to three bytes it is not, since they are lost with the local `header`.
    if (header_done > 0) state.broken = true;
    return std::unexpected(got_header.error());
  }
  uint32_t length = 0;
  // The last byte is the highest: 2C 01 00 00 gives 0x012C, a length of 300. A length of 0 is
  // valid and skips the body loop.
  for (int i = 3; i >= 0; --i) length = (length << 8) | std::to_integer<uint32_t>(header[i]);
  if (length > buffer.size()) {
    // The message does not fit: it stays unread, so the stream cannot be used again.
    state.broken = true;
    return std::unexpected(PipeError::IoFailed);
  }
  size_t body_done = 0;
  auto got_body = transfer(fd, POLLIN, length, body_done, deadline, cancel, [&](size_t done) {
    return ::recv(fd, buffer.data() + done, length - done, MSG_DONTWAIT);
  });
  if (!got_body) {
    // The header is already consumed here, so the stream is out of step even when no body byte
    // arrived.
    state.broken = true;
    return std::unexpected(got_body.error());
  }
  return length;
}

std::expected<void, PipeError> write_framed_message(int fd, FramedSocketState& state, std::span<const std::byte> bytes,
                                                    ChannelDeadline deadline, const CancelFlagByte* cancel) {
  if (is_set(cancel)) return std::unexpected(PipeError::Cancelled);
  // Refused before anything is sent, so the stream stays usable.
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return std::unexpected(PipeError::MessageTooLarge);
  if (state.broken) return std::unexpected(PipeError::IoFailed);
  if (Clock::now() >= deadline) return std::unexpected(PipeError::TimedOut);
  std::byte header[4];
  auto length = static_cast<uint32_t>(bytes.size());
  for (auto& b : header) {
    b = static_cast<std::byte>(length & 0xFF);
    length >>= 8;
  }
  // Header and body go out as one gather write where the socket takes them.
  const size_t total = sizeof header + bytes.size();
  size_t done = 0;
  auto sent = transfer(fd, POLLOUT, total, done, deadline, cancel, [&](size_t already) {
    iovec parts[2];
    int count = 0;
    // A partial write resumes where it stopped: with 2 bytes gone, the other 2 header bytes and
    // the whole body follow; with 10 gone, the body continues from offset 6.
    if (already < sizeof header) {
      parts[count++] = {header + already, sizeof header - already};
      parts[count++] = {const_cast<std::byte*>(bytes.data()), bytes.size()};
    } else {
      const size_t offset = already - sizeof header;
      parts[count++] = {const_cast<std::byte*>(bytes.data()) + offset, bytes.size() - offset};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<size_t>(count);
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error, reported as IoFailed,
    // instead of a SIGPIPE.
    return ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  });
  if (!sent) {
    if (done > 0) state.broken = true;
    return std::unexpected(sent.error());
  }
  return {};
}

}  // namespace rararodar
