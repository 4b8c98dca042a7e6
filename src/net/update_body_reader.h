#pragma once

#include "common/clock.h"
#include "net/transport_stream.h"
#include "net/update_error.h"

#include <cstdint>
#include <memory>
#include <variant>

namespace rararodar {

// Hands out a Content-Length body piece by piece, so that a download can check its own size limit,
// deadline and cancel request between pieces: first what arrived with the headers, then reads from the
// connection, until exactly the announced length has come and the server has closed the connection.


struct UpdateBodyState {
  std::unique_ptr<TransportStream> stream;  // none once the body has ended
  Bytes buffered;                           // body bytes that came with the headers, not yet handed out
  uint64_t announced_length = 0;
  uint64_t received = 0;  // body bytes received so far, the buffered ones included
};

inline constexpr uint64_t kMaxUpdateBodyPiece = 65537;

struct UpdateBodyPiece {
  Bytes bytes;  // never empty
  uint64_t now_ms = 0;
};
struct UpdateBodyEnd {
  uint64_t now_ms = 0;
};
using UpdateBodyStep = std::variant<UpdateBodyPiece, UpdateBodyEnd>;

// `deadline_ms` on the monotonic clock that `control` reads.
[[nodiscard]] std::expected<UpdateBodyStep, UpdateErrorKind> read_update_body_chunk(UpdateBodyState& state,
                                                                                    CancelFlagWithClock& control,
                                                                                    uint64_t max_piece,
                                                                                    uint64_t deadline_ms);

UpdateErrorKind update_error_of(NetworkErrorKind kind);

}  // namespace rararodar
