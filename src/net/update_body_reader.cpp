#include "net/update_body_reader.h"

#include "common/try.h"

#include <algorithm>

namespace rararodar {
namespace {

[[nodiscard]] std::expected<uint64_t, UpdateErrorKind> checked_now(const CancelFlagWithClock& control, uint64_t deadline_ms) {
  if (control.cancelled()) return std::unexpected(UpdateErrorKind::Cancelled);
  uint64_t now = control.now_ms();
  if (now > deadline_ms) return std::unexpected(UpdateErrorKind::TimedOut);
  return now;
}

void end_body(UpdateBodyState& state) { state.stream.reset(); }

}  // namespace

UpdateErrorKind update_error_of(NetworkErrorKind kind) {
  switch (kind) {
    case NetworkErrorKind::EndpointNotAllowed:
    case NetworkErrorKind::ResolutionFailed:
    case NetworkErrorKind::PeerNotAllowed: return UpdateErrorKind::NetworkFailure;
    case NetworkErrorKind::TooLarge: return UpdateErrorKind::TooLarge;
    case NetworkErrorKind::Cancelled: return UpdateErrorKind::Cancelled;
    case NetworkErrorKind::DeadlineReached: return UpdateErrorKind::TimedOut;
    default: return UpdateErrorKind::RequestInvalid;
  }
}

std::expected<UpdateBodyStep, UpdateErrorKind> read_update_body_chunk(UpdateBodyState& state,
                                                                      CancelFlagWithClock& control,
                                                                      uint64_t max_piece, uint64_t deadline_ms) {
  if (max_piece < 1 || max_piece > kMaxUpdateBodyPiece) return std::unexpected(UpdateErrorKind::TooLarge);
  RARARODAR_TRY(checked_now(control, deadline_ms));
  if (!state.stream) return std::unexpected(UpdateErrorKind::BodyEnded);

  if (!state.buffered.empty()) {
    size_t take = static_cast<size_t>(std::min<uint64_t>(max_piece, state.buffered.size()));
    Bytes piece(state.buffered.begin(), state.buffered.begin() + static_cast<std::ptrdiff_t>(take));
    state.buffered.erase(state.buffered.begin(), state.buffered.begin() + static_cast<std::ptrdiff_t>(take));
    return UpdateBodyPiece{std::move(piece), RARARODAR_TRY(checked_now(control, deadline_ms))};
  }

  BorrowedCheck cancel(control);
  if (state.received == state.announced_length) {
    // Everything announced has come: only the end of the stream may follow.
    auto extra = state.stream->read(1, deadline_ms, cancel);
    if (!extra) return std::unexpected(update_error_of(extra.error()));
    end_body(state);
    if (!extra->empty()) return std::unexpected(UpdateErrorKind::RequestInvalid);
    return UpdateBodyEnd{RARARODAR_TRY(checked_now(control, deadline_ms))};
  }
  if (state.received > state.announced_length) return std::unexpected(UpdateErrorKind::RequestInvalid);

  uint64_t wanted = std::min(state.announced_length - state.received, max_piece);
  auto bytes = state.stream->read(wanted, deadline_ms, cancel);
  if (!bytes) return std::unexpected(update_error_of(bytes.error()));
  const auto now = RARARODAR_TRY(checked_now(control, deadline_ms));
  if (bytes->size() > UINT64_MAX - state.received) return std::unexpected(UpdateErrorKind::TooLarge);
  state.received += bytes->size();
  if (state.received > state.announced_length) return std::unexpected(UpdateErrorKind::RequestInvalid);
  if (bytes->empty()) {
    if (state.received != state.announced_length) return std::unexpected(UpdateErrorKind::RequestInvalid);
    end_body(state);
    return UpdateBodyEnd{now};
  }
  return UpdateBodyPiece{std::move(*bytes), now};
}

}  // namespace rararodar
