#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "net/network_error.h"

typedef struct x509_store_st X509_STORE;

namespace rararodar {

// The certificates a TLS client trusts: the system's CA store, or the given PEM certificates (tests, and
// any caller that pins its own roots). Shared, read-only once made.
class TrustAnchors {
 public:
  // The system store, loaded once per process at first use; nothing when it cannot be loaded.
  static std::shared_ptr<const TrustAnchors> system();
  // Nothing when the text holds no certificate or one does not parse.
  static std::shared_ptr<const TrustAnchors> from_pem(std::string_view pem);

  ~TrustAnchors();
  TrustAnchors(const TrustAnchors&) = delete;
  TrustAnchors& operator=(const TrustAnchors&) = delete;

  X509_STORE* store() const { return store_; }

 private:
  explicit TrustAnchors(X509_STORE* store) : store_(store) {}
  X509_STORE* store_;
};

// The server's certificates in DER, its own first, then the intermediates it sent.
using CertificateChain = std::vector<std::string>;

inline constexpr size_t kMaxCertificateBytes = 1048576;

// Decides whether a TLS server may be talked to. The chain check runs on a worker thread
// ("rararodar-certificate-policy") while the caller waits in 25 ms steps, honouring its time and cancel
// check. One policy runs one check at a time: a check that the caller gave up on keeps the policy busy
// until it ends, and meanwhile every other check through it fails with IoFailure. Make one policy per
// request so that a cancelled request never makes the next one fail.
class CertificatePolicy {
 public:
  // Success, Cancelled, DeadlineReached, or IoFailure for every refusal (untrusted, expired, wrong name,
  // malformed, busy); the caller is not told which.
  using ChainChecker =
      std::function<NetResult<void>(const CertificateChain& chain, const std::string& host, uint64_t time_allowed_ms)>;

  explicit CertificatePolicy(std::shared_ptr<const TrustAnchors> anchors);
  // With a checker of the caller's (tests).
  CertificatePolicy(std::shared_ptr<const TrustAnchors> anchors, ChainChecker checker);

  [[nodiscard]] NetResult<void> verify_server_certificate(const CertificateChain& chain, std::string_view host,
                                                          uint64_t time_allowed_ms, const CancelCheck& cancel);

  const TrustAnchors& trust_anchors() const { return *anchors_; }
  bool busy() const { return busy_->load(); }

 private:
  std::shared_ptr<const TrustAnchors> anchors_;
  std::shared_ptr<const ChainChecker> checker_;
  std::shared_ptr<std::atomic<bool>> busy_;
};

// A policy on the system's CA store.
std::shared_ptr<CertificatePolicy> new_certificate_policy();
std::shared_ptr<CertificatePolicy> new_certificate_policy(std::shared_ptr<const TrustAnchors> anchors);

// The chain check itself: the chain must lead to one of `anchors`, be valid now, be fit for a TLS server
// and name `host` (a DNS name, or an IP address for an address literal). Revocation is not checked.
[[nodiscard]] NetResult<void> check_certificate_chain(const TrustAnchors& anchors, const CertificateChain& chain,
                                                      const std::string& host, uint64_t time_allowed_ms);

}  // namespace rararodar
