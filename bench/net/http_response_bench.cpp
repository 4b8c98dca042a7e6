/*
 * Measures reading an HTTP response and parsing one, with bodies of 2 to 4 MiB framed by
 * Content-Length or in chunks. The raw responses are built outside the timed loops. One benchmark
 * feeds them through an in-memory stream to read_http_response, the other gives the whole string
 * to parse_http_response.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <string>

#include "net/http_response_reader.h"

namespace rararodar {
namespace {

constexpr uint64_t kLimit = 4 * 1024 * 1024;

// Hands out a response in pieces of one TLS record at most, the way a real stream does.
class RecordStream final : public TransportStream {
 public:
  // Keeps a reference, so the string must outlive the stream.
  explicit RecordStream(const std::string& bytes) : bytes_(bytes) {}
  NetResult<void> write_all(std::span<const std::byte>, uint64_t, const CancelCheck&) override { return {}; }
  NetResult<Bytes> read(uint64_t max_count, uint64_t, const CancelCheck&) override {
    // With 20,000 bytes left and a large max_count, one read gives 16,384 and the next 3,616;
    // after that n is 0 and the result is empty.
    size_t n = std::min<uint64_t>({max_count, 16384, bytes_.size() - offset_});
    auto begin = reinterpret_cast<const std::byte*>(bytes_.data()) + offset_;
    offset_ += n;
    return Bytes(begin, begin + n);
  }

 private:
  const std::string& bytes_;
  size_t offset_ = 0;
};

std::string chunked_response(size_t body_bytes, size_t chunk_bytes) {
  std::string raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  char size_line[32];
  for (size_t sent = 0; sent < body_bytes; sent += chunk_bytes) {
    // The last chunk takes what is left: 4,193,280 bytes in chunks of 4,096 make 1,023 full chunks
    // and one of 3,072.
    size_t n = std::min(chunk_bytes, body_bytes - sent);
    // Chunk sizes are hexadecimal in HTTP: 4,096 is written as 1000, 100 as 64.
    snprintf(size_line, sizeof size_line, "%zx\r\n", n);
    raw += size_line;
    raw.append(n, 'j');
    raw += "\r\n";
  }
  return raw + "0\r\n\r\n";
}

std::string length_response(size_t body_bytes) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_bytes) + "\r\n\r\n" + std::string(body_bytes, 'j');
}

// A 4 MiB answer: the read must stay linear in the body, whatever the framing and chunk size.
void BM_ReadResponse(benchmark::State& state, std::string raw) {
  for (auto _ : state) {
    // The stream cannot rewind its offset, so each iteration needs a new one.
    RecordStream stream(raw);
    auto read = read_http_response(stream, kLimit, std::numeric_limits<uint64_t>::max(), NeverCancelled{});
    if (!read) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK_CAPTURE(BM_ReadResponse, content_length, length_response(kLimit - 1024));
BENCHMARK_CAPTURE(BM_ReadResponse, chunked_4k, chunked_response(kLimit - 1024, 4096));
// About 21,000 small chunks, each with 6 bytes of framing, so the cost per chunk shows.
BENCHMARK_CAPTURE(BM_ReadResponse, chunked_100b, chunked_response(kLimit / 2, 100));

void BM_ParseChunked(benchmark::State& state) {
  std::string raw = chunked_response(kLimit - 1024, 4096);
  for (auto _ : state) {
    auto parsed = parse_http_response(raw, kLimit);
    if (!parsed) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_ParseChunked);

}  // namespace
}  // namespace rararodar
