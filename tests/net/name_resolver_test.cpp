/*
 * Drives NameResolver with scripted lookups, so that hanging, failing, late and malformed answers
 * can be produced on demand without a name server. ScriptedLookups hands out pending lookups that
 * share one state block with the test; the test fills in the answer first, then calls the resolver
 * and looks at the result and the counters. A lookup can outlive the call that began it, so
 * several tests wait for lookups_in_flight to fall before they go on. The last test alone uses the
 * system resolver, and only for a name found in the hosts file.
 */
#include "net/name_resolver.h"
#include "support/readable_values.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <mutex>
#include <thread>

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// A resolver answer the test controls: lookups hang until released, and record whether they were cancelled.
class ScriptedLookups final : public HostLookupService {
 public:
  // Held through a shared_ptr by the service and by each pending lookup, so a lookup that its
  // caller has abandoned still has valid state to wait on. The mutex guards the fields while
  // lookups run.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // Never goes back to false: after release() later lookups finish at once as well.
    bool released = false;
    int cancels = 0;
    // Counts calls to start, which lets a test prove that a request was refused before any lookup
    // began.
    int started = 0;
    std::vector<HostLookupEntry> entries;
    bool fail = false;
    std::function<void()> on_result;
  };

  // A service that doesn't hang starts out released, so the first wait returns true without
  // sleeping.
  explicit ScriptedLookups(bool hang) : shared_(std::make_shared<Shared>()) { shared_->released = !hang; }

  std::expected<std::unique_ptr<PendingHostLookup>, HostLookupFailure> start(const std::string&) override {
    std::lock_guard lock(shared_->mutex);
    ++shared_->started;
    return std::make_unique<Pending>(shared_);
  }

  // The flag changes under the mutex, so a waiter can't test it, miss the change and then sleep
  // through the notification. Notifying after the block spares the woken threads a wait for the
  // lock.
  void release() {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->released = true;
    }
    shared_->changed.notify_all();
  }
  Shared& shared() { return *shared_; }

 private:
  class Pending final : public PendingHostLookup {
   public:
    explicit Pending(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    bool wait(std::chrono::milliseconds slice) override {
      std::unique_lock lock(shared_->mutex);
      // Returns true as soon as the lookups are released and false when the slice runs out. The
      // condition is tested again on each wake-up, so a spurious one doesn't end the wait.
      return shared_->changed.wait_for(lock, slice, [&] { return shared_->released; });
    }
    // Like a lookup already running in the system: cancel does not stop it.
    void cancel() override {
      std::lock_guard lock(shared_->mutex);
      ++shared_->cancels;
    }
    std::expected<std::vector<HostLookupEntry>, HostLookupFailure> result(size_t max_entries) override {
      std::lock_guard lock(shared_->mutex);
      // Runs with the mutex held, so the callback must not call release() or lock the state
      // itself.
      if (shared_->on_result) shared_->on_result();
      if (shared_->fail) return std::unexpected(HostLookupFailure::LookupFailed);
      std::vector<HostLookupEntry> copy = shared_->entries;
      // One entry more than the maximum is kept, so the caller can tell a full answer from an
      // oversized one: with a maximum of 64, a list of 65 or of 1000 comes back as 65.
      if (copy.size() > max_entries + 1) copy.resize(max_entries + 1);
      return copy;
    }

   private:
    std::shared_ptr<Shared> shared_;
  };

  std::shared_ptr<Shared> shared_;
};

// Builds an entry as a system lookup would deliver it, with a complete socket address of the given
// family. The text must be a valid address of that family, as the result of inet_pton isn't looked
// at.
HostLookupEntry lookup_entry(int family, const char* text) {
  HostLookupEntry entry;
  entry.has_address = true;
  entry.family = family;
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  v4.sin_family = AF_INET;
  v6.sin6_family = AF_INET6;
  if (family == AF_INET) {
    inet_pton(AF_INET, text, &v4.sin_addr);
    // The assignment inside the call sets address_length and passes the same number on as the
    // count of bytes to copy, so the two can't differ.
    std::memcpy(&entry.address, &v4, entry.address_length = sizeof v4);
  } else {
    inet_pton(AF_INET6, text, &v6.sin6_addr);
    std::memcpy(&entry.address, &v6, entry.address_length = sizeof v6);
  }
  return entry;
}
HostLookupEntry v4_entry(const char* text) { return lookup_entry(AF_INET, text); }
HostLookupEntry v6_entry(const char* text) { return lookup_entry(AF_INET6, text); }

// The flag is atomic because the test sets it while another thread is inside resolve_host and
// reading it.
class SettableCancel final : public CancelCheck {
 public:
  bool cancelled() const override { return flag.load(); }
  std::atomic<bool> flag{false};
};

// Time stands at 1000 until a test moves it, so deadlines can be tested to the exact millisecond.
class ManualClock final : public Clock {
 public:
  uint64_t now_ms() const override { return now.load(); }
  std::atomic<uint64_t> now{1000};
};

// Polls for about two seconds and then returns whether or not the lookups have ended. A test that
// depends on the count checks it again afterwards.
void wait_until_idle(const NameResolver& resolver) {
  for (int i = 0; i < 400 && resolver.lookups_in_flight() != 0; ++i) std::this_thread::sleep_for(5ms);
}

TEST(NameResolver, ReturnsTheAnswerInOrderWithDuplicatesAndSkipsOtherFamilies) {
  auto lookups = std::make_shared<ScriptedLookups>(false);
  HostLookupEntry unix_entry;
  unix_entry.has_address = true;
  unix_entry.family = AF_UNIX;
  lookups->shared().entries = {v6_entry("2001:4860::8888"), v4_entry("8.8.4.4"), unix_entry, v4_entry("8.8.4.4")};
  NameResolver resolver(lookups);
  MonotonicClock clock;
  auto addresses = resolver.resolve_validated_host("dns.example", UINT64_MAX, clock, NeverCancelled{});
  ASSERT_TRUE(addresses);
  ASSERT_EQ(addresses->size(), 3u);
  EXPECT_EQ((*addresses)[0].to_string(), "2001:4860::8888");
  EXPECT_EQ((*addresses)[1].to_string(), "8.8.4.4");
  // The repeated address is kept, not merged, and the entry of the unknown family leaves no gap:
  // four entries give three addresses.
  EXPECT_EQ((*addresses)[2], (*addresses)[1]);
  wait_until_idle(resolver);
  EXPECT_EQ(resolver.lookups_in_flight(), 0u);
}

TEST(NameResolver, RefusesBadAnswers) {
  // Each call builds its own service and resolver, so no answer or occupied slot carries over from
  // one case to the next.
  auto answer = [](std::vector<HostLookupEntry> entries, bool fail = false) {
    auto lookups = std::make_shared<ScriptedLookups>(false);
    lookups->shared().entries = std::move(entries);
    lookups->shared().fail = fail;
    NameResolver resolver(lookups);
    MonotonicClock clock;
    return resolver.resolve_host("h.example", UINT64_MAX, clock, NeverCancelled{});
  };
  std::vector<HostLookupEntry> sixty_four(64, v4_entry("1.2.3.4"));
  EXPECT_EQ(answer(sixty_four)->size(), 64u);
  std::vector<HostLookupEntry> sixty_five(65, v4_entry("1.2.3.4"));
  EXPECT_EQ(answer(sixty_five).error(), NetworkErrorKind::ResolutionFailed);

  HostLookupEntry unix_entry;
  unix_entry.has_address = true;
  unix_entry.family = AF_UNIX;
  HostLookupEntry no_address = v4_entry("1.2.3.4");
  no_address.has_address = false;
  HostLookupEntry short_v6 = v6_entry("::2");
  short_v6.address_length = 27;
  // Four ways to fail: nothing but an unknown family, one entry without an address beside a good
  // one, an IPv6 address of 27 bytes where the structure has 28, and an empty list. The second
  // shows that a broken entry spoils the whole answer, while an unknown family is merely skipped.
  for (auto entries : {std::vector{unix_entry}, std::vector{v4_entry("1.1.1.1"), no_address},
                       std::vector{short_v6}, std::vector<HostLookupEntry>{}}) {
    EXPECT_EQ(answer(entries).error(), NetworkErrorKind::ResolutionFailed);
  }
  EXPECT_EQ(answer({v4_entry("1.1.1.1")}, true).error(), NetworkErrorKind::ResolutionFailed);
}

TEST(NameResolver, ChecksHostBytesBeforeLookingUp) {
  auto lookups = std::make_shared<ScriptedLookups>(false);
  lookups->shared().entries = {v4_entry("1.2.3.4")};
  NameResolver resolver(lookups);
  MonotonicClock clock;
  // The byte checks apply even to a host passed as validated. A length of 254 is refused here and
  // 253 is accepted below, so 253 is the longest name.
  for (std::string host : {std::string(), std::string(254, 'a'), std::string("a\tb"), std::string("a\x7f"),
                           std::string("caf\xc3\xa9")}) {
    EXPECT_EQ(resolver.resolve_validated_host(host, UINT64_MAX, clock, NeverCancelled{}).error(),
              NetworkErrorKind::ResolutionFailed);
  }
  EXPECT_EQ(lookups->shared().started, 0);
  EXPECT_TRUE(resolver.resolve_validated_host(std::string(253, 'a'), UINT64_MAX, clock, NeverCancelled{}));
}

TEST(NameResolver, TestsCancelFirstAndLetsALookupStartAtItsDeadline) {
  auto lookups = std::make_shared<ScriptedLookups>(false);
  lookups->shared().entries = {v4_entry("1.2.3.4")};
  NameResolver resolver(lookups);
  ManualClock clock;
  SettableCancel cancel;
  cancel.flag = true;
  // Deadline 0 is long past at time 1000, yet the answer is Cancelled, which shows that the cancel
  // check comes first.
  EXPECT_EQ(resolver.resolve_host("a.example", 0, clock, cancel).error(), NetworkErrorKind::Cancelled);
  cancel.flag = false;
  EXPECT_EQ(resolver.resolve_host("a.example", 999, clock, cancel).error(), NetworkErrorKind::DeadlineReached);
  EXPECT_EQ(lookups->shared().started, 0);
  // A deadline equal to the current time still allows the lookup; 999 above was already too late.
  EXPECT_TRUE(resolver.resolve_host("a.example", 1000, clock, cancel));
}

TEST(NameResolver, AllowsFourHangingLookupsRefusesAFifthAndCancelsPromptly) {
  auto lookups = std::make_shared<ScriptedLookups>(true);
  lookups->shared().entries = {v4_entry("1.2.3.4")};
  NameResolver resolver(lookups);
  MonotonicClock clock;

  std::vector<std::thread> callers;
  constexpr NetworkErrorKind kSucceeded{255};  // what a byte that also carries success holds for it
  // Each thread writes only its own element and the test reads them after the joins, so no lock is
  // needed.
  std::vector<NetworkErrorKind> outcomes(4, kSucceeded);
  // Pointers, because the atomic inside makes the type immovable and a vector has to move its
  // elements when it grows.
  std::vector<std::unique_ptr<SettableCancel>> cancels;
  for (int i = 0; i < 4; ++i) cancels.push_back(std::make_unique<SettableCancel>());
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&, i] {
      auto result = resolver.resolve_host("slow.example", UINT64_MAX, clock, *cancels[i]);
      outcomes[i] = result ? kSucceeded : result.error();
    });
  }
  // The threads need time to get into their lookups. Only when all four slots are taken does the
  // fifth call test the limit.
  for (int i = 0; i < 400 && resolver.lookups_in_flight() < 4; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(resolver.lookups_in_flight(), 4u);

  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(resolver.resolve_host("fifth.example", UINT64_MAX, clock, NeverCancelled{}).error(),
            NetworkErrorKind::ResolutionFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);  // refused, not queued behind the others

  before = std::chrono::steady_clock::now();
  for (auto& cancel : cancels) cancel->flag = true;
  for (auto& caller : callers) caller.join();
  // Each caller looks every 25 ms, while the lookups never end on their own; the margin is for busy machines.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  for (NetworkErrorKind outcome : outcomes) EXPECT_EQ(outcome, NetworkErrorKind::Cancelled);

  // The abandoned lookups were told to stop, but hold their threads until the system lets them go.
  for (int i = 0; i < 400 && lookups->shared().cancels < 4; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(lookups->shared().cancels, 4);
  // A slot belongs to the running lookup, not to the caller. All four callers have returned, but
  // their lookups still hang, so a new call is still refused.
  EXPECT_EQ(resolver.lookups_in_flight(), 4u);
  EXPECT_EQ(resolver.resolve_host("again.example", UINT64_MAX, clock, NeverCancelled{}).error(),
            NetworkErrorKind::ResolutionFailed);

  lookups->release();
  wait_until_idle(resolver);
  EXPECT_EQ(resolver.lookups_in_flight(), 0u);
  EXPECT_TRUE(resolver.resolve_host("again.example", UINT64_MAX, clock, NeverCancelled{}));
}

TEST(NameResolver, DiscardsAnAnswerThatArrivesAfterTheDeadline) {
  auto lookups = std::make_shared<ScriptedLookups>(false);
  lookups->shared().entries = {v4_entry("1.2.3.4")};
  ManualClock clock;
  // The deadline is 2000 and the clock jumps from 1000 to 5000 just as the answer is fetched. The
  // address itself is good, so only a deadline check after the lookup can refuse it.
  lookups->shared().on_result = [&] { clock.now = 5000; };  // the answer comes in late
  NameResolver resolver(lookups);
  auto result = resolver.resolve_host("late.example", 2000, clock, NeverCancelled{});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), NetworkErrorKind::DeadlineReached);
  wait_until_idle(resolver);
}

bool hosts_file_names_localhost() {
  std::ifstream hosts("/etc/hosts");
  std::string line;
  while (std::getline(hosts, line)) {
    // Cuts off a comment. With no # in the line, find returns npos and substr keeps the whole
    // line.
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string field;
    fields >> field;  // the address
    while (fields >> field) {
      if (field == "localhost") return true;
    }
  }
  return false;
}

TEST(SystemNameResolver, ResolvesANameFromTheHostsFile) {
  // Without the entry the lookup would go to a name server, off this machine.
  if (!hosts_file_names_localhost()) GTEST_SKIP() << "/etc/hosts does not name localhost";
  MonotonicClock clock;
  auto addresses =
      system_name_resolver().resolve_validated_host("localhost", monotonic_now_ms() + 10000, clock, NeverCancelled{});
  ASSERT_TRUE(addresses) << testing::PrintToString(addresses.error());
  ASSERT_FALSE(addresses->empty());
  for (const ResolvedAddress& address : *addresses) {
    EXPECT_TRUE(address.to_string() == "::1" || address.to_string().starts_with("127.")) << address.to_string();
  }
}

}  // namespace
}  // namespace rararodar
