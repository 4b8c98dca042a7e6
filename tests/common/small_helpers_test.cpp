#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <expected>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/clock.h"
#include "common/display_text.h"
#include "common/named_mutex.h"
#include "common/random.h"
#include "common/thread_name.h"
#include "common/try.h"

namespace rararodar {
namespace {

TEST(DisplayText, AcceptsOnlyTextWithoutControlsOrDirectionMarks) {
  struct Case {
    std::string_view text;
    uint64_t max_bytes;
    bool line_breaks;
    bool safe;
  } cases[] = {
      {"", 10, true, false},
      {"abcd", 4, false, true},
      {"abcde", 4, false, false},
      {"\xC3\xA9", 1, false, false},  // two bytes count as two
      {"a\tb", 10, true, true},
      {"a\tb", 10, false, false},
      {"a\vb", 10, true, false},
      {"a\xC2\x85" "b", 10, true, false},
      {"ok\xE2\x80\xAE", 10, true, false},  // U+202E
      {"\xE2\x81\xA6x", 10, true, false},   // U+2066
      {"\xD8\x9Cx", 10, true, false},       // U+061C
      {"a\xE2\x80\x8D" "b", 10, false, true},  // U+200D passes
      {"\xFF", 10, true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_display_text(c.text, c.max_bytes, c.line_breaks), c.safe) << c.text;
}

TEST(DisplayText, EscapingLeavesOnlySafeTextAndKeepsSafeTextAsItIs) {
  struct Case {
    std::string_view bytes;
    std::string_view shown;
  } cases[] = {
      {"plain \\ text \xC3\xA9", "plain \\ text \xC3\xA9"},
      {"a\xFF" "b", "a\\xFFb"},
      {"\x1B[2J\n", "\\u{1B}[2J\\u{A}"},
      {"ok\xE2\x80\xAE", "ok\\u{202E}"},
      {"\xC3", "\\xC3"},                            // cut short
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // an encoded surrogate
  };
  for (const auto& c : cases) {
    const std::string shown = escape_for_display(c.bytes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(is_safe_display_text(shown, shown.size(), false)) << shown;
  }
}

TEST(NamedMutex, ExceptionInsideTheLockPoisonsIt) {
  NamedMutex<int> lock("history", 1);
  try {
    auto guard = lock.lock();
    *guard = 2;
    throw std::runtime_error("fault while holding the lock");
  } catch (const std::runtime_error&) {
  }
  auto tolerant = lock.try_lock_tolerant();
  ASSERT_FALSE(tolerant.has_value());
  EXPECT_STREQ(tolerant.error().lock_name, "history");
  EXPECT_EXIT(lock.lock(), ::testing::ExitedWithCode(101), "history lock poisoned");
}

TEST(NamedMutex, PoisonedLockMetOffTheMainThreadAborts) {
  NamedMutex<int> lock("settings store", 1);
  lock.mark_poisoned();
  EXPECT_EXIT(
      {
        std::thread other([&] { static_cast<void>(lock.lock()); });
        other.join();
      },
      ::testing::KilledBySignal(SIGABRT), "settings store lock poisoned");
}

TEST(NamedMutex, GuardGivesExclusiveAccess) {
  NamedMutex<int> counter("counter", 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) ++*counter.lock();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(*counter.lock(), 40000);
}

TEST(ThreadName, SystemGetsFifteenBytesWhileTheFullNameIsKept) {
  std::thread([] {
    set_current_thread_name("rararodar-clipboard-capture");
    char system_name[32] = {};
    pthread_getname_np(pthread_self(), system_name, sizeof system_name);
    EXPECT_STREQ(system_name, "rararodar-clipb");
    EXPECT_EQ(current_thread_name(), "rararodar-clipboard-capture");
  }).join();
  EXPECT_EQ(current_thread_name(), "");
}

TEST(Uuid, IsVersionFourAndFormattedInGroups) {
  auto a = new_uuid_v4();
  auto b = new_uuid_v4();
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  std::string lower = format_uuid_lower(*a);
  EXPECT_TRUE(std::regex_match(lower, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << lower;
  EXPECT_TRUE(std::regex_match(format_uuid_upper(*a), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
}

// The step runs its expression once, hands a move-only value on, and stops at the first error with it.
TEST(Try, YieldsTheValueOrReturnsTheErrorOfItsStep) {
  int runs = 0;
  auto step = [&](int value) -> std::expected<std::unique_ptr<int>, std::string> {
    ++runs;
    if (value < 0) return std::unexpected("negative " + std::to_string(value));
    return std::make_unique<int>(value);
  };
  auto check = [](bool ok) -> std::expected<void, std::string> {
    if (!ok) return std::unexpected(std::string("refused"));
    return {};
  };
  auto sum = [&](int a, int b, bool ok) -> std::expected<int, std::string> {
    std::unique_ptr<int> first = RARARODAR_TRY(step(a));
    RARARODAR_TRY(check(ok));
    return *first + *RARARODAR_TRY(step(b));
  };
  EXPECT_EQ(sum(2, 3, true), 5);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(sum(-1, 3, true), std::unexpected(std::string("negative -1")));
  EXPECT_EQ(sum(2, 3, false), std::unexpected(std::string("refused")));
  EXPECT_EQ(sum(2, -4, true), std::unexpected(std::string("negative -4")));
  EXPECT_EQ(runs, 6) << "a stopped sum runs no later step";
}

TEST(Clock, MonotonicStartsNearZeroAndNeverGoesBack) {
  uint64_t first = monotonic_now_ms();
  EXPECT_LT(first, 5000u);
  uint64_t tick = tick_count_now_ms();
  EXPECT_GE(monotonic_now_ms(), first);
  EXPECT_GE(tick_count_now_ms(), tick);
}

}  // namespace
}  // namespace rararodar
