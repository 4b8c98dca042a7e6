/*
 * Verifies a server's certificate chain against a set of trusted roots without letting a slow
 * check hold up the caller. The policy starts one detached worker per check, and the worker runs
 * the chain checker and sends its verdict through a channel. Meanwhile the caller waits in short
 * slices, watching for cancellation and the deadline, and may leave before the worker is done. A
 * shared busy flag allows one running check per policy. The OpenSSL verification itself is a plain
 * function that the default policy wraps as its checker.
 */
#include "net/certificate_policy.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <limits>
#include <system_error>
#include <thread>

#include "common/thread_name.h"
#include "net/resolved_address.h"
#include "net/worker_channel.h"

namespace rararodar {
namespace {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Returns null unless the bytes are exactly one DER certificate. d2i_X509 moves the data pointer
// past what it consumed, which is how leftover bytes are noticed.
X509Ptr parse_der(const std::string& der) {
  const auto* data = reinterpret_cast<const unsigned char*>(der.data());
  X509* certificate = d2i_X509(nullptr, &data, static_cast<long>(der.size()));
  // Trailing bytes after the certificate mean the input was not one certificate.
  if (certificate != nullptr && data != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    X509_free(certificate);
    return nullptr;
  }
  return X509Ptr(certificate);
}

using CheckChannel = WorkerChannel<NetResult<void>>;

// Sets busy back to false when the worker's work ends, whatever happened to the caller.
class BusyRelease {
 public:
  // Takes over a flag the caller has already set to true. It holds shared ownership because the
  // worker may outlive the policy.
  explicit BusyRelease(std::shared_ptr<std::atomic<bool>> busy) : busy_(std::move(busy)) {}
  // The moved-from object is left without a flag, so passing the release into the thread does not
  // clear busy early.
  BusyRelease(BusyRelease&& other) noexcept : busy_(std::move(other.busy_)) {}
  BusyRelease(const BusyRelease&) = delete;
  BusyRelease& operator=(const BusyRelease&) = delete;
  ~BusyRelease() { release(); }
  // Works once; the reset makes the later call from the destructor do nothing, so it cannot clear
  // a flag that a following check has set.
  void release() {
    if (busy_) busy_->store(false);
    busy_.reset();
  }

 private:
  std::shared_ptr<std::atomic<bool>> busy_;
};

// Everything arrives by value or shared ownership, because the caller may have returned on cancel
// or deadline while this still runs.
void check_worker_main(BusyRelease busy, CheckChannel::Sender sender,
                       std::shared_ptr<const CertificatePolicy::ChainChecker> checker, CertificateChain chain,
                       std::string host, uint64_t time_allowed_ms) {
  set_current_thread_name("rararodar-certificate-policy");
  NetResult<void> verdict = (*checker)(chain, host, time_allowed_ms);
  // Idle again once the check has ended, and before the caller hears the verdict: its next check (the next
  // server of a redirect chain) may start at once.
  busy.release();
  sender.send(std::move(verdict));
}

}  // namespace

// The object owns the store handed to its constructor, so the factories free it themselves only on
// paths where no object is made.
TrustAnchors::~TrustAnchors() { X509_STORE_free(store_); }

std::shared_ptr<const TrustAnchors> TrustAnchors::system() {
  // Loaded once: every request makes its own policy, and reading the CA bundle each time would cost more
  // than the request's own work. The store is only read after this.
  static const std::shared_ptr<const TrustAnchors> anchors = []() -> std::shared_ptr<const TrustAnchors> {
    // A failure is kept as well: the static is initialised once, so later calls get the same null.
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    if (X509_STORE_set_default_paths(store) != 1) {
      X509_STORE_free(store);
      return nullptr;
    }
    return std::shared_ptr<const TrustAnchors>(new TrustAnchors(store));
  }();
  return anchors;
}

// Null when no certificate could be read or the store refused one. Reading stops at the first
// point where no further certificate can be parsed, which is also how the normal end of the text
// shows itself.
std::shared_ptr<const TrustAnchors> TrustAnchors::from_pem(std::string_view pem) {
  BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (input == nullptr) return nullptr;
  X509_STORE* store = X509_STORE_new();
  int added = 0;
  bool failed = store == nullptr;
  while (!failed) {
    X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
    if (certificate == nullptr) break;
    failed = X509_STORE_add_cert(store, certificate) != 1;
    // The store holds its own reference after a successful add, so ours is dropped in either case.
    X509_free(certificate);
    ++added;
  }
  BIO_free(input);
  if (failed || added == 0) {
    X509_STORE_free(store);
    return nullptr;
  }
  return std::shared_ptr<const TrustAnchors>(new TrustAnchors(store));
}

// The checker captures its own shared copy of the anchors, which keeps them alive for a worker
// that outlasts the policy. They must not be null, since the checker dereferences them;
// new_certificate_policy filters that out.
CertificatePolicy::CertificatePolicy(std::shared_ptr<const TrustAnchors> anchors)
    : CertificatePolicy(anchors, [anchors](const CertificateChain& chain, const std::string& host, uint64_t ms) {
        return check_certificate_chain(*anchors, chain, host, ms);
      }) {}

CertificatePolicy::CertificatePolicy(std::shared_ptr<const TrustAnchors> anchors, ChainChecker checker)
    : anchors_(std::move(anchors)),
      checker_(std::make_shared<const ChainChecker>(std::move(checker))),
      busy_(std::make_shared<std::atomic<bool>>(false)) {}

// Gives the checker's verdict only if it arrives before the deadline and without a cancel. Leaving
// early does not stop the worker: the policy stays busy until that check ends.
NetResult<void> CertificatePolicy::verify_server_certificate(const CertificateChain& chain, std::string_view host,
                                                             uint64_t time_allowed_ms, const CancelCheck& cancel) {
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  if (chain.empty() || chain.front().empty() || chain.front().size() > kMaxCertificateBytes) {
    return net_error(NetworkErrorKind::IoFailure);
  }
  bool expected_idle = false;
  // Test and set in one atomic step, so of two simultaneous callers one proceeds and the other
  // fails at once without queueing.
  if (!busy_->compare_exchange_strong(expected_idle, true)) return net_error(NetworkErrorKind::IoFailure);

  CheckChannel channel;
  try {
    std::thread(check_worker_main, BusyRelease(busy_), channel.sender(), checker_, chain, std::string(host),
                time_allowed_ms)
        .detach();
  } catch (const std::system_error&) {
    return net_error(NetworkErrorKind::IoFailure);  // the unused release set busy back
  }

  uint64_t start = monotonic_now_ms();
  // Without this the sum below could wrap to a moment in the past.
  if (time_allowed_ms > std::numeric_limits<uint64_t>::max() - start) {
    return net_error(NetworkErrorKind::DeadlineReached);
  }
  uint64_t end = start + time_allowed_ms;
  while (true) {
    if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
    uint64_t now = monotonic_now_ms();
    // Capped so that a cancel is noticed between waits. With 30 ms left the wait is at most 30 ms,
    // and at or past the end it is 0.
    uint64_t slice = now >= end ? 0 : std::min<uint64_t>(end - now, kWorkerWaitSliceMs);
    if (slice == 0) return net_error(NetworkErrorKind::DeadlineReached);
    auto waited = channel.wait(std::chrono::milliseconds(slice));
    if (waited == CheckChannel::Wait::Message) break;
    // The channel closed without a message, so there is no verdict, and that counts as a failed
    // check.
    if (waited == CheckChannel::Wait::Closed) return net_error(NetworkErrorKind::IoFailure);
  }
  // Checked again because a verdict may arrive just as the run is cancelled or the time runs out;
  // such a verdict is dropped.
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  if (monotonic_now_ms() >= end) return net_error(NetworkErrorKind::DeadlineReached);
  return channel.take();
}

std::shared_ptr<CertificatePolicy> new_certificate_policy() { return new_certificate_policy(TrustAnchors::system()); }

std::shared_ptr<CertificatePolicy> new_certificate_policy(std::shared_ptr<const TrustAnchors> anchors) {
  // Without trusted roots there is no policy, so callers must handle null.
  if (!anchors) return nullptr;
  return std::make_shared<CertificatePolicy>(std::move(anchors));
}

// Treats the first entry as the server's certificate and the others as untrusted helpers for
// building a path to an anchor. Refusals share IoFailure, so the cause is not visible to the
// caller.
NetResult<void> check_certificate_chain(const TrustAnchors& anchors, const CertificateChain& chain,
                                        const std::string& host, uint64_t time_allowed_ms) {
  const auto refused = net_error(NetworkErrorKind::IoFailure);
  if (chain.empty()) return refused;
  X509Ptr leaf = parse_der(chain.front());
  if (!leaf) return refused;
  // The time is only range-checked here; it does not interrupt the verification. The waiting in
  // verify_server_certificate is what bounds the caller.
  if (time_allowed_ms < 1 || time_allowed_ms > std::numeric_limits<uint32_t>::max()) {
    return net_error(NetworkErrorKind::DeadlineReached);
  }
  if (host.empty() || host.size() > 253) return refused;
  for (char c : host) {
    // With a signed char, bytes from 0x80 up would be negative and wrongly count as control
    // characters.
    auto byte = static_cast<unsigned char>(c);
    // An embedded NUL is caught here too, before c_str() could cut the name short.
    if (byte < 0x20 || byte == 0x7F) return refused;
  }

  std::unique_ptr<STACK_OF(X509), decltype([](STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); })> untrusted(
      sk_X509_new_null());
  if (!untrusted) return refused;
  for (size_t i = 1; i < chain.size(); ++i) {
    X509Ptr intermediate = parse_der(chain[i]);
    if (!intermediate || sk_X509_push(untrusted.get(), intermediate.get()) == 0) return refused;
    // The stack now owns the certificate and frees it with its other entries. Releasing before a
    // successful push would leak it, and not releasing would free it twice.
    intermediate.release();
  }

  // Declared after the leaf and the stack so that it is destroyed first; the context borrows both
  // and does not own them.
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  if (!context || X509_STORE_CTX_init(context.get(), anchors.store(), leaf.get(), untrusted.get()) != 1) {
    return refused;
  }
  X509_VERIFY_PARAM* params = X509_STORE_CTX_get0_param(context.get());
  // The leaf must be usable as a TLS server certificate, not merely chain to an anchor.
  if (X509_VERIFY_PARAM_set_purpose(params, X509_PURPOSE_SSL_SERVER) != 1) return refused;
  // A wildcard must fill its whole label: *.example.com can match, w*.example.com cannot.
  X509_VERIFY_PARAM_set_hostflags(params, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // An address literal is matched against the certificate's IP entries and any other host against
  // its DNS names. This must be set before X509_verify_cert, which performs the match along with
  // the path check.
  bool named = ResolvedAddress::from_literal(host) ? X509_VERIFY_PARAM_set1_ip_asc(params, host.c_str()) == 1
                                                   : X509_VERIFY_PARAM_set1_host(params, host.data(), host.size()) == 1;
  if (!named) return refused;
  if (X509_verify_cert(context.get()) != 1) return refused;
  return {};
}

}  // namespace rararodar
