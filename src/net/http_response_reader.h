#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "net/network_error.h"
#include "net/transport_stream.h"

namespace rararodar {

// Reading one HTTP/1.1 response of an exchange that sent "Connection: close". Only Content-Length and
// chunked framing are accepted; a response with neither is ResponseWithoutLength, anything ambiguous
// (duplicate or conflicting framing headers, a head over 64 KiB or not ASCII, bytes after the response, a
// peer that closes early) is MalformedAnswer, and every size bound is TooLarge.

inline constexpr size_t kMaxResponseHead = 65536;

struct AiHttpResponse {
  uint16_t status = 0;  // 100 to 599
  std::string body;
};

// MalformedAnswer for a status outside 100 to 599.
[[nodiscard]] NetResult<AiHttpResponse> new_http_response_head(uint16_t status, std::string body);

struct ChunkedBody {
  enum class State { Incomplete, Failed, Complete };
  State state = State::Incomplete;
  NetworkErrorKind error = NetworkErrorKind::MalformedAnswer;  // when Failed
  std::string body;                                            // when Complete and collecting
  uint64_t consumed = 0;  // when Complete: up to and including the CRLF of the final empty line
};

// Checks (or, with `collect`, decodes) a chunked body starting at its first chunk-size line. The decoded
// total may not exceed `limit`.
[[nodiscard]] ChunkedBody decode_chunked_body(std::string_view input, uint64_t limit, bool collect);


// The raw bytes of exactly one response; it never asks the stream for bytes past the response's end when
// the length is known. At most `limit` body bytes and `limit` + 65536 raw bytes. Stream failures are
// returned unchanged.
[[nodiscard]] NetResult<std::string> read_http_response(TransportStream& stream, uint64_t limit, uint64_t deadline_ms,
                                                        const CancelCheck& cancel);

// Status and body of a complete raw response; the status line must be "HTTP/1.1 ddd".
[[nodiscard]] NetResult<AiHttpResponse> parse_http_response(std::string_view raw, uint64_t limit);

}  // namespace rararodar
