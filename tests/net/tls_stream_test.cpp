/*
 * Drives the TLS client against servers in the same process and checks data transfer, certificate
 * refusal, read limits, cancellation, deadlines and socket cleanup. Most tests start a
 * TlsTestServer with a handler, connect through connect_tls, which trusts only the test root, and
 * then examine the stream or the error. Handlers run on the server's thread, so what they record
 * for the test goes through atomics. Where cleanup matters, open descriptors are counted before
 * and after.
 */
#include "net/tls_stream.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/loopback.h"
#include "net/pinned_connection.h"
#include "net/socket_operations.h"
#include "net/tls_fixtures.h"
#include "net/tls_test_server.h"
#include "support/readable_values.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using test::count_open_descriptors;
using test::loopback_v4;
using test::SettableCancel;
using test::test_pki;
using test::TlsTestServer;

constexpr uint64_t kFar = UINT64_MAX;

// Turns a duration into an absolute deadline. As a default argument of connect_tls it is evaluated
// anew at each call, so every such connection gets its own ten seconds.
uint64_t in_ms(uint64_t ms) { return monotonic_now_ms() + ms; }

std::vector<X509*> with_intermediate() { return {test_pki().intermediate.certificate.get()}; }

// The host is only the name to present and verify; the address is always loopback, so
// "server.test" never has to resolve.
NetResult<TlsConnection> connect_tls(uint16_t port, std::string_view host = test::kServerHost,
                                     const CancelCheck& cancel = NeverCancelled{}, uint64_t deadline = in_ms(10000)) {
  std::vector<ResolvedAddress> addresses{loopback_v4()};
  return connect_pinned_tls(new_certificate_policy(test_pki().anchors()), host, port, addresses, deadline, cancel);
}

std::string text_of(const Bytes& bytes) { return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

// Reads what the client sends, answers with its length, then closes the session properly.
void answer_with_length(SSL* session, size_t expected) {
  std::string received;
  char buffer[16384];
  // One SSL_read returns at most one record, so a 40000-byte request takes several turns. If the
  // client stops early the loop ends, and the shorter length in the answer shows it.
  while (received.size() < expected) {
    int n = SSL_read(session, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  test::send_then_close(session, std::to_string(received.size()));
}

TEST(TlsSession, ReportsTheNegotiatedVersionAndCarriesDataBothWays) {
  struct Case {
    int version;
    uint8_t reported;
  };
  // Setting the minimum and maximum to the same version leaves the handshake no choice, so the
  // reported number can be checked exactly.
  for (Case c : {Case{TLS1_2_VERSION, 2}, Case{TLS1_3_VERSION, 3}}) {
    SCOPED_TRACE(c.reported);
    constexpr size_t kRequest = 40000;  // three records
    // Declared before the server so that it outlives the server's thread: locals are destroyed in
    // reverse order, and the server's destructor joins that thread.
    std::atomic<bool> server_name_matches{false};
    TlsTestServer server(test_pki().server, with_intermediate(), {.min_version = c.version, .max_version = c.version},
                         [&](SSL* session, const std::atomic<bool>&) {
                           const char* name = SSL_get_servername(session, TLSEXT_NAMETYPE_host_name);
                           server_name_matches = name != nullptr && std::string(name) == test::kServerHost;
                           answer_with_length(session, kRequest);
                         });
    auto connection = connect_tls(server.port());
    ASSERT_TRUE(connection) << testing::PrintToString(connection.error());
    EXPECT_TRUE(connection->info.tls_used);
    EXPECT_TRUE(connection->info.certificate_verified);
    EXPECT_TRUE(connection->info.tls_version_known);
    EXPECT_EQ(connection->info.tls_version, c.reported);
    EXPECT_EQ(connection->info.host, test::kServerHost);
    EXPECT_EQ(connection->info.peer, loopback_v4());

    TransportStream& stream = *connection->stream;
    ASSERT_TRUE(stream.write_all(as_bytes_view(std::string(kRequest, 'q')), kFar, NeverCancelled{}));
    // read_to_limit succeeds only once the server has closed the session. The handler stores
    // server_name_matches before it answers, so the flag is settled when it is checked below.
    auto answer = stream.read_to_limit(100, kFar, NeverCancelled{});
    ASSERT_TRUE(answer) << testing::PrintToString(answer.error());
    EXPECT_EQ(text_of(*answer), "40000");
    // After the server's closure alert: no more bytes, and nothing may be written.
    EXPECT_TRUE(stream.read(10, kFar, NeverCancelled{})->empty());
    EXPECT_EQ(stream.write_all({}, kFar, NeverCancelled{}).error(), NetworkErrorKind::IoFailure);
    EXPECT_TRUE(server_name_matches);
  }
}

TEST(TlsSession, AcceptsAnAddressLiteralNamedInTheCertificateWithoutSendingItAsServerName) {
  // Starts as true so that the final check also fails if the handler never ran.
  std::atomic<bool> server_name_sent{true};
  TlsTestServer server(test_pki().server, with_intermediate(), {}, [&](SSL* session, const std::atomic<bool>&) {
    server_name_sent = SSL_get_servername(session, TLSEXT_NAMETYPE_host_name) != nullptr;
    test::send_then_close(session, "hi");
  });
  auto connection = connect_tls(server.port(), "127.0.0.1");
  ASSERT_TRUE(connection) << testing::PrintToString(connection.error());
  EXPECT_EQ(text_of(*connection->stream->read_to_limit(10, kFar, NeverCancelled{})), "hi");
  EXPECT_FALSE(server_name_sent);
}

TEST(TlsSession, RefusesBadCertificatesAndOldProtocols) {
  const auto& pki = test_pki();
  struct Case {
    const char* name;
    const test::Issued& certificate;
    std::vector<X509*> intermediates;
    TlsTestServer::Options options;
    std::string host;
  };
  // Each row has one reason to be refused. In "untrusted root" the server even sends the other
  // root, which must not make it trusted; in "chain incomplete" it sends only its own certificate,
  // leaving no path to the root.
  const Case cases[] = {
      {"wrong host", pki.server, with_intermediate(), {}, "other.test"},
      {"issued for another host", pki.wrong_host, with_intermediate(), {}, test::kServerHost},
      {"expired", pki.expired, with_intermediate(), {}, test::kServerHost},
      {"untrusted root", pki.untrusted, {pki.other_root.certificate.get()}, {}, test::kServerHost},
      {"chain incomplete", pki.server, {}, {}, test::kServerHost},
      {"tls 1.1 only", pki.server, with_intermediate(),
       {.min_version = TLS1_1_VERSION, .max_version = TLS1_1_VERSION, .legacy_security = true}, test::kServerHost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted before the server exists. The inner block destroys both server and client before the
    // second count, so a difference would be a descriptor left open by the refused connection.
    int before = count_open_descriptors();
    {
      TlsTestServer server(c.certificate, c.intermediates, c.options,
                           [](SSL* session, const std::atomic<bool>&) { test::send_then_close(session, "x"); });
      auto connection = connect_tls(server.port(), c.host);
      ASSERT_FALSE(connection);
      EXPECT_EQ(connection.error(), NetworkErrorKind::IoFailure);
    }
    EXPECT_EQ(count_open_descriptors(), before);
  }
}

TEST(TlsSession, BoundsReads) {
  for (size_t sent : {10u, 11u}) {
    TlsTestServer server(test_pki().server, with_intermediate(), {}, [sent](SSL* session, const std::atomic<bool>&) {
      test::send_then_close(session, std::string(sent, 'b'));
    });
    auto connection = connect_tls(server.port());
    ASSERT_TRUE(connection);
    // The refused zero-byte read must consume nothing: the 10-byte case still receives its whole
    // body afterwards.
    EXPECT_EQ(connection->stream->read(0, kFar, NeverCancelled{}).error(), NetworkErrorKind::TooLarge);
    auto body = connection->stream->read_to_limit(10, kFar, NeverCancelled{});
    if (sent == 10) {
      ASSERT_TRUE(body);
      EXPECT_EQ(body->size(), 10u);
    } else {
      ASSERT_FALSE(body);
      EXPECT_EQ(body.error(), NetworkErrorKind::TooLarge);
    }
  }
}

TEST(TlsSession, AConnectionDroppedWithoutAClosureAlertIsAFailure) {
  TlsTestServer server(test_pki().server, with_intermediate(), {}, [](SSL* session, const std::atomic<bool>&) {
    // These four bytes fit well within the limit of 100, yet the client must get an error and not
    // "part"; otherwise a cut-off body would pass for a complete one.
    SSL_write(session, "part", 4);
    ::shutdown(SSL_get_fd(session), SHUT_RDWR);  // no closure alert
  });
  auto connection = connect_tls(server.port());
  ASSERT_TRUE(connection);
  auto all = connection->stream->read_to_limit(100, kFar, NeverCancelled{});
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error(), NetworkErrorKind::IoFailure);
}

TEST(TlsSession, SeesACancelOrTheDeadlineWhileTheServerIsSilent) {
  TlsTestServer server(test_pki().server, with_intermediate(), {}, test::stay_silent);
  auto connection = connect_tls(server.port());
  ASSERT_TRUE(connection);
  SettableCancel cancel;
  std::chrono::steady_clock::time_point cancelled_at;
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);  // the cancel comes while the call waits
    cancelled_at = std::chrono::steady_clock::now();
    cancel.flag = true;
  });
  auto read = connection->stream->read(10, kFar, cancel);
  auto returned_at = std::chrono::steady_clock::now();
  // Joined before the assertions, since leaving the test with a joinable thread would end the
  // program. Only after the join may cancelled_at be read.
  canceller.join();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), NetworkErrorKind::Cancelled);
  EXPECT_LT(returned_at - cancelled_at, 600ms);  // one 100 ms slice, with room for a busy machine

  // The same stream is read again after the cancelled call. It now reports the deadline, so the
  // earlier cancel did not stick to the stream.
  auto late = connection->stream->read(10, in_ms(200), NeverCancelled{});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), NetworkErrorKind::DeadlineReached);
}

TEST(TlsSession, AHandshakeWithAServerThatNeverAnswersEndsAtTheDeadlineOrACancel) {
  test::LoopbackListener silent;  // accepts in the kernel and never speaks
  // Counted after the listener is open, so its own descriptor is in both counts. Connections it
  // never accepts wait in the kernel and use no descriptor on the server side.
  int before = count_open_descriptors();
  auto late = connect_tls(silent.port(), test::kServerHost, NeverCancelled{}, in_ms(300));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), NetworkErrorKind::DeadlineReached);
  EXPECT_EQ(count_open_descriptors(), before);

  SettableCancel cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);  // the cancel comes while the call waits
    cancel.flag = true;
  });
  // With 60 seconds allowed, the cancel after 200 ms is what ends the handshake.
  auto cancelled = connect_tls(silent.port(), test::kServerHost, cancel, in_ms(60000));
  canceller.join();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), NetworkErrorKind::Cancelled);
  EXPECT_EQ(count_open_descriptors(), before);
}

TEST(TlsSession, ChecksItsInputsBeforeTheHandshakeAndClosesTheSocket) {
  test::LoopbackListener listener;
  std::vector<ResolvedAddress> addresses{loopback_v4()};
  int before = count_open_descriptors();
  // The TCP connect has its own deadline and is never cancelled, so the errors checked below come
  // from start_tls_on_socket. The socket is moved into that call, which must therefore close it on
  // each early failure.
  auto start = [&](std::string_view host, const CancelCheck& cancel, uint64_t deadline) {
    auto socket = connect_to_addresses(addresses, listener.port(), in_ms(5000), NeverCancelled{});
    EXPECT_TRUE(socket);
    return start_tls_on_socket(new_certificate_policy(test_pki().anchors()), std::move(*socket), host, deadline,
                               cancel);
  };
  SettableCancel cancelled;
  cancelled.flag = true;
  EXPECT_EQ(start(std::string(254, 'a'), NeverCancelled{}, in_ms(5000)).error(), NetworkErrorKind::IoFailure);
  EXPECT_EQ(start("a\tb", NeverCancelled{}, in_ms(5000)).error(), NetworkErrorKind::IoFailure);
  EXPECT_EQ(start("server.test", cancelled, in_ms(5000)).error(), NetworkErrorKind::Cancelled);
  // A deadline equal to the present moment already counts as reached.
  EXPECT_EQ(start("server.test", NeverCancelled{}, monotonic_now_ms()).error(), NetworkErrorKind::DeadlineReached);
  EXPECT_EQ(count_open_descriptors(), before);
}

}  // namespace
}  // namespace rararodar
