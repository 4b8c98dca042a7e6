#include "net/update_body_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "net/scripted_stream.h"
#include "support/readable_values.h"

namespace rararodar {
namespace {

using test::ScriptedStream;

constexpr uint64_t kFarDeadline = UINT64_MAX;

// Lets the test look at the scripted stream after the reader has released its end.
class ForwardingStream final : public TransportStream {
 public:
  explicit ForwardingStream(ScriptedStream& inner) : inner_(inner) {}
  NetResult<void> write_all(std::span<const std::byte> bytes, uint64_t deadline, const CancelCheck& cancel) override {
    return inner_.write_all(bytes, deadline, cancel);
  }
  NetResult<Bytes> read(uint64_t max_count, uint64_t deadline, const CancelCheck& cancel) override {
    return inner_.read(max_count, deadline, cancel);
  }

 private:
  ScriptedStream& inner_;
};

struct Download {
  std::atomic<uint8_t> cancel{0};
  CancelFlagWithClock control{cancel};
  std::unique_ptr<ScriptedStream> stream;
  UpdateBodyState state;

  Download(std::string buffered, std::vector<std::string> pieces, uint64_t announced,
           std::optional<NetworkErrorKind> failure = {}) {
    stream = std::make_unique<ScriptedStream>(std::move(pieces), failure);
    state.stream = std::make_unique<ForwardingStream>(*stream);
    state.buffered.assign(reinterpret_cast<const std::byte*>(buffered.data()),
                          reinterpret_cast<const std::byte*>(buffered.data()) + buffered.size());
    state.announced_length = announced;
    state.received = buffered.size();
  }

  std::expected<UpdateBodyStep, UpdateErrorKind> next(uint64_t max_piece = 65537, uint64_t deadline = kFarDeadline) {
    return read_update_body_chunk(state, control, max_piece, deadline);
  }

  // Reads to the end; the body, or the first failure.
  std::expected<std::string, UpdateErrorKind> drain(uint64_t max_piece = 65537) {
    std::string body;
    while (true) {
      auto step = next(max_piece);
      if (!step) return std::unexpected(step.error());
      if (std::holds_alternative<UpdateBodyEnd>(*step)) return body;
      const Bytes& bytes = std::get<UpdateBodyPiece>(*step).bytes;
      EXPECT_FALSE(bytes.empty());
      body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
};

TEST(UpdateBodyReader, PieceSizeOutOfRangeFailsWithoutReading) {
  for (uint64_t size : {uint64_t{0}, uint64_t{65538}}) {
    Download download("", {"abc"}, 3);
    EXPECT_EQ(download.next(size).error(), UpdateErrorKind::TooLarge) << size;
    EXPECT_TRUE(download.stream->asked.empty());
  }
}

TEST(UpdateBodyReader, BufferedBodyThenEndOfStream) {
  Download download(std::string(100, 'x'), {}, 100);
  auto first = download.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<UpdateBodyPiece>(*first).bytes.size(), 100u);
  EXPECT_TRUE(download.stream->asked.empty());
  auto end = download.next();
  ASSERT_TRUE(end);
  EXPECT_TRUE(std::holds_alternative<UpdateBodyEnd>(*end));
  EXPECT_EQ(download.stream->asked, std::vector<uint64_t>{1});
  EXPECT_EQ(download.next().error(), UpdateErrorKind::BodyEnded);
}

TEST(UpdateBodyReader, BufferAndStreamInPiecesOfTheAskedSize) {
  Download download("abcde", {"fghij", "klmno"}, 15);
  auto body = download.drain(4);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "abcdefghijklmno");
  for (uint64_t asked : download.stream->asked) EXPECT_LE(asked, 4u);
}

TEST(UpdateBodyReader, WrongLengthsFail) {
  Download longer("", {"abc", "d"}, 3);
  EXPECT_EQ(longer.drain().error(), UpdateErrorKind::RequestInvalid);
  EXPECT_EQ(longer.next().error(), UpdateErrorKind::BodyEnded);

  Download shorter("", {"ab"}, 3);
  EXPECT_EQ(shorter.drain().error(), UpdateErrorKind::RequestInvalid);
}

TEST(UpdateBodyReader, CancelAndDeadlineComeFirst) {
  Download cancelled("abc", {}, 3);
  cancelled.cancel = 1;
  EXPECT_EQ(cancelled.next().error(), UpdateErrorKind::Cancelled);

  Download late("abc", {}, 3);
  // The clock counts from its first reading; a deadline is passed once the clock reads more than it.
  while (monotonic_now_ms() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(late.next(65537, 0).error(), UpdateErrorKind::TimedOut);
}

TEST(UpdateBodyReader, TransportFailuresMapToUpdateKinds) {
  const std::pair<NetworkErrorKind, UpdateErrorKind> cases[] = {
      {NetworkErrorKind::EndpointNotAllowed, UpdateErrorKind::NetworkFailure},
      {NetworkErrorKind::ConsentUnusable, UpdateErrorKind::RequestInvalid},
      {NetworkErrorKind::TooLarge, UpdateErrorKind::TooLarge},
      {NetworkErrorKind::Cancelled, UpdateErrorKind::Cancelled},
      {NetworkErrorKind::TimeoutSettingInvalid, UpdateErrorKind::RequestInvalid},
      {NetworkErrorKind::DeadlineReached, UpdateErrorKind::TimedOut},
      {NetworkErrorKind::ResolutionFailed, UpdateErrorKind::NetworkFailure},
      {NetworkErrorKind::PeerNotAllowed, UpdateErrorKind::NetworkFailure},
      {NetworkErrorKind::IoFailure, UpdateErrorKind::RequestInvalid},
  };
  for (auto [network, update] : cases) {
    Download download("", {}, 3, network);
    EXPECT_EQ(download.next().error(), update) << testing::PrintToString(network);
  }
}

}  // namespace
}  // namespace rararodar
