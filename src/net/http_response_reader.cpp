#include "net/http_response_reader.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {
namespace {

constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kRawAllowance = 65536;
constexpr size_t kMaxReadRequest = 65536;
constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

auto malformed() { return net_error(NetworkErrorKind::MalformedAnswer); }

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

int digit_value(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An unsigned number after one optional "+"; leading zeros allowed. Nothing when malformed or too big.
std::optional<uint64_t> parse_number(std::string_view text, unsigned base) {
  text = trim_unicode_whitespace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    if (value > (kMaxU64 - static_cast<uint64_t>(digit)) / base) return std::nullopt;
    value = value * base + static_cast<uint64_t>(digit);
  }
  return value;
}

struct HeadFraming {
  std::optional<uint64_t> content_length;
  bool chunked = false;
};

// The head rules, shared by the reader and the parser; `head` excludes the blank line.
[[nodiscard]] NetResult<HeadFraming> read_head_framing(std::string_view head) {
  if (head.size() > kMaxResponseHead || !is_ascii(head)) return malformed();
  HeadFraming framing;
  bool saw_transfer_encoding = false;
  size_t line_start = head.find(kCrlf);  // the status line is judged elsewhere
  while (line_start != std::string_view::npos) {
    line_start += kCrlf.size();
    size_t line_end = head.find(kCrlf, line_start);
    std::string_view line = head.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos
                                                                                         : line_end - line_start);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return malformed();
    std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    if (equals_ignoring_ascii_case(name, "content-length")) {
      if (framing.content_length) return malformed();
      framing.content_length = parse_number(value, 10);
      if (!framing.content_length) return malformed();
    } else if (equals_ignoring_ascii_case(name, "transfer-encoding")) {
      if (saw_transfer_encoding) return malformed();
      saw_transfer_encoding = true;
      if (!equals_ignoring_ascii_case(trim_unicode_whitespace(value), "chunked")) return malformed();
      framing.chunked = true;
    }
    line_start = line_end;
  }
  return framing;
}

ChunkedBody chunk_failure(NetworkErrorKind kind) {
  ChunkedBody result;
  result.state = ChunkedBody::State::Failed;
  result.error = kind;
  return result;
}

// Where a chunked body's check stands: after the last whole chunk. A reader whose input only grows resumes
// from here instead of checking the same chunks after every read. Only used without collecting.
struct ChunkCursor {
  uint64_t position = 0;
  uint64_t decoded = 0;
};

ChunkedBody decode_chunked_from(std::string_view input, uint64_t limit, bool collect, ChunkCursor& cursor) {
  ChunkedBody result;
  uint64_t& position = cursor.position;  // after the last whole chunk: a later call with more input resumes here
  uint64_t& total = cursor.decoded;
  while (true) {
    if (input.size() - position < 2) return result;
    size_t line_end = input.find(kCrlf, position);
    if (line_end == std::string_view::npos) return result;
    std::string_view line = input.substr(position, line_end - position);
    if (!is_valid_utf8(line)) return chunk_failure(NetworkErrorKind::MalformedAnswer);
    std::string_view size_text = trim_unicode_whitespace(line.substr(0, line.find(';')));  // extensions ignored
    if (size_text == "+" || size_text == "-") return chunk_failure(NetworkErrorKind::MalformedAnswer);
    std::optional<uint64_t> size = parse_number(size_text, 16);
    if (!size) return chunk_failure(NetworkErrorKind::MalformedAnswer);

    uint64_t data_start = line_end + kCrlf.size();
    if (*size == 0) {
      uint64_t trailer_start = data_start;
      while (true) {  // trailer lines, up to an empty one
        if (input.size() - trailer_start < 2) return result;
        size_t trailer_end = input.find(kCrlf, trailer_start);
        if (trailer_end == std::string_view::npos) return result;
        std::string_view trailer = input.substr(trailer_start, trailer_end - trailer_start);
        trailer_start = trailer_end + kCrlf.size();
        if (trailer.empty()) {
          result.state = ChunkedBody::State::Complete;
          result.consumed = trailer_start;
          return result;
        }
        if (!is_ascii(trailer) || trailer.find(':') == std::string_view::npos) {
          return chunk_failure(NetworkErrorKind::MalformedAnswer);
        }
      }
    }
    if (*size > kMaxU64 - 2 - data_start) return chunk_failure(NetworkErrorKind::TooLarge);
    uint64_t data_end = data_start + *size;
    if (input.size() < data_end + 2) return result;
    if (input.substr(data_end, 2) != kCrlf) return chunk_failure(NetworkErrorKind::MalformedAnswer);
    if (*size > limit || total > limit - *size) return chunk_failure(NetworkErrorKind::TooLarge);
    total += *size;
    if (collect) result.body.append(input.substr(data_start, *size));
    position = data_end + 2;
  }
}

}  // namespace

NetResult<AiHttpResponse> new_http_response_head(uint16_t status, std::string body) {
  if (status < 100 || status > 599) return malformed();
  return AiHttpResponse{status, std::move(body)};
}

ChunkedBody decode_chunked_body(std::string_view input, uint64_t limit, bool collect) {
  ChunkCursor cursor;
  return decode_chunked_from(input, limit, collect, cursor);
}

NetResult<std::string> read_http_response(TransportStream& stream, uint64_t limit, uint64_t deadline_ms,
                                          const CancelCheck& cancel) {
  if (limit > kMaxU64 - kRawAllowance) return net_error(NetworkErrorKind::TooLarge);
  const uint64_t raw_cap = limit + kRawAllowance;
  enum class Framing { Unknown, Chunked, ContentLength } framing = Framing::Unknown;
  std::string buffer;
  uint64_t body_offset = 0;
  uint64_t expected_total = 0;
  ChunkCursor chunks;  // whole chunks already checked are not checked again after the next read

  while (true) {
    if (framing == Framing::ContentLength && buffer.size() == expected_total) return buffer;
    if (framing == Framing::Chunked) {
      ChunkedBody chunked = decode_chunked_from(std::string_view(buffer).substr(body_offset), limit, false, chunks);
      if (chunked.state == ChunkedBody::State::Failed) return net_error(chunked.error);
      if (chunked.state == ChunkedBody::State::Complete) {
        if (body_offset + chunked.consumed == buffer.size()) return buffer;
        return malformed();  // bytes after the final line
      }
    }
    uint64_t target = framing == Framing::ContentLength ? expected_total : raw_cap;
    if (buffer.size() >= target) return net_error(NetworkErrorKind::TooLarge);
    auto chunk = stream.read(std::min<uint64_t>(target - buffer.size(), kMaxReadRequest), deadline_ms, cancel);
    if (!chunk) return net_error(chunk.error());
    if (chunk->empty()) return malformed();  // the peer closed before the response was complete
    buffer.append(reinterpret_cast<const char*>(chunk->data()), chunk->size());
    if (buffer.size() > raw_cap) return net_error(NetworkErrorKind::TooLarge);

    if (framing != Framing::Unknown) continue;
    size_t head_end = buffer.find(kHeadEnd);
    if (head_end == std::string::npos) continue;
    auto head = read_head_framing(std::string_view(buffer).substr(0, head_end));
    if (!head) return net_error(head.error());
    body_offset = head_end + kHeadEnd.size();
    if (head->chunked && head->content_length) return malformed();
    if (head->chunked) {
      framing = Framing::Chunked;
      continue;
    }
    if (!head->content_length) return net_error(NetworkErrorKind::ResponseWithoutLength);
    uint64_t length = *head->content_length;
    if (length > limit || length > kMaxU64 - body_offset) return net_error(NetworkErrorKind::TooLarge);
    expected_total = body_offset + length;
    if (buffer.size() > expected_total) return malformed();
    framing = Framing::ContentLength;
  }
}

NetResult<AiHttpResponse> parse_http_response(std::string_view raw, uint64_t limit) {
  size_t head_end = raw.size() < kHeadEnd.size() ? std::string_view::npos : raw.find(kHeadEnd);
  if (head_end == std::string_view::npos) return malformed();
  std::string_view head = raw.substr(0, head_end);
  auto framing = read_head_framing(head);
  if (!framing) return net_error(framing.error());

  std::string_view status_line = head.substr(0, head.find(kCrlf));
  if (status_line.size() < 12 || !status_line.starts_with("HTTP/1.1 ")) return malformed();
  uint16_t status = 0;
  for (char c : status_line.substr(9, 3)) {
    if (c < '0' || c > '9') return malformed();
    status = static_cast<uint16_t>(status * 10 + (c - '0'));
  }

  std::string_view body = raw.substr(head_end + kHeadEnd.size());
  if (framing->chunked) {
    if (framing->content_length) return malformed();
    ChunkedBody chunked = decode_chunked_body(body, limit, true);
    if (chunked.state == ChunkedBody::State::Failed) return net_error(chunked.error);
    if (chunked.state == ChunkedBody::State::Incomplete || chunked.consumed != body.size()) return malformed();
    return new_http_response_head(status, std::move(chunked.body));
  }
  if (!framing->content_length || body.size() > limit || body.size() != *framing->content_length) {
    return net_error(NetworkErrorKind::TooLarge);
  }
  return new_http_response_head(status, std::string(body));
}

}  // namespace rararodar
