// The heap goes back to the system once the history is quiet after a change, and only while the window is hidden.
#include "app/history_page/heap_after_history_changes.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <thread>
#include <vector>

namespace rararodar {
namespace {

using namespace std::chrono_literals;

QGuiApplication& offscreen_application() {
  static int argc = 1;
  static char name[] = "heap_after_history_changes_test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication application(argc, argv);
  return application;
}

struct HeapFixture {
  HeapFixture(bool shown, std::vector<std::chrono::milliseconds> delays) {
    if (shown) window.show();
    heap = new HeapAfterHistoryChanges(window, [this] { ++hand_backs; }, delays);
  }
  QGuiApplication& application = offscreen_application();  // before the window
  QWindow window;
  HeapAfterHistoryChanges* heap = nullptr;  // the window's child
  int hand_backs = 0;
};

TEST(HeapAfterHistoryChanges, AHiddenWindowHandsTheHeapBackAtEachDelayAfterTheLastChangeOnly) {
  HeapFixture fixture(false, {40ms, 120ms});
  fixture.heap->history_changed();
  fixture.heap->history_changed();
  EXPECT_EQ(fixture.hand_backs, 0);  // nothing before the history was quiet
  EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.hand_backs == 2; }, 5000));
  QTest::qWait(300);
  EXPECT_EQ(fixture.hand_backs, 2);  // one per delay, though two changes came
  fixture.heap->history_changed();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.hand_backs == 4; }, 5000));
}

TEST(HeapAfterHistoryChanges, AShownWindowKeepsItsHeap) {
  HeapFixture fixture(true, {20ms, 40ms});
  ASSERT_TRUE(fixture.window.isVisible());
  fixture.heap->history_changed();
  QTest::qWait(300);
  EXPECT_EQ(fixture.hand_backs, 0);
  // Hidden before the delays passed: the pages go.
  fixture.heap->history_changed();
  fixture.window.hide();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.hand_backs == 2; }, 5000));
}

TEST(HeapAfterHistoryChanges, TheTellingPosterPassesEveryChangeOnAndTellsTheHeapOnTheUiThread) {
  HeapFixture fixture(false, {20ms});
  std::vector<HistoryChangeSet> passed;
  QPointer<HeapAfterHistoryChanges> heap(fixture.heap);
  const HistoryChangePoster post =
      telling_heap_of_changes([&passed](HistoryChangeSet change) { passed.push_back(std::move(change)); }, heap);
  HistoryChangeSet change;
  change.removed = {"5b1e0c9a-0000-4000-8000-000000000001"};
  // The store's thread posts.
  std::thread([&] { post(change); }).join();
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed[0].removed, change.removed);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.hand_backs == 1; }, 5000));
  // A heap that is gone is told nothing; the change still goes on.
  delete fixture.heap;
  std::thread([&] { post(change); }).join();
  QTest::qWait(100);
  EXPECT_EQ(passed.size(), 2u);
  EXPECT_EQ(fixture.hand_backs, 1);
}

}  // namespace
}  // namespace rararodar
