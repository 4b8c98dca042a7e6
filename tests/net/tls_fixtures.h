#pragma once

#include <atomic>
#include <memory>

#include "common/clock.h"
#include "net/certificate_policy.h"
#include "net/test_pki.h"

namespace rararodar::test {

// One set of test certificates for the program: a root and an intermediate, and server certificates
// issued by the intermediate for "server.test" and 127.0.0.1, plus faulty ones.
struct TestPki {
  Issued root;
  Issued intermediate;
  Issued server;          // good
  Issued wrong_host;      // names only "elsewhere.test"
  Issued expired;
  Issued not_yet_valid;
  Issued other_root;
  Issued untrusted;       // issued by `other_root`

  std::shared_ptr<const TrustAnchors> anchors() const;
};
const TestPki& test_pki();

inline constexpr const char* kServerHost = "server.test";

class SettableCancel final : public CancelCheck {
 public:
  bool cancelled() const override { return flag.load(); }
  std::atomic<bool> flag{false};
};

}  // namespace rararodar::test
