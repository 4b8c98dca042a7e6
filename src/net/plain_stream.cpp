/*
 * Carries unencrypted bytes over a connected socket by handing each call to send_all or
 * receive_some with the deadline from construction.
 */
#include "net/plain_stream.h"

#include <algorithm>
#include <array>

#include "net/socket_operations.h"

namespace rararodar {

PlainTransportStream::PlainTransportStream(FileDescriptor socket, uint64_t deadline_ms)
    : socket_(std::move(socket)), deadline_ms_(deadline_ms) {}

NetResult<void> PlainTransportStream::write_all(std::span<const std::byte> bytes, uint64_t /*deadline_ms*/,
                                                const CancelCheck& cancel) {
  return send_all(socket_.get(), bytes, deadline_ms_, cancel);
}

NetResult<Bytes> PlainTransportStream::read(uint64_t max_count, uint64_t /*deadline_ms*/, const CancelCheck& cancel) {
  if (max_count == 0) return net_error(NetworkErrorKind::TooLarge);
  // receive_some asks cancel only after a wait, so without this test a cancelled read would still
  // return data that is already there.
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  std::array<std::byte, kMaxReceive> area;
  auto received = receive_some(socket_.get(), std::span(area).first(std::min<uint64_t>(max_count, kMaxReceive)),
                               deadline_ms_, cancel);
  if (!received) return net_error(received.error());
  // A peer that closed gives a count of 0 and so empty Bytes, not an error.
  return Bytes(area.begin(), area.begin() + static_cast<ptrdiff_t>(*received));
}

}  // namespace rararodar
