/*
 * Compares the HTTP request writer and the response reader and parser with exact bytes, so a
 * change in header order, escaping or framing fails here. The request tests start from request()
 * and change a field or two; written() turns the result into a string. The large response table
 * sends each script down two paths, through read_http_response over a ScriptedStream and through
 * parse_http_response on the joined text, because the two may refuse the same bytes with different
 * errors. The remaining tests pin down what a table row can't show: how many bytes are asked for,
 * where the size bounds lie, and what decode_chunked_body reports for partial input.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "net/http_request_writer.h"
#include "net/http_response_reader.h"
#include "net/scripted_stream.h"
#include "support/readable_values.h"

namespace rararodar {
namespace {

using test::ScriptedStream;
// request() puts this into query_key_host each time, so a test moves the key from a header to the
// query string just by using the same name as the request's host.
constexpr const char* kQueryKeyHost = "vertex.example";

// The body is 7 bytes long, which is where the Content-Length of 7 in the expected texts comes
// from. No port is set, so the Host line carries the bare name until a test assigns one.
AiHttpRequest request(AuthHeaderKind auth, std::string host = "api.example") {
  AiHttpRequest r;
  r.host = std::move(host);
  r.path = "/v1/generate";
  r.body = R"({"a":1})";
  r.api_key = SecretBuffer("k-123");
  r.response_limit = 4096;
  r.post = true;
  r.auth = auth;
  r.query_key_host = kQueryKeyHost;
  return r;
}

// EXPECT is used because ASSERT needs a function that returns void. A refused request gives an
// empty string, so the caller's comparison fails as well instead of reading a missing value.
std::string written(const AiHttpRequest& r) {
  auto bytes = write_http_request(r);
  EXPECT_TRUE(bytes);
  return bytes ? std::string(bytes->view()) : std::string();
}

TEST(HttpRequestWriter, WritesTheExactBytesForEachAuthKind) {
  struct Case {
    AuthHeaderKind auth;
    std::string host;
    std::string expected;
  };
  // The end of the request is the same for every auth kind; the rows differ in the request line,
  // the Host line and the credential headers alone.
  const std::string tail = "Content-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}";
  const Case cases[] = {
      {AuthHeaderKind::GoogleApiKey, "api.example",
       "POST /v1/generate HTTP/1.1\r\nHost: api.example\r\nContent-Type: application/json\r\n"
       "x-goog-api-key: k-123\r\n" + tail},
      {AuthHeaderKind::GoogleApiKey, kQueryKeyHost,
       "POST /v1/generate?key=k-123 HTTP/1.1\r\nHost: vertex.example\r\nContent-Type: application/json\r\n" + tail},
      {AuthHeaderKind::Bearer, "api.example",
       "POST /v1/generate HTTP/1.1\r\nHost: api.example\r\nContent-Type: application/json\r\n"
       "Authorization: Bearer k-123\r\n" + tail},
      {AuthHeaderKind::AnthropicKey, "api.example",
       "POST /v1/generate HTTP/1.1\r\nHost: api.example\r\nContent-Type: application/json\r\n"
       "x-api-key: k-123\r\nanthropic-version: 2023-06-01\r\n" + tail},
      {AuthHeaderKind::NoAuth, "api.example",
       "POST /v1/generate HTTP/1.1\r\nHost: api.example\r\nContent-Type: application/json\r\n" + tail},
  };
  // The first two rows share an auth kind and differ in host. With the query key host the key
  // appears as ?key=k-123 in the request line and its header is gone, so it is sent once, not
  // twice.
  for (const Case& c : cases) EXPECT_EQ(written(request(c.auth, c.host)), c.expected);
}

TEST(HttpRequestWriter, GetCarriesContentTypeAndAZeroLength) {
  AiHttpRequest r = request(AuthHeaderKind::NoAuth);
  r.post = false;
  r.body.clear();
  r.path = "/api/tags";
  // Even with no body the length line is written, as 0, and the head still ends with its empty
  // line.
  EXPECT_EQ(written(r),
            "GET /api/tags HTTP/1.1\r\nHost: api.example\r\nContent-Type: application/json\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(HttpRequestWriter, EscapesAQueryKeyAndJoinsAnExistingQuery) {
  AiHttpRequest r = request(AuthHeaderKind::GoogleApiKey, kQueryKeyHost);
  r.path = "/v1/models?pageSize=5";
  // The key mixes bytes that must be escaped with bytes that must not: + becomes %2B, / becomes
  // %2F and % becomes %25, while ~ _ . and - stay as they are. The path already holds a ?, so the
  // key has to be joined with & instead of a second ?.
  r.api_key = SecretBuffer("a+b/c~d_e.f-g%");
  EXPECT_TRUE(written(r).starts_with("POST /v1/models?pageSize=5&key=a%2Bb%2Fc~d_e.f-g%25 HTTP/1.1\r\n"));
}

TEST(HttpRequestWriter, BracketsAnIpv6HostAndWritesAGivenPort) {
  // The host is stored without brackets and the writer adds them, since the colons of ::1 would
  // otherwise run into the one before the port. A plain name such as localhost gets none.
  AiHttpRequest r = request(AuthHeaderKind::NoAuth, "::1");
  r.port = 11434;
  EXPECT_NE(written(r).find("\r\nHost: [::1]:11434\r\n"), std::string::npos);
  r.host = "localhost";
  EXPECT_NE(written(r).find("\r\nHost: localhost:11434\r\n"), std::string::npos);
}

TEST(HttpRequestWriter, RefusesUnusableKeysExceptWithoutAuth) {
  // No key, an empty key, a space, a tab, the DEL byte and bytes above ASCII. Each must be refused
  // before it could reach a header or the request line.
  const std::optional<SecretBuffer> bad_keys[] = {std::nullopt, SecretBuffer(""), SecretBuffer("a b"),
                                                  SecretBuffer("a\tb"), SecretBuffer("a\x7f"),
                                                  SecretBuffer("caf\xc3\xa9")};
  for (const auto& key : bad_keys) {
    for (AuthHeaderKind auth : {AuthHeaderKind::GoogleApiKey, AuthHeaderKind::Bearer, AuthHeaderKind::AnthropicKey}) {
      // Both hosts are tried so that the key check is shown to hold for the header form and for
      // the query form, where escaping could otherwise have let a space through.
      for (const char* host : {"api.example", kQueryKeyHost}) {
        AiHttpRequest r = request(auth, host);
        r.api_key = key;
        auto out = write_http_request(r);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), NetworkErrorKind::CredentialInvalid);
      }
    }
    // Without auth the key isn't part of the request, so the very same values must not stop it.
    AiHttpRequest r = request(AuthHeaderKind::NoAuth);
    r.api_key = key;
    EXPECT_TRUE(write_http_request(r));
  }
}

// One row of the response table. The reader and the parser have separate expected errors; status
// and body are compared only when parse_error is empty, so rows that expect a parse error leave
// them out.
struct ResponseCase {
  const char* name;
  std::vector<std::string> pieces;
  // Bounds the body, not the whole response: the row with limit 4 passes with a 4-byte body
  // although its head alone is far longer.
  uint64_t limit;
  std::optional<NetworkErrorKind> read_error;  // nothing: the reader returns the whole script
  // Often differs from read_error, because the parser gets finished text and has no stream that
  // could end or fail. For a body shorter than its declared length the reader reports
  // MalformedAnswer and the parser TooLarge.
  std::optional<NetworkErrorKind> parse_error;
  int status = 0;
  std::string body;
};

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& p : pieces) all += p;
  return all;
}

TEST(HttpResponse, ReadsAndParsesATableOfRawResponses) {
  using K = NetworkErrorKind;
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  // Some rows turn on one detail. A length of 18446744073709551616 is 2^64, one more than 64 bits
  // hold. "Content-Length " with a space before the colon counts as another header, so its 9 is
  // ignored and is no duplicate. Chunk size 1a is 26, the length of the alphabet, and it may carry
  // spaces, a plus sign or an extension, but no 0x. HTTP/1.0 and the odd status codes pass the
  // reader, which leaves the status line to the parser.
  const ResponseCase cases[] = {
      {"content length", {ok + "Content-Length: 5\r\n\r\nhello"}, 100, {}, {}, 200, "hello"},
      {"in small pieces", {"HTTP/1.1 2", "01 Created\r\nconTent-LENGTH:", " 3\r", "\n\r\n", "a", "bc"}, 100, {}, {}, 201,
       "abc"},
      {"plus and spaces", {ok + "Content-Length:  +0012 \t\r\n\r\nhello world!"}, 100, {}, {}, 200, "hello world!"},
      {"length equal to limit", {ok + "Content-Length: 4\r\n\r\nabcd"}, 4, {}, {}, 200, "abcd"},
      {"no reason phrase", {"HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n"}, 10, {}, {}, 404, ""},
      {"length above limit", {ok + "Content-Length: 5\r\n\r\n"}, 4, K::TooLarge, K::TooLarge},
      {"neither framing", {"HTTP/1.1 204 No Content\r\nX: y\r\n\r\n"}, 10, K::ResponseWithoutLength, K::TooLarge},
      {"both framings", {ok + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"}, 10,
       K::MalformedAnswer, K::MalformedAnswer},
      {"coding list", {ok + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"}, 10, K::MalformedAnswer,
       K::MalformedAnswer},
      {"two equal lengths", {ok + "Content-Length: 1\r\nContent-Length: 1\r\n\r\na"}, 10, K::MalformedAnswer,
       K::MalformedAnswer},
      {"two chunked lines", {ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"}, 10,
       K::MalformedAnswer, K::MalformedAnswer},
      {"length sign", {ok + "Content-Length: -1\r\n\r\n"}, 10, K::MalformedAnswer, K::MalformedAnswer},
      {"length overflow", {ok + "Content-Length: 18446744073709551616\r\n\r\n"}, 10, K::MalformedAnswer,
       K::MalformedAnswer},
      {"empty length", {ok + "Content-Length: \r\n\r\n"}, 10, K::MalformedAnswer, K::MalformedAnswer},
      {"line without colon", {ok + "Broken\r\nContent-Length: 0\r\n\r\n"}, 10, K::MalformedAnswer,
       K::MalformedAnswer},
      {"space before colon is another name", {ok + "Content-Length : 9\r\nContent-Length: 1\r\n\r\nx"}, 10, {}, {},
       200, "x"},
      {"not ascii", {ok + "X: caf\xc3\xa9\r\nContent-Length: 0\r\n\r\n"}, 10, K::MalformedAnswer,
       K::MalformedAnswer},
      {"bytes after the body", {ok + "Content-Length: 2\r\n\r\nabc"}, 10, K::MalformedAnswer, K::TooLarge},
      {"peer closes early", {ok + "Content-Length: 5\r\n\r\nab"}, 10, K::MalformedAnswer, K::TooLarge},
      {"stream failure passes through", {ok + "Content-Length: 5\r\n\r\nab"}, 10, K::Cancelled, K::TooLarge},
      {"http 1.0", {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}, 10, {}, K::MalformedAnswer},
      {"status 600", {"HTTP/1.1 600 Odd\r\nContent-Length: 0\r\n\r\n"}, 10, {}, K::MalformedAnswer},
      {"status 099", {"HTTP/1.1 099 Odd\r\nContent-Length: 0\r\n\r\n"}, 10, {}, K::MalformedAnswer},
      {"short status line", {"HTTP/1.1 20\r\nContent-Length: 0\r\n\r\n"}, 10, {}, K::MalformedAnswer},
      {"chunked", {ok + "Transfer-Encoding: Chunked \r\n\r\n1a\r\nabcdefghijklmnopqrstuvwxyz\r\n", "3\r\n123\r\n0\r\n\r\n"},
       100, {}, {}, 200, "abcdefghijklmnopqrstuvwxyz123"},
      {"chunk size forms",
       {ok + "Transfer-Encoding: chunked\r\n\r\n 1A \r\nabcdefghijklmnopqrstuvwxyz\r\n+1a\r\nabcdefghijklmnopqrstuvwxyz"
             "\r\n1a;name=value\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n"},
       100, {}, {}, 200, std::string("abcdefghijklmnopqrstuvwxyz") + "abcdefghijklmnopqrstuvwxyz" +
                             "abcdefghijklmnopqrstuvwxyz"},
      {"trailers", {ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\nX-Sum: 1\r\nY:\r\n\r\n"}, 100, {}, {}, 200,
       "hi"},
      {"0x chunk size", {ok + "Transfer-Encoding: chunked\r\n\r\n0x1a\r\n"}, 100, K::MalformedAnswer,
       K::MalformedAnswer},
      {"bad trailer", {ok + "Transfer-Encoding: chunked\r\n\r\n0\r\nno colon\r\n\r\n"}, 100, K::MalformedAnswer,
       K::MalformedAnswer},
      {"missing crlf after data", {ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhiX\r\n0\r\n\r\n"}, 100,
       K::MalformedAnswer, K::MalformedAnswer},
      {"chunked over limit", {ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\n"}, 5,
       K::TooLarge, K::TooLarge},
      {"bytes after the last chunk", {ok + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\nextra"}, 100,
       K::MalformedAnswer, K::MalformedAnswer},
      {"chunked body cut off", {ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nab"}, 100, K::MalformedAnswer,
       K::MalformedAnswer},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<NetworkErrorKind> end_failure;
    // The row is picked by its name, so renaming it in the table means renaming it here. Its bytes
    // and limit equal those of "peer closes early"; without this failure at the end of the script
    // it would give MalformedAnswer instead of Cancelled.
    if (std::string_view(c.name) == "stream failure passes through") end_failure = NetworkErrorKind::Cancelled;
    ScriptedStream stream(c.pieces, end_failure);
    // The largest deadline and a check that never cancels leave the script and the limit as the
    // only things that can decide the outcome.
    auto raw = read_http_response(stream, c.limit, std::numeric_limits<uint64_t>::max(), NeverCancelled{});
    if (c.read_error) {
      // An error may be read only when there is no value, hence ASSERT. It leaves the whole test,
      // so the rows after a failing one don't run; the trace names the row.
      ASSERT_FALSE(raw);
      EXPECT_EQ(raw.error(), *c.read_error);
    } else {
      ASSERT_TRUE(raw) << testing::PrintToString(raw.error());
      // The reader hands back the raw response, chunk sizes and trailers included. Decoding is the
      // parser's work, which is why the body is compared only below.
      EXPECT_EQ(*raw, joined(c.pieces));
    }
    // The parser gets the joined script and not the reader's result, so it is also tested on input
    // that the reader refused.
    auto parsed = parse_http_response(joined(c.pieces), c.limit);
    if (c.parse_error) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error(), *c.parse_error);
    } else {
      ASSERT_TRUE(parsed) << testing::PrintToString(parsed.error());
      EXPECT_EQ(parsed->status, c.status);
      EXPECT_EQ(parsed->body, c.body);
    }
  }
}

TEST(HttpResponseReader, NeverAsksForBytesPastAKnownLength) {
  ScriptedStream stream({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", "0123456789", "next response"});
  auto raw = read_http_response(stream, 100, std::numeric_limits<uint64_t>::max(), NeverCancelled{});
  ASSERT_TRUE(raw);
  EXPECT_TRUE(raw->ends_with("0123456789"));
  // The head arrives alone, so all 10 body bytes are still due and the last request must be for
  // exactly 10. Asking for more could take bytes of whatever follows on the connection.
  EXPECT_EQ(stream.asked.back(), 10u);
}

TEST(HttpResponseReader, ReadsAChunkedBodyThatArrivesByteByByte) {
  // The chunks hold 3 and 0x10 = 16 bytes, so the decoded body has 19. That makes 19 the smallest
  // limit that passes below, and 18 one too few.
  const std::string raw =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n 10 \r\n0123456789abcdef\r\n"
      "0\r\nT: 1\r\n\r\n";
  std::vector<std::string> bytes;
  // One piece per byte puts a break at every position, including between \r and \n and inside a
  // chunk size.
  for (char c : raw) bytes.emplace_back(1, c);
  ScriptedStream stream(bytes);
  auto read = read_http_response(stream, 19, std::numeric_limits<uint64_t>::max(), NeverCancelled{});
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, raw);
  ScriptedStream over_limit(bytes);
  EXPECT_EQ(read_http_response(over_limit, 18, std::numeric_limits<uint64_t>::max(), NeverCancelled{}).error(),
            NetworkErrorKind::TooLarge);
  // The extra byte is a piece of its own, so it isn't delivered along with the final newline. In
  // the table row "bytes after the last chunk" the surplus comes in the same piece as the end, and
  // there the reader refuses it.
  ScriptedStream with_extra([&] {
    auto more = bytes;
    more.push_back("X");
    return more;
  }());
  // The response ends at its final empty line; a byte the peer sends after it is never read.
  EXPECT_EQ(read_http_response(with_extra, 19, std::numeric_limits<uint64_t>::max(), NeverCancelled{}).value_or(""),
            raw);
}

TEST(HttpResponseReader, BoundsTheHead) {
  // A head that never ends stops at limit + 65536 raw bytes.
  std::string endless = "HTTP/1.1 200 OK\r\n" + std::string(70000, 'x');
  // With limit 10 the bound is 65546 bytes. The script holds 17 + 70000 = 70017 and no empty line,
  // so the bound is reached before the data runs out.
  ScriptedStream stream({endless});
  auto raw = read_http_response(stream, 10, std::numeric_limits<uint64_t>::max(), NeverCancelled{});
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error(), NetworkErrorKind::TooLarge);
  // No single read may ask for more than 65536 bytes, whatever the limit.
  for (uint64_t asked : stream.asked) EXPECT_LE(asked, 65536u);

  // A finished head of 65537 bytes is refused by its own rule.
  std::string status = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX: ";
  // Filled with y to exactly 65537 bytes, not counting the empty line added below. The limit of
  // 200000 keeps the raw bound far away, and the error is MalformedAnswer instead of TooLarge, so
  // it is the head rule that answers.
  std::string head = status + std::string(65537 - status.size(), 'y');
  ScriptedStream long_head({head + "\r\n\r\n"});
  EXPECT_EQ(read_http_response(long_head, 200000, std::numeric_limits<uint64_t>::max(), NeverCancelled{}).error(),
            NetworkErrorKind::MalformedAnswer);
  // One byte less is accepted, so 65536 is the largest head, counted without its closing line
  // breaks.
  ScriptedStream fitting({head.substr(0, 65536) + "\r\n\r\n"});
  EXPECT_TRUE(read_http_response(fitting, 200000, std::numeric_limits<uint64_t>::max(), NeverCancelled{}));
}

TEST(HttpResponseReader, RefusesALimitWithoutRoomForTheHead) {
  ScriptedStream stream({});
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Adding 65536 for the head to kMax - 65535 would wrap round to 0. The limit must be refused
  // before the stream is asked for anything.
  EXPECT_EQ(read_http_response(stream, kMax - 65535, kMax, NeverCancelled{}).error(), NetworkErrorKind::TooLarge);
  EXPECT_TRUE(stream.asked.empty());
}

TEST(ChunkedBody, ReportsIncompleteUntilTheFinalLineAndBoundsHugeSizes) {
  const std::string whole = "4\r\nabcd\r\n0\r\nT: v\r\n\r\n";
  // Every proper prefix is tried, from the empty string to the one that lacks only the last \n.
  // Even after the 0 chunk the body stays Incomplete, because trailers and the empty line are
  // still due.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_EQ(decode_chunked_body(whole.substr(0, cut), 100, true).state, ChunkedBody::State::Incomplete) << cut;
  }
  ChunkedBody done = decode_chunked_body(whole + "rest", 100, true);
  ASSERT_EQ(done.state, ChunkedBody::State::Complete);
  EXPECT_EQ(done.body, "abcd");
  // Consumed stops at the 20 bytes of the chunked body and leaves "rest" alone, which lets a
  // caller notice surplus data.
  EXPECT_EQ(done.consumed, whole.size());
  // With false as the last argument the framing is walked without collecting the data.
  EXPECT_TRUE(decode_chunked_body(whole, 100, false).body.empty());

  // Sixteen f digits are 2^64 - 1, which still fits in 64 bits and so is a valid size above the
  // limit. The 17-digit number below is 2^64, which doesn't fit and counts as malformed. Both are
  // decided from the size line, before any data has come.
  ChunkedBody huge = decode_chunked_body("ffffffffffffffff\r\n", 100, false);
  EXPECT_EQ(huge.state, ChunkedBody::State::Failed);
  EXPECT_EQ(huge.error, NetworkErrorKind::TooLarge);
  EXPECT_EQ(decode_chunked_body("10000000000000000\r\n", 100, false).error, NetworkErrorKind::MalformedAnswer);
  // None of these has a hex digit. A plus sign is allowed in front of digits, as in the table's
  // +1a, but not alone.
  for (const char* size : {"\r\n", "+\r\n", "-\r\n", "g\r\n", "\xff\r\n"}) {
    ChunkedBody bad = decode_chunked_body(size, 100, false);
    EXPECT_EQ(bad.state, ChunkedBody::State::Failed) << size;
    EXPECT_EQ(bad.error, NetworkErrorKind::MalformedAnswer) << size;
  }
}

}  // namespace
}  // namespace rararodar
