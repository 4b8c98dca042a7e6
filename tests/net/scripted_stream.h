#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "net/transport_stream.h"

namespace rararodar::test {

// A stream that hands out the given pieces in order (never more than asked), then the end of the stream
// or a failure. It remembers every count asked for and every byte written.
class ScriptedStream final : public TransportStream {
 public:
  explicit ScriptedStream(std::vector<std::string> pieces, std::optional<NetworkErrorKind> failure_at_end = {})
      : pieces_(pieces.begin(), pieces.end()), failure_at_end_(failure_at_end) {}

  NetResult<void> write_all(std::span<const std::byte> bytes, uint64_t, const CancelCheck&) override {
    written.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  }
  NetResult<Bytes> read(uint64_t max_count, uint64_t, const CancelCheck&) override {
    asked.push_back(max_count);
    if (max_count == 0) return net_error(NetworkErrorKind::TooLarge);
    while (!pieces_.empty() && pieces_.front().empty()) pieces_.pop_front();
    if (pieces_.empty()) {
      if (failure_at_end_) return net_error(*failure_at_end_);
      return Bytes{};
    }
    std::string& piece = pieces_.front();
    size_t n = std::min<uint64_t>(max_count, piece.size());
    Bytes out(reinterpret_cast<const std::byte*>(piece.data()), reinterpret_cast<const std::byte*>(piece.data()) + n);
    piece.erase(0, n);
    return out;
  }

  std::vector<uint64_t> asked;
  std::string written;

 private:
  std::deque<std::string> pieces_;
  std::optional<NetworkErrorKind> failure_at_end_;
};

}  // namespace rararodar::test
