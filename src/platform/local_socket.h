#pragma once

#include "platform/pipe_error.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace rararodar {

// Deadlines of channel operations are instants of the monotonic clock; one that equals now has passed.
using ChannelDeadline = std::chrono::steady_clock::time_point;
using CancelFlagByte = std::atomic<uint8_t>;

// How often a wait looks at its cancel flag.
inline constexpr std::chrono::milliseconds kCancelPollInterval{20};

// Waits until `fd` is ready for `events` (poll flags), the deadline passes or the flag is set; the flag is
// looked at first and at least every 20 ms.
[[nodiscard]] std::expected<void, PipeError> wait_for_socket(int fd, short events, ChannelDeadline deadline,
                                                             const CancelFlagByte* cancel);

// One message on a stream socket: a 4-byte little-endian length, then that many bytes.
// A stream that stopped part-way through a message is out of step; `broken` records it, and every later
// operation on it fails with IoFailed.
struct FramedSocketState {
  bool broken = false;
};
[[nodiscard]] std::expected<uint32_t, PipeError> read_framed_message(int fd, FramedSocketState& state,
                                                                     std::span<std::byte> buffer,
                                                                     ChannelDeadline deadline,
                                                                     const CancelFlagByte* cancel);
[[nodiscard]] std::expected<void, PipeError> write_framed_message(int fd, FramedSocketState& state,
                                                                  std::span<const std::byte> bytes,
                                                                  ChannelDeadline deadline,
                                                                  const CancelFlagByte* cancel);

}  // namespace rararodar
