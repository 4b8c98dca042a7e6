/*
 * Tests certificate checking at two levels. The chain check itself runs against a generated test
 * hierarchy, with one flaw per refused case. The policy around it is then driven with a substitute
 * checker that blocks on demand, which makes busy, cancelled and timed-out states repeatable. A
 * caller may give up while its check is still running, and the policy refuses new work until that
 * check ends. The last test joins both levels by using real anchors with the real checker.
 */
#include "net/certificate_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "net/tls_fixtures.h"
#include "support/readable_values.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using test::SettableCancel;
using test::test_pki;
using test::to_der;

// The server certificate comes first and its issuer second. The root is left out because it has to
// come from the trust anchors, not from the peer.
CertificateChain chain_of(const test::Issued& leaf, bool with_intermediate = true) {
  CertificateChain chain{to_der(leaf.certificate.get())};
  if (with_intermediate) chain.push_back(to_der(test_pki().intermediate.certificate.get()));
  return chain;
}

TEST(CertificateChainCheck, AcceptsOnlyAValidChainForTheNamedHost) {
  const auto& pki = test_pki();
  auto anchors = pki.anchors();
  ASSERT_TRUE(anchors);
  struct Case {
    const char* name;
    CertificateChain chain;
    std::string host;
    bool accepted;
  };
  // Host matching ignores case, accepts an address the certificate lists, and doesn't extend to
  // sub-domains. One extra byte after a valid certificate is enough to refuse it.
  const Case cases[] = {
      {"good", chain_of(pki.server), "server.test", true},
      {"host in another case", chain_of(pki.server), "SERVER.test", true},
      {"address literal", chain_of(pki.server), "127.0.0.1", true},
      {"other address", chain_of(pki.server), "127.0.0.2", false},
      {"other host", chain_of(pki.server), "other.test", false},
      {"sub-domain", chain_of(pki.server), "a.server.test", false},
      {"issued for another host", chain_of(pki.wrong_host), "server.test", false},
      {"expired", chain_of(pki.expired), "server.test", false},
      {"not yet valid", chain_of(pki.not_yet_valid), "server.test", false},
      {"other root", {to_der(pki.untrusted.certificate.get()), to_der(pki.other_root.certificate.get())},
       "server.test", false},
      {"intermediate missing", chain_of(pki.server, false), "server.test", false},
      {"an authority as the server", {to_der(pki.intermediate.certificate.get())}, "Test Intermediate", false},
      {"not a certificate", {"not der"}, "server.test", false},
      {"trailing bytes", {to_der(pki.server.certificate.get()) + "x"}, "server.test", false},
      {"control byte in host", chain_of(pki.server), "server.test\t", false},
  };
  for (const Case& c : cases) {
    auto outcome = check_certificate_chain(*anchors, c.chain, c.host, 5000);
    EXPECT_EQ(outcome.has_value(), c.accepted) << c.name;
    if (!outcome) {
      // Every refused row must give the same error kind, so the row's name in the message is what
      // tells failures apart.
      EXPECT_EQ(outcome.error(), NetworkErrorKind::IoFailure) << c.name;
    }
  }
  // The chain is good, so only the zero time allowance can cause this error.
  EXPECT_EQ(check_certificate_chain(*anchors, chain_of(pki.server), "server.test", 0).error(),
            NetworkErrorKind::DeadlineReached);
}

// A checker that holds until released and counts its calls.
class HeldChecker {
 public:
  // The returned function keeps a pointer to this object, so the object must outlive any check
  // still running, including an abandoned one. The tests declare it before the policy, which is
  // therefore destroyed first.
  CertificatePolicy::ChainChecker checker() {
    return [this](const CertificateChain&, const std::string&, uint64_t) -> NetResult<void> {
      std::unique_lock lock(mutex_);
      ++calls_;
      // The call is announced before it blocks, so wait_for_calls can return while the check is
      // still held. The wait below gives up the mutex, which lets the other methods in.
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
      return {};
    };
  }
  // Release is permanent: later calls return at once, so a test that needs no blocking releases
  // before its first check.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  void wait_for_calls(int n) {
    std::unique_lock lock(mutex_);
    // After five seconds this returns without reporting anything; the caller's next expectation
    // has to notice the missing call.
    changed_.wait_for(lock, 5s, [&] { return calls_ >= n; });
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Both values are read and written only under mutex_, since checks run on a different thread
  // from the test.
  int calls_ = 0;
  bool released_ = false;
};

TEST(CertificatePolicy, RefusesEmptyAndOversizedCertificatesBeforeAnyCheck) {
  HeldChecker held;
  held.release();
  CertificatePolicy policy(test_pki().anchors(), held.checker());
  // The cases are no certificate, an empty one, and one a single byte above the 1048576 limit. The
  // call count of 0 below shows that none reached the checker.
  for (CertificateChain chain : {CertificateChain{}, CertificateChain{""}, CertificateChain{std::string(1048577, 'x')}}) {
    EXPECT_EQ(policy.verify_server_certificate(chain, "h", 1000, NeverCancelled{}).error(),
              NetworkErrorKind::IoFailure);
  }
  EXPECT_EQ(held.calls(), 0);
  EXPECT_TRUE(policy.verify_server_certificate({std::string(1048576, 'x')}, "h", 1000, NeverCancelled{}));
}

TEST(CertificatePolicy, RunsOneCheckAtATimeAndStaysBusyUntilAnAbandonedCheckEnds) {
  HeldChecker held;
  CertificatePolicy policy(test_pki().anchors(), held.checker());
  SettableCancel cancel;
  NetResult<void> first;
  std::thread caller([&] { first = policy.verify_server_certificate({"der"}, "h", 60000, cancel); });
  // Without this wait the next call could arrive before the first check has started and take its
  // place.
  held.wait_for_calls(1);
  ASSERT_TRUE(policy.busy());

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(policy.verify_server_certificate({"der"}, "h", 60000, NeverCancelled{}).error(),
            NetworkErrorKind::IoFailure);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);  // refused at once, not queued

  auto cancelled_at = std::chrono::steady_clock::now();
  cancel.flag = true;
  caller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 500ms);  // one 25 ms slice, on a busy machine
  // Reading first is free of a data race only because the caller thread has been joined.
  EXPECT_EQ(first.error(), NetworkErrorKind::Cancelled);

  // The abandoned check still runs: the policy stays busy until it ends.
  EXPECT_TRUE(policy.busy());
  EXPECT_EQ(policy.verify_server_certificate({"der"}, "h", 60000, NeverCancelled{}).error(),
            NetworkErrorKind::IoFailure);
  held.release();
  for (int i = 0; i < 5000 && policy.busy(); ++i) std::this_thread::sleep_for(2ms);  // the abandoned check ends
  EXPECT_TRUE(policy.verify_server_certificate({"der"}, "h", 60000, NeverCancelled{}));
  // Four verifications were requested, but the two refused as busy never reached the checker.
  EXPECT_EQ(held.calls(), 2);
}

// A download checks each server of a redirect chain with one policy, one check right after the other.
TEST(CertificatePolicy, IsIdleAgainWhenItsCheckHasAnswered) {
  HeldChecker held;
  held.release();
  CertificatePolicy policy(test_pki().anchors(), held.checker());
  for (int check = 1; check <= 300; ++check) {
    ASSERT_TRUE(policy.verify_server_certificate({"der"}, "h", 60000, NeverCancelled{})) << "check " << check;
    // The policy must be idle by the time the answer is returned, not shortly after, or the next
    // check in a row would be refused. Many rounds give a rare timing slip a chance to show.
    ASSERT_FALSE(policy.busy()) << "after check " << check;
  }
  EXPECT_EQ(held.calls(), 300);
}

TEST(CertificatePolicy, EndsAtItsTimeAllowedAndPassesTheCheckersVerdict) {
  HeldChecker held;
  CertificatePolicy policy(test_pki().anchors(), held.checker());
  // Even with no time allowed a check is started and left behind, which is why the next call
  // reports busy instead of its own deadline.
  EXPECT_EQ(policy.verify_server_certificate({"der"}, "h", 0, NeverCancelled{}).error(),
            NetworkErrorKind::DeadlineReached);
  EXPECT_EQ(policy.verify_server_certificate({"der"}, "h", 200, NeverCancelled{}).error(),
            NetworkErrorKind::IoFailure);  // still busy with the first, abandoned check
  held.release();
  for (int i = 0; i < 5000 && policy.busy(); ++i) std::this_thread::sleep_for(2ms);  // the abandoned check ends
  ASSERT_FALSE(policy.busy());

  CertificatePolicy refusing(test_pki().anchors(), [](const CertificateChain&, const std::string&, uint64_t) {
    return NetResult<void>(net_error(NetworkErrorKind::IoFailure));
  });
  EXPECT_EQ(refusing.verify_server_certificate({"der"}, "h", 5000, NeverCancelled{}).error(),
            NetworkErrorKind::IoFailure);
  SettableCancel cancelled;
  cancelled.flag = true;
  // The checker would answer IoFailure, so this result shows that a cancellation already set takes
  // precedence.
  EXPECT_EQ(refusing.verify_server_certificate({"der"}, "h", 5000, cancelled).error(), NetworkErrorKind::Cancelled);
}

TEST(CertificatePolicy, TheRealPolicyUsesItsTrustAnchors) {
  auto policy = new_certificate_policy(test_pki().anchors());
  ASSERT_TRUE(policy);
  EXPECT_TRUE(policy->verify_server_certificate(chain_of(test_pki().server), "server.test", 5000, NeverCancelled{}));
  // The chain carries the test intermediate, but this leaf was issued under a different root.
  EXPECT_FALSE(policy->verify_server_certificate(chain_of(test_pki().untrusted), "server.test", 5000,
                                                 NeverCancelled{}));
  // The system store does not know the test root.
  auto system_policy = new_certificate_policy();
  ASSERT_TRUE(system_policy);
  EXPECT_FALSE(system_policy->verify_server_certificate(chain_of(test_pki().server), "server.test", 5000,
                                                        NeverCancelled{}));
}

}  // namespace
}  // namespace rararodar
