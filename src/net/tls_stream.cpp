/*
 * Runs a TLS client session over a connected socket and offers it as a TransportStream. OpenSSL
 * sees only two memory BIOs, and TlsChannel carries their bytes to and from the socket.
 * start_tls_on_socket builds the session, drives the handshake and has the policy judge the
 * certificate chain before it returns a stream, so no application data flows before that verdict.
 * Later reads and writes pair SSL calls with flush and receive_more, and a broken session is
 * remembered in the stream and refuses further use.
 */
#include "net/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>

#include "common/try.h"
#include "net/socket_operations.h"

namespace rararodar {
namespace {

// The size of one chunk moved between socket and BIO; not a protocol limit.
constexpr size_t kReceiveGrain = 16384;
// TLS allows at most this much plaintext in one record, so a write of this size fits one record
// and the casts to int below cannot overflow.
constexpr size_t kMaxPlainRecord = 16384;
// Header, the largest ciphertext a record may carry, and some slack for the record layer's own checks.
constexpr size_t kMaxRecordInput = 5 + 16384 + 2048;

struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPtr = std::unique_ptr<SSL, SslFree>;

// The session reads and writes memory buffers; this class moves them to and from the socket so that every
// wait is ours: sliced, cancellable and bounded.
class TlsChannel {
 public:
  // The BIOs must be the ones already attached to ssl: they are borrowed here and live only as
  // long as the session.
  TlsChannel(FileDescriptor socket, SslPtr ssl, BIO* network_in, BIO* network_out)
      : socket_(std::move(socket)), ssl_(std::move(ssl)), in_(network_in), out_(network_out) {}

  SSL* ssl() const { return ssl_.get(); }

  // Sends whatever the session has queued for the peer.
  [[nodiscard]] NetResult<void> flush(uint64_t deadline_ms, const CancelCheck& cancel) {
    std::array<std::byte, kReceiveGrain> chunk;
    // One round moves at most one chunk: 40000 queued bytes leave as 16384, 16384 and 7232.
    while (BIO_ctrl_pending(out_) > 0) {
      int taken = BIO_read(out_, chunk.data(), static_cast<int>(chunk.size()));
      if (taken <= 0) return net_error(NetworkErrorKind::IoFailure);
      // Bytes read from the BIO are gone from it, so a send that stops midway cannot be repeated.
      // That is why write_all marks the stream failed after a failed flush, even for a cancel.
      RARARODAR_TRY(send_all(socket_.get(), std::span(chunk).first(static_cast<size_t>(taken)), deadline_ms, cancel));
    }
    return {};
  }

  // Receives at least one byte into the session's input, keeping the input below `limit` bytes (pending
  // input for records, everything received so far for the handshake).
  [[nodiscard]] NetResult<void> receive_more(uint64_t deadline_ms, const CancelCheck& cancel, size_t limit, size_t& counted) {
    if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
    if (monotonic_now_ms() >= deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
    if (counted >= limit) return net_error(NetworkErrorKind::TooLarge);
    std::array<std::byte, kReceiveGrain> chunk;
    // With a limit of 18437 and 10000 counted, room is 8437. The test above keeps room at 1 or
    // more, so a receive of 0 can only mean that the peer closed.
    size_t room = std::min(limit - counted, chunk.size());
    auto received = receive_some(socket_.get(), std::span(chunk).first(room), deadline_ms, cancel);
    if (!received) return net_error(received.error());
    if (*received == 0) return net_error(NetworkErrorKind::IoFailure);  // dropped without a closure alert
    if (BIO_write(in_, chunk.data(), static_cast<int>(*received)) != static_cast<int>(*received)) {
      return net_error(NetworkErrorKind::IoFailure);
    }
    // The caller owns this tally. The handshake keeps one over all its rounds, while read passes a
    // fresh count each time.
    counted += *received;
    return {};
  }

  size_t pending_input() const { return BIO_ctrl_pending(in_); }

 private:
  FileDescriptor socket_;  // closed after the session is freed: members go in reverse order
  SslPtr ssl_;
  BIO* in_;   // owned by the session
  BIO* out_;  // owned by the session
};

// The stream is open, ended by the peer's closure alert, or failed, and neither flag is ever
// reset. After the end, writes are refused, while reads give empty Bytes as long as cancel and
// deadline allow.
class TlsTransportStream final : public TransportStream {
 public:
  TlsTransportStream(std::unique_ptr<TlsChannel> channel, std::shared_ptr<CertificatePolicy> policy)
      : channel_(std::move(channel)), policy_(std::move(policy)) {}

  NetResult<void> write_all(std::span<const std::byte> bytes, uint64_t deadline_ms,
                            const CancelCheck& cancel) override {
    if (end_of_stream_ || failed_) return net_error(NetworkErrorKind::IoFailure);
    while (!bytes.empty()) {
      // A stop here falls between records and leaves the session intact, so failed_ is not set,
      // unlike a stop inside flush.
      RARARODAR_TRY(check_deadline(deadline_ms, cancel));
      size_t part = std::min(bytes.size(), kMaxPlainRecord);
      ERR_clear_error();
      int written = SSL_write(channel_->ssl(), bytes.data(), static_cast<int>(part));
      // The output BIO grows in memory, so a busy socket cannot cause a short write; any other
      // count is treated as a broken session.
      if (written != static_cast<int>(part)) return fail(NetworkErrorKind::IoFailure);
      if (auto sent = channel_->flush(deadline_ms, cancel); !sent) return fail(sent.error());
      bytes = bytes.subspan(part);
    }
    return {};
  }

  NetResult<Bytes> read(uint64_t max_count, uint64_t deadline_ms, const CancelCheck& cancel) override {
    if (max_count == 0) return net_error(NetworkErrorKind::TooLarge);
    if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
    if (failed_) return net_error(NetworkErrorKind::IoFailure);
    while (true) {
      if (monotonic_now_ms() >= deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
      if (end_of_stream_) return Bytes{};
      // If a record holds more than max_count bytes, the session keeps the rest for the next read.
      Bytes plain(std::min<uint64_t>(max_count, kMaxPlainRecord));
      // SSL_get_error also consults the thread's error queue, so an old entry left there could be
      // taken for a failure of this read.
      ERR_clear_error();
      int got = SSL_read(channel_->ssl(), plain.data(), static_cast<int>(plain.size()));
      // Judged before the flush, because SSL_get_error must follow its SSL call with no other
      // OpenSSL call in between.
      int error = got > 0 ? SSL_ERROR_NONE : SSL_get_error(channel_->ssl(), got);
      // The session may have queued an answer (a key update, an alert) while reading.
      if (auto sent = channel_->flush(deadline_ms, cancel); !sent && error != SSL_ERROR_ZERO_RETURN) {
        return fail(sent.error());
      }
      if (got > 0) {
        plain.resize(static_cast<size_t>(got));
        return plain;
      }
      // A failed flush is let pass in this case: a peer that announced its end may accept no more
      // data, yet the end is a regular one. The next round turns the flag into empty Bytes.
      if (error == SSL_ERROR_ZERO_RETURN) {
        end_of_stream_ = true;
        continue;
      }
      // Only a demand for more input is worth a wait. A socket closed without the alert shows up
      // in receive_more below.
      if (error != SSL_ERROR_WANT_READ) return fail(NetworkErrorKind::IoFailure);
      // Counts what the session has left unread in the BIO, anew each round, so the limit bounds
      // waiting input and not the total of a long stream.
      size_t pending = channel_->pending_input();
      auto more = channel_->receive_more(deadline_ms, cancel, kMaxRecordInput, pending);
      if (!more) {
        // A wait that ended leaves the session intact; a broken or oversized input does not.
        bool interrupted =
            more.error() == NetworkErrorKind::Cancelled || more.error() == NetworkErrorKind::DeadlineReached;
        return interrupted ? net_error(more.error()) : fail(more.error());
      }
      // The bytes just received stay in the BIO, so a later read can go on from them.
      if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
    }
  }

 private:
  std::unexpected<NetworkErrorKind> fail(NetworkErrorKind kind) {
    failed_ = true;  // the session state is unknown after a broken record or send
    return net_error(kind);
  }

  std::unique_ptr<TlsChannel> channel_;
  std::shared_ptr<CertificatePolicy> policy_;  // kept with the session it verified
  bool end_of_stream_ = false;
  bool failed_ = false;
};

// 253 characters is the longest DNS name in text form.
bool is_tls_host(std::string_view host) { return host.size() <= 253 && is_connection_host(host); }

[[nodiscard]] NetResult<uint8_t> session_version(SSL* ssl) {
  // new_session permits just these two versions, so the default branch is a guard.
  switch (SSL_version(ssl)) {
    case TLS1_2_VERSION:
      return 2;
    case TLS1_3_VERSION:
      return 3;
    default:
      return net_error(NetworkErrorKind::IoFailure);
  }
}

[[nodiscard]] NetResult<CertificateChain> peer_chain(SSL* ssl) {
  // The stack belongs to the session and is not freed here; the DER copies do not depend on it.
  STACK_OF(X509)* stack = SSL_get_peer_cert_chain(ssl);  // the server's own certificate first, on a client
  if (stack == nullptr || sk_X509_num(stack) < 1) return net_error(NetworkErrorKind::IoFailure);
  CertificateChain chain;
  for (int i = 0; i < sk_X509_num(stack); ++i) {
    // Without an output pointer i2d_X509 only reports the length, so the size limit applies before
    // memory is taken.
    int length = i2d_X509(sk_X509_value(stack, i), nullptr);
    if (length <= 0 || static_cast<size_t>(length) > kMaxCertificateBytes) {
      return net_error(NetworkErrorKind::IoFailure);
    }
    std::string der(static_cast<size_t>(length), '\0');
    // i2d_X509 moves the pointer it is given past the written bytes, hence a separate variable.
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (i2d_X509(sk_X509_value(stack, i), &out) != length) return net_error(NetworkErrorKind::IoFailure);
    chain.push_back(std::move(der));
  }
  return chain;
}

[[nodiscard]] NetResult<std::unique_ptr<TlsChannel>> new_session(FileDescriptor socket, const CertificatePolicy& policy,
                                                   const std::string& host) {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!context) return net_error(NetworkErrorKind::IoFailure);
  // Without renegotiation, no second handshake can replace the certificate chain after the policy
  // has judged it.
  SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  if (SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(context.get(), TLS1_3_VERSION) != 1) {
    return net_error(NetworkErrorKind::IoFailure);
  }
  // The context takes its own reference to the store, so the policy keeps its own.
  SSL_CTX_set1_cert_store(context.get(), policy.trust_anchors().store());
  // The handshake itself fails when the chain does not lead to these anchors or the name set below
  // does not match. The policy's own verification comes afterwards, in addition.
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);

  // The session holds its own reference to the context, which may therefore be released when this
  // function returns.
  SslPtr ssl(SSL_new(context.get()));
  if (!ssl) return net_error(NetworkErrorKind::IoFailure);
  bool literal = ResolvedAddress::from_literal(host).has_value();
  X509_VERIFY_PARAM* params = SSL_get0_param(ssl.get());
  // A wildcard must then fill a whole label: * may match, w* does not.
  X509_VERIFY_PARAM_set_hostflags(params, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  bool named = literal ? X509_VERIFY_PARAM_set1_ip_asc(params, host.c_str()) == 1
                       : X509_VERIFY_PARAM_set1_host(params, host.data(), host.size()) == 1 &&
                             SSL_set_tlsext_host_name(ssl.get(), host.c_str()) == 1;  // no SNI for literals
  if (!named) return net_error(NetworkErrorKind::IoFailure);

  BIO* network_in = BIO_new(BIO_s_mem());
  BIO* network_out = BIO_new(BIO_s_mem());
  // BIO_free accepts null, so this frees whichever one was made. Once SSL_set_bio has run, both
  // belong to the session and must not be freed here.
  if (network_in == nullptr || network_out == nullptr) {
    BIO_free(network_in);
    BIO_free(network_out);
    return net_error(NetworkErrorKind::IoFailure);
  }
  BIO_set_mem_eof_return(network_in, -1);  // an empty input means "wait for more", not the end
  SSL_set_bio(ssl.get(), network_in, network_out);
  // SSL_do_handshake needs to know its role; this makes it the client.
  SSL_set_connect_state(ssl.get());
  return std::make_unique<TlsChannel>(std::move(socket), std::move(ssl), network_in, network_out);
}

[[nodiscard]] NetResult<void> run_tls_handshake(TlsChannel& channel, uint64_t deadline_ms, const CancelCheck& cancel) {
  // Counts input over all rounds, so a server that keeps sending without finishing the handshake
  // ends in TooLarge.
  size_t received = 0;
  while (true) {
    RARARODAR_TRY(check_deadline(deadline_ms, cancel));
    ERR_clear_error();
    int done = SSL_do_handshake(channel.ssl());
    int error = done == 1 ? SSL_ERROR_NONE : SSL_get_error(channel.ssl(), done);
    // Our messages go out before the outcome is judged, an alert included.
    RARARODAR_TRY(channel.flush(deadline_ms, cancel));
    if (done == 1) return {};
    if (error != SSL_ERROR_WANT_READ) return net_error(NetworkErrorKind::IoFailure);
    RARARODAR_TRY(channel.receive_more(deadline_ms, cancel, kMaxHandshakeInput, received));
  }
}

}  // namespace

NetResult<TlsConnection> start_tls_on_socket(std::shared_ptr<CertificatePolicy> policy, FileDescriptor socket,
                                             std::string_view host, uint64_t deadline_ms, const CancelCheck& cancel) {
  // The policy is dereferenced below, so null has to be refused first.
  if (!policy || !is_tls_host(host)) return net_error(NetworkErrorKind::IoFailure);
  if (auto ok = check_deadline(deadline_ms, cancel); !ok) return net_error(ok.error());

  // Read now, because the socket next moves into the channel, which does not give it out again.
  sockaddr_storage peer_storage{};
  socklen_t peer_length = sizeof peer_storage;
  if (::getpeername(socket.get(), reinterpret_cast<sockaddr*>(&peer_storage), &peer_length) != 0) {
    return net_error(NetworkErrorKind::IoFailure);
  }
  auto peer = from_socket_address(reinterpret_cast<const sockaddr*>(&peer_storage), peer_length);
  if (!peer) return net_error(NetworkErrorKind::IoFailure);

  // OpenSSL needs a terminated string, which a string_view does not promise.
  std::string host_copy(host);
  auto channel = new_session(std::move(socket), *policy, host_copy);
  if (!channel) return net_error(channel.error());
  if (auto shaken = run_tls_handshake(**channel, deadline_ms, cancel); !shaken) return net_error(shaken.error());
  auto version = session_version((*channel)->ssl());
  if (!version) return net_error(version.error());
  auto chain = peer_chain((*channel)->ssl());
  if (!chain) return net_error(chain.error());

  // The policy gets the time left, not the absolute deadline: with 5000 ms at the start and 1200
  // used so far, it receives 3800.
  auto remaining = remaining_time_ms(deadline_ms, cancel);
  if (!remaining) return net_error(remaining.error());
  if (auto verified = policy->verify_server_certificate(*chain, host_copy, *remaining, cancel); !verified) {
    return net_error(verified.error());
  }
  // The verification may have used up the time; even a good verdict is then dropped.
  if (auto ok = check_deadline(deadline_ms, cancel); !ok) return net_error(ok.error());

  auto info = new_tls_connection_info(host_copy, *peer, *version);
  if (!info) return net_error(info.error());
  return TlsConnection{std::move(*info), std::make_unique<TlsTransportStream>(std::move(*channel), std::move(policy))};
}

}  // namespace rararodar
