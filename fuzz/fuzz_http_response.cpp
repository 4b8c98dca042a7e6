// libFuzzer target: an HTTP answer from the network. The first byte sets how the rest arrives (pieces of
// 1 to 256 bytes); the reader must never crash, only return a prefix of what arrived, and accept nothing
// that the parser then finds unframed; a chunked body it accepted must decode.
#include "net/http_response_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class PieceStream final : public rararodar::TransportStream {
 public:
  PieceStream(std::string_view bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
  rararodar::NetResult<void> write_all(std::span<const std::byte>, uint64_t, const rararodar::CancelCheck&) override {
    return {};
  }
  rararodar::NetResult<rararodar::Bytes> read(uint64_t max_count, uint64_t, const rararodar::CancelCheck&) override {
    if (max_count == 0) std::abort();  // the reader never asks for nothing
    size_t n = std::min<uint64_t>({max_count, piece_, bytes_.size()});
    auto begin = reinterpret_cast<const std::byte*>(bytes_.data());
    rararodar::Bytes out(begin, begin + n);
    bytes_.remove_prefix(n);
    return out;
  }

 private:
  std::string_view bytes_;
  size_t piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr uint64_t kLimit = 4096;

  PieceStream stream(input, piece);
  const auto raw = rararodar::read_http_response(stream, kLimit, UINT64_MAX, rararodar::NeverCancelled{});
  const auto parsed = rararodar::parse_http_response(input, kLimit);
  (void)parsed;
  if (!raw) return 0;
  if (!input.starts_with(*raw)) std::abort();
  const auto again = rararodar::parse_http_response(*raw, kLimit);
  // Only the status line, which the reader does not judge, may still be refused.
  if (!again && again.error() != rararodar::NetworkErrorKind::MalformedAnswer) std::abort();
  if (again && again->body.size() > kLimit) std::abort();
  return 0;
}
