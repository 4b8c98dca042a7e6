/*
 * Checks a queue bounded by item count and by total weight, through its immediate, timed and
 * blocking calls. Senders and receiver are closed separately, with different effects on what is
 * left inside.
 */
#include "common/bounded_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using Queue = BoundedQueue<std::string>;

TEST(BoundedQueue, WeightBoundsTheQueueButAnEmptyQueueTakesAnyItem) {
  Queue queue(10, 100);
  EXPECT_EQ(queue.try_push("huge", 500), Queue::PushResult::Pushed);  // alone, it may exceed the bound
  EXPECT_EQ(queue.try_push("small", 1), Queue::PushResult::Full);
  EXPECT_EQ(queue.try_pop(), "huge");
  // 60 + 40 reaches the bound of 100 exactly and still fits, so one more is refused. Taking "a"
  // frees 60, enough for "c" at 60.
  EXPECT_EQ(queue.try_push("a", 60), Queue::PushResult::Pushed);
  EXPECT_EQ(queue.try_push("b", 40), Queue::PushResult::Pushed);
  EXPECT_EQ(queue.try_push("c", 1), Queue::PushResult::Full);
  EXPECT_EQ(queue.try_pop(), "a");
  EXPECT_EQ(queue.try_push("c", 60), Queue::PushResult::Pushed);
}

TEST(BoundedQueue, PushForKeepsTheValueWhenItTimesOutAndWaitsForRoom) {
  Queue queue(1);
  ASSERT_EQ(queue.try_push("first"), Queue::PushResult::Pushed);
  std::string second = "second";
  EXPECT_EQ(queue.push_for(second, 0, 20ms), Queue::PushResult::Full);
  // A timed-out push must not have moved from the caller's string, as the same variable is pushed
  // again below.
  EXPECT_EQ(second, "second");

  std::thread consumer([&] {
    std::this_thread::sleep_for(20ms);
    queue.try_pop();
  });
  EXPECT_EQ(queue.push_for(second, 0, 5s), Queue::PushResult::Pushed);
  consumer.join();
  EXPECT_EQ(queue.try_pop(), "second");
}

TEST(BoundedQueue, ClosedEndsAreReported) {
  Queue queue(4);
  queue.try_push("left");
  queue.close_senders();
  // Closing the senders keeps queued items available; the end is reported once they are taken.
  EXPECT_EQ(queue.pop(), "left");
  EXPECT_EQ(queue.pop(), std::nullopt);  // returns at once: no sender is left
  queue.close_receiver();
  std::string value = "late";
  // The queue is empty here, so the refusal comes from the closed receiver, not from lack of room.
  EXPECT_EQ(queue.push_for(value, 0, 1s), Queue::PushResult::Closed);
  EXPECT_FALSE(queue.push("late"));
}

}  // namespace
}  // namespace rararodar
