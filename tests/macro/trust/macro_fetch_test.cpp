/*
 * Tests a macro's web fetch from the URL checks through name lookup, connection, request and
 * response to the second lookup that follows the response. Lookups come from a script, while the
 * plain and TLS servers listen on real loopback sockets. Fetch joins the scripted lookups to the
 * resolver and the fetcher, and most tests go through its get. Others call the request builder,
 * the sender, the parser or the response check directly, to reach states that a server would
 * hardly produce. A OneShotServer answers a single connection, so each fetch that should succeed
 * needs its own.
 */
#include "macro/trust/macro_fetch.h"

#include "macro/trust/allowed_destinations.h"
#include "net/loopback.h"
#include "net/tls_fixtures.h"
#include "net/tls_test_server.h"
#include "net/scripted_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace rararodar {
namespace {

// The largest tick count, so a deadline set to it doesn't pass during a test.
constexpr uint64_t kLater = UINT64_MAX;

// Resolver answers in turn; the last one repeats. Counts the lookups started.
class TurnByTurnLookups final : public HostLookupService {
 public:
  // Needs at least one answer, since start reads the front of the queue without checking.
  explicit TurnByTurnLookups(std::vector<std::vector<const char*>> answers) : answers_(answers.begin(), answers.end()) {}

  // The lock covers the count and the queue together. With answers A and B, the first lookup gets
  // A and removes it; the second gets B, which is then the last and stays for all later lookups.
  std::expected<std::unique_ptr<PendingHostLookup>, HostLookupFailure> start(const std::string&) override {
    std::lock_guard lock(mutex_);
    ++started;
    std::vector<const char*> answer = answers_.front();
    if (answers_.size() > 1) answers_.pop_front();
    return std::make_unique<Answered>(answer);
  }

  // Read directly by the tests: zero proves that a refusal came before any lookup.
  int started = 0;

 private:
  // A lookup that is finished from the start, so wait never blocks and no test depends on resolver
  // timing. It keeps bare pointers, which is fine for the string literals used here.
  class Answered final : public PendingHostLookup {
   public:
    explicit Answered(std::vector<const char*> texts) : texts_(std::move(texts)) {}
    bool wait(std::chrono::milliseconds) override { return true; }
    void cancel() override {}
    // Ignores the size passed in and returns each text as an IPv4 entry.
    std::expected<std::vector<HostLookupEntry>, HostLookupFailure> result(size_t) override {
      std::vector<HostLookupEntry> entries;
      for (const char* text : texts_) {
        HostLookupEntry entry;
        entry.has_address = true;
        entry.family = AF_INET;
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        ::inet_pton(AF_INET, text, &v4.sin_addr);
        // The inner assignment stores the address length and also hands the same number to memcpy
        // as the byte count.
        std::memcpy(&entry.address, &v4, entry.address_length = sizeof v4);
        entries.push_back(entry);
      }
      return entries;
    }

   private:
    std::vector<const char*> texts_;
  };

  std::mutex mutex_;
  std::deque<std::vector<const char*>> answers_;
};

// Answers one connection on 127.0.0.1 with fixed bytes, then closes it; keeps the request it read.
class OneShotServer {
 public:
  // The thread starts in the constructor's body, when all members it uses have been built.
  explicit OneShotServer(std::string response) : response_(std::move(response)) {
    thread_ = std::thread([this] {
      FileDescriptor client = listener_.accept(10000);
      if (!client.valid()) return;
      ::fcntl(client.get(), F_SETFL, 0);
      char buffer[4096];
      // The socket's status flags were cleared above, so recv blocks until data arrives or the
      // client closes. The blank line ends the request, as a GET carries no body.
      while (request_.find("\r\n\r\n") == std::string::npos) {
        ssize_t got = ::recv(client.get(), buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request_.append(buffer, static_cast<size_t>(got));
      }
      size_t sent = 0;
      while (sent < response_.size()) {
        // One send may take only part of a large body, hence the loop. MSG_NOSIGNAL turns a write
        // to a client that has already closed into an error, where a SIGPIPE would end the test
        // program.
        ssize_t wrote = ::send(client.get(), response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) return;
        sent += static_cast<size_t>(wrote);
      }
      ::shutdown(client.get(), SHUT_WR);
      // Reads on until the client closes. Closing a socket with unread data can reset the
      // connection and cost the client the end of the response.
      while (::recv(client.get(), buffer, sizeof buffer, 0) > 0) {
      }
    });
  }
  // The thread must be joined here unless request has done so, because destroying a joinable
  // std::thread ends the program.
  ~OneShotServer() {
    if (!thread_.joinable()) return;
    // No test has asked for the request, so the thread may still be waiting in accept. The extra
    // connection wakes it and closes at the end of this block, before the join, so the thread's
    // recv sees the end of the stream. If a client was already served, the connection is simply
    // not accepted.
    if (!served_) {
      // Wake an accept that nobody will satisfy.
      FileDescriptor poke(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      SocketAddress address = to_socket_address(test::loopback_v4(), port());
      ::connect(poke.get(), address.get(), address.length);
    }
    thread_.join();
  }
  uint16_t port() const { return listener_.port(); }
  // Joins the thread before handing out request_, so the text is complete and needs no lock. Meant
  // for after a fetch, since it waits for the connection to finish.
  const std::string& request() {
    thread_.join();
    served_ = true;
    return request_;
  }

 private:
  test::LoopbackListener listener_;
  std::string response_;
  std::string request_;
  bool served_ = false;
  std::thread thread_;
};

// The order of the members matters: the resolver is made from the lookups and the fetcher from the
// resolver, so each must exist before the next.
struct Fetch {
  std::shared_ptr<TurnByTurnLookups> lookups;
  NameResolver resolver;
  MacroNetworkFetcher fetcher;

  explicit Fetch(std::vector<std::vector<const char*>> answers = {{"127.0.0.1"}},
                 std::shared_ptr<FetchConnector> connector = std::make_shared<NetworkFetchConnector>())
      : lookups(std::make_shared<TurnByTurnLookups>(std::move(answers))),
        resolver(lookups),
        fetcher(resolver, std::move(connector)) {}

  FetchResult<std::string> get(std::string_view url, bool loopback_only = true, uint64_t deadline = kLater) {
    return fetcher.fetch_macro_url(url, loopback_only, deadline, NeverCancelled{});
  }
};

// The host may be a name as well, since the scripted lookups decide where it leads.
std::string url_of(const OneShotServer& server, std::string_view host = "127.0.0.1", std::string_view path = "/x") {
  return "http://" + std::string(host) + ":" + std::to_string(server.port()) + std::string(path);
}

// The length is taken from the body, so a fault has to come from extra_headers. Each line passed
// there must bring its own line end.
std::string ok_response(std::string_view body, std::string_view extra_headers = "") {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + std::string(extra_headers) +
         "\r\n" + std::string(body);
}

TEST(MacroFetch, ResponsesFromALoopbackServer) {
  struct Case {
    std::string response;
    FetchResult<std::string> expected;
  };
  // Exactly the largest body allowed; a second case adds one byte and expects TooLarge.
  const std::string mib(kMaxFetchBodyBytes, 'b');
  // A 404 still yields its body, but a redirect is refused with or without a Location. The body
  // must have exactly the stated length: "hello!" and "hell" both fail against 5. A lone E9 byte
  // isn't valid UTF-8, so that text is refused. Transfer-Encoding next to a length gives
  // BadHeaders, while a chunked reply without a length gives Malformed.
  const Case cases[] = {
      {ok_response("hello"), "hello"},
      {"HTTP/1.1 404 Not Found\r\ncontent-length: 4\r\n\r\nnope", "nope"},
      {ok_response(mib), mib},
      {ok_response(mib + "b"), std::unexpected(MacroFetchError::TooLarge)},
      {ok_response("caf\xC3\xA9"), "caf\xC3\xA9"},
      {ok_response("caf\xE9"), std::unexpected(MacroFetchError::Malformed)},
      {"HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1/\r\nContent-Length: 0\r\n\r\n",
       std::unexpected(MacroFetchError::Redirect)},
      {"HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", std::unexpected(MacroFetchError::Redirect)},
      {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", std::unexpected(MacroFetchError::Malformed)},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       std::unexpected(MacroFetchError::Malformed)},
      {ok_response("hello", "Transfer-Encoding: identity\r\n"), std::unexpected(MacroFetchError::BadHeaders)},
      {ok_response("hello", "Content-Length: 5\r\n"), std::unexpected(MacroFetchError::BadHeaders)},
      {ok_response("hello", "no colon here\r\n"), std::unexpected(MacroFetchError::BadHeaders)},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello!", std::unexpected(MacroFetchError::Malformed)},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhell", std::unexpected(MacroFetchError::Malformed)},
      {"", std::unexpected(MacroFetchError::Malformed)},
  };
  for (const Case& c : cases) {
    OneShotServer server(c.response);
    Fetch fetch;
    auto outcome = fetch.get(url_of(server));
    EXPECT_EQ(outcome.has_value(), c.expected.has_value()) << c.response.substr(0, 80);
    if (outcome && c.expected) {
      // Compares inside EXPECT_TRUE so that a mismatch doesn't print the whole of the largest
      // body.
      EXPECT_TRUE(*outcome == *c.expected) << c.response.substr(0, 80);
    }
    if (!outcome && !c.expected) {
      EXPECT_EQ(outcome.error(), c.expected.error()) << c.response.substr(0, 80);
    }
  }
}

TEST(MacroFetch, SendsOneFixedGetWithTheHostAndPort) {
  OneShotServer server(ok_response("ok"));
  Fetch fetch;
  ASSERT_TRUE(fetch.get(url_of(server, "127.0.0.1", "/a/b?c=d%20e")));
  // Compares the entire request, so an added, missing or reordered header fails the test. The %20
  // in the query must go out unchanged.
  EXPECT_EQ(server.request(), "GET /a/b?c=d%20e HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                  "\r\nAccept: text/plain, application/json;q=0.9, */*;q=0.1\r\n"
                                  "Connection: close\r\n\r\n");
}

// The allow-list in front of the real fetch. The server answers one connection only: had an escape got
// through, it would have taken that connection and the allowed fetch after it would fail.
TEST(MacroFetch, TheRequestLineCarriesThePathTheAllowListMatched) {
  OneShotServer server(ok_response("items"));
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
  Fetch fetch;
  // Only GET below /api/ is allowed, and an accepted URL goes on to the real fetch through the
  // callback.
  AllowedDestinationFetch gate({{origin + "/api/*", {"GET"}, true}},
                               [&](std::string_view url) { return fetch.get(url); }, nullptr);
  // Each spelling leaves /api under some reading: plain or encoded dots, an encoded slash, a
  // backslash, a doubled slash or a suffix after the dots. In the twice-encoded one, %252e becomes
  // %2e after one decoding and a dot after the second.
  for (const char* escape :
       {"/api/../admin", "/api/%2e%2e/admin", "/api/..%2Fadmin", "/api/..\\admin", "/api//../admin",
        "/api/%252e%252e/admin", "/api/..;/admin"}) {
    auto refused = gate.get(origin + escape);
    EXPECT_FALSE(refused) << escape;
    if (!refused) {
      EXPECT_EQ(refused.error(), MacroFetchError::UrlRefused) << escape;
    }
  }
  EXPECT_EQ(fetch.lookups->started, 0);
  // The single dot goes, and %2E%2E counts as two dots and takes v1 with it, which leaves
  // /api/items, still inside the pattern. The query isn't a path, so its %2e%2e stays as written.
  auto body = gate.get(origin + "/api/v1/./%2E%2E/items?page=%2e%2e");
  ASSERT_TRUE(body) << testing::PrintToString(body.error());
  EXPECT_EQ(*body, "items");
  EXPECT_TRUE(server.request().starts_with("GET /api/items?page=%2e%2e HTTP/1.1\r\n")) << server.request();
}

TEST(MacroFetch, AFetchWithoutTheAllowListSendsTheNormalisedPathToo) {
  OneShotServer server(ok_response("ok"));
  Fetch fetch;
  // The encoded dots remove /a, %2f and the backslash turn into slashes and the single dot
  // disappears, so the path sent is /b/c/d/e. The fetch does this itself, without the gate.
  ASSERT_TRUE(fetch.get(url_of(server, "127.0.0.1", "/a/%2e%2e/b%2fc/./d\\e")));
  EXPECT_TRUE(server.request().starts_with("GET /b/c/d/e HTTP/1.1\r\n")) << server.request();
}

TEST(MacroFetch, HostHeaderOmitsTheDefaultPortAndBracketsIpv6) {
  // The port is left out only when it is the default of the target's own scheme, so 80 is written
  // for https.
  const std::pair<MacroFetchTarget, std::string> cases[] = {
      {{"h", "/", "http", 80}, "Host: h\r\n"},
      {{"h", "/", "https", 443}, "Host: h\r\n"},
      {{"h", "/", "http", 8080}, "Host: h:8080\r\n"},
      {{"h", "/", "https", 80}, "Host: h:80\r\n"},
      {{"::1", "/", "http", 80}, "Host: [::1]\r\n"},
      {{"::1", "/", "https", 8443}, "Host: [::1]:8443\r\n"},
  };
  for (const auto& [target, line] : cases) {
    // The line break in front ties the match to the start of a header, and the one inside line
    // ties it to the end, so "Host: h" can't match "Host: h:80".
    EXPECT_NE(build_fetch_request(target).find("\r\n" + line), std::string::npos) << line;
  }
}

TEST(MacroFetch, ANameThatResolvesElsewhereAfterTheResponseFails) {
  OneShotServer server(ok_response("hello"));
  // The first answer serves the connection and the second the check after the response. Both are
  // loopback addresses, so only the change between them can be refused.
  Fetch fetch({{"127.0.0.1"}, {"127.0.0.2"}});
  auto outcome = fetch.get(url_of(server, "service.test"));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), MacroFetchError::NotPinned);
  EXPECT_EQ(fetch.lookups->started, 2);
  // The request did reach the server, so the good response was discarded afterwards.
  EXPECT_NE(server.request().find("Host: service.test:"), std::string::npos);
}

TEST(MacroFetch, RefusalsBeforeAnyConnection) {
  Fetch fetch;
  // A flag that is already set cancels the fetch before it begins.
  std::atomic<uint8_t> flag{1};
  CancelFlag cancelled(flag);
  EXPECT_EQ(fetch.fetcher.fetch_macro_url("http://127.0.0.1/", true, kLater, cancelled).error(),
            MacroFetchError::Cancelled);
  // The URL is bad and the deadline has passed; getting DeadlinePassed shows that the deadline is
  // checked first.
  EXPECT_EQ(fetch.get("not a url", true, 0).error(), MacroFetchError::DeadlinePassed);
  EXPECT_EQ(fetch.get("ftp://127.0.0.1/").error(), MacroFetchError::UrlRefused);
  // Builds a host of 254 characters, one over the DNS limit of 253, from labels of 8 letters at
  // most, so that only the total length is wrong.
  std::string long_host;
  while (long_host.size() < 254) long_host += "abcdefgh.";
  long_host.resize(254);
  // Makes sure that the name doesn't end in a dot.
  long_host.back() = 'x';
  EXPECT_EQ(fetch.get("http://" + long_host + "/").error(), MacroFetchError::AddressRefused);
  EXPECT_EQ(fetch.lookups->started, 0);

  // A server is listening, so the refusal can't be blamed on a failed connection.
  OneShotServer server(ok_response("hello"));
  EXPECT_EQ(fetch.get(url_of(server), false).error(), MacroFetchError::AddressRefused);  // public-only mode
  // The name itself is acceptable; the private address it resolves to is what public-only mode
  // refuses.
  Fetch private_answer({{"10.0.0.1"}});
  EXPECT_EQ(private_answer.get("http://service.test/", false).error(), MacroFetchError::AddressRefused);
}

TEST(MacroFetch, OverTlsToACertifiedName) {
  // Takes the test certificates' anchors as roots, so the test server can be verified without the
  // system's list.
  auto test_roots = std::make_shared<NetworkFetchConnector>(
      [] { return new_certificate_policy(test::test_pki().anchors()); });
  std::string request;
  // Runs on the server's side and stores the request in the variable above, which therefore must
  // outlive both servers.
  auto serve = [&](SSL* session, const std::atomic<bool>&) {
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int got = SSL_read(session, buffer, sizeof buffer);
      if (got <= 0) return;
      request.append(buffer, static_cast<size_t>(got));
    }
    test::send_then_close(session, ok_response("secure"));
  };
  // The server sends the intermediate along with its own certificate, so the client can link that
  // to an anchor.
  std::vector<X509*> chain{test::test_pki().intermediate.certificate.get()};
  {
    // The server lives in its own block, which ends it before the request is examined below.
    test::TlsTestServer server(test::test_pki().server, chain, {}, serve);
    Fetch fetch({{"127.0.0.1"}}, test_roots);
    auto body = fetch.get("https://" + std::string(test::kServerHost) + ":" + std::to_string(server.port()) + "/s");
    ASSERT_TRUE(body) << testing::PrintToString(body.error());
    EXPECT_EQ(*body, "secure");
  }
  EXPECT_TRUE(request.starts_with("GET /s HTTP/1.1\r\nHost: server.test:")) << request;

  // Uses the same intermediate and roots with a certificate for another host, so the name is the
  // only thing wrong. It fails as NetworkFailure while connecting, not later as NotPinned.
  test::TlsTestServer wrong(test::test_pki().wrong_host, chain, {}, serve);
  Fetch fetch({{"127.0.0.1"}}, test_roots);
  auto refused = fetch.get("https://server.test:" + std::to_string(wrong.port()) + "/s");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), MacroFetchError::NetworkFailure);
}

// A connection whose facts the test chooses, carrying a good response.
class FakeConnector final : public FetchConnector {
 public:
  explicit FakeConnector(ConnectionInfo info) : info_(std::move(info)) {}
  // Ignores the target and the pins, so the facts it reports can contradict what was asked for.
  NetResult<Connection> connect(const MacroFetchTarget&, std::span<const ResolvedAddress>, uint64_t,
                                const CancelCheck&) override {
    // The response is good each time, so a refusal can only come from the connection's facts.
    return Connection{info_, std::make_unique<test::ScriptedStream>(std::vector<std::string>{ok_response("x")})};
  }

 private:
  ConnectionInfo info_;
};

TEST(MacroFetch, TheConnectionMustBeTheOnePinned) {
  const ResolvedAddress pinned = test::loopback_v4();
  const MacroFetchTarget http{"h", "/", "http", 80};
  const MacroFetchTarget https{"h", "/", "https", 443};
  ConnectionInfo plain{"h", pinned};
  // The last value is the TLS version: 3 and 2 are accepted, 1 is not.
  ConnectionInfo tls{"h", pinned, true, true, true, 3};
  // Takes the facts by value, so the change leaves plain and tls intact for the other cases.
  auto with = [](ConnectionInfo info, auto change) {
    change(info);
    return info;
  };
  // The connection must match in both directions: plain for https is refused, and so is TLS for
  // http. The peer must be a pinned address and the host must match to the letter, so "H" isn't
  // "h". An unknown TLS version is refused even though the number says 3.
  const std::tuple<MacroFetchTarget, ConnectionInfo, bool> cases[] = {
      {http, plain, true},
      {https, tls, true},
      {https, with(tls, [](ConnectionInfo& i) { i.tls_version = 2; }), true},
      {http, with(plain, [](ConnectionInfo& i) { i.peer = *ResolvedAddress::from_literal("127.0.0.2"); }), false},
      {http, with(plain, [](ConnectionInfo& i) { i.host = "H"; }), false},
      {http, tls, false},
      {https, plain, false},
      {https, with(tls, [](ConnectionInfo& i) { i.certificate_verified = false; }), false},
      {https, with(tls, [](ConnectionInfo& i) { i.tls_version = 1; }), false},
      {https, with(tls, [](ConnectionInfo& i) { i.tls_version_known = false; }), false},
  };
  for (const auto& [target, info, accepted] : cases) {
    FakeConnector connector(info);
    std::vector<ResolvedAddress> pins{pinned};
    auto response = send_fetch_request(connector, target, pins, tick_count_now_ms() + 5000, NeverCancelled{});
    EXPECT_EQ(response.has_value(), accepted) << target.scheme << " " << info.host;
    if (!accepted && !response) {
      EXPECT_EQ(response.error(), MacroFetchError::NotPinned);
    }
  }
}

TEST(MacroFetch, ResponseParsingEdges) {
  // The text after the status may be missing, but the status needs three digits.
  // 18446744073709551616 is 2 to the power of 64; wrapped to 64 bits it would be 0 and fit the
  // empty body, so the overflow must be an error. Non-ASCII bytes are refused in a header although
  // a body may hold them. The last case lacks the blank line that ends the headers.
  const std::pair<std::string, FetchResult<uint16_t>> cases[] = {
      {"HTTP/1.1 200\r\nContent-Length: +0\r\n\r\n", uint16_t{200}},
      {"HTTP/1.1 204 \r\ncontent-LENGTH:  0 \r\n\r\n", uint16_t{204}},
      {"HTTP/1.1 20x OK\r\nContent-Length: 0\r\n\r\n", std::unexpected(MacroFetchError::Malformed)},
      {"HTTP/1.1 20\r\nContent-Length: 0\r\n\r\n", std::unexpected(MacroFetchError::Malformed)},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", std::unexpected(MacroFetchError::BadHeaders)},
      {"HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\n",
       std::unexpected(MacroFetchError::BadHeaders)},
      {"HTTP/1.1 200 OK\r\nX: caf\xC3\xA9\r\nContent-Length: 0\r\n\r\n", std::unexpected(MacroFetchError::BadHeaders)},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", std::unexpected(MacroFetchError::Malformed)},
  };
  for (const auto& [raw, expected] : cases) {
    auto parsed = parse_fetch_response(raw);
    ASSERT_EQ(parsed.has_value(), expected.has_value()) << raw;
    if (parsed) {
      EXPECT_EQ(parsed->status, *expected) << raw;
    }
    if (!parsed) {
      EXPECT_EQ(parsed.error(), expected.error()) << raw;
    }
  }
  // Built by hand to reach the limits directly. Statuses 99 and 600 fall outside the accepted
  // range and 599 is its last; 399 shows that unassigned 3xx codes count as redirects too. With
  // the name "X", a value of 65535 bytes passes and one byte more is refused.
  const std::pair<FetchResponse, FetchResult<void>> checks[] = {
      {{{}, "", 99}, std::unexpected(MacroFetchError::Malformed)},
      {{{}, "", 600}, std::unexpected(MacroFetchError::Malformed)},
      {{{}, "", 599}, {}},
      {{{}, "", 399}, std::unexpected(MacroFetchError::Redirect)},
      {{{{"X\x01", "v"}}, "", 200}, std::unexpected(MacroFetchError::BadHeaders)},
      {{{{"", "v"}}, "", 200}, std::unexpected(MacroFetchError::BadHeaders)},
      {{{{"TRANSFER-ENCODING", "identity"}}, "", 200}, std::unexpected(MacroFetchError::BadHeaders)},
      {{{{"X", std::string(65536, 'v')}}, "", 200}, std::unexpected(MacroFetchError::BadHeaders)},
      {{{{"X", std::string(65535, 'v')}}, "", 200}, {}},
  };
  for (const auto& [response, expected] : checks) {
    auto outcome = check_fetch_response(response);
    // Stops at the first mismatch, since success carries no value and the error may only be read
    // when both sides failed.
    ASSERT_EQ(outcome.has_value(), expected.has_value()) << response.status;
    if (!outcome) {
      EXPECT_EQ(outcome.error(), expected.error()) << response.status;
    }
  }
}

}  // namespace
}  // namespace rararodar
