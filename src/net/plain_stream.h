#pragma once

#include "common/file_descriptor.h"
#include "net/transport_stream.h"

namespace rararodar {

// A TransportStream over a connected TCP socket without encryption (a local model server on loopback,
// plain HTTP destinations of the macro fetch). It tests the deadline it was made with, not the one passed
// to each call, and waits on the socket in slices of at most 100 ms, so it sees a cancel within about
// 100 ms and uses no processor time while the peer is silent.
class PlainTransportStream final : public TransportStream {
 public:
  static constexpr size_t kMaxReceive = 8192;

  // `socket` must be connected and non-blocking.
  PlainTransportStream(FileDescriptor socket, uint64_t deadline_ms);

  [[nodiscard]] NetResult<void> write_all(std::span<const std::byte> bytes, uint64_t deadline_ms,
                                          const CancelCheck& cancel) override;
  [[nodiscard]] NetResult<Bytes> read(uint64_t max_count, uint64_t deadline_ms, const CancelCheck& cancel) override;

 private:
  FileDescriptor socket_;
  uint64_t deadline_ms_;
};

}  // namespace rararodar
