// The main window's repaint hook: which input asks for a repaint, and how a burst settles into one.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "app/window/main_window_repaint.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

struct RepaintCounter {
  RepaintCounter() {
    test::ensure_offscreen_application();
    window = std::make_unique<QQuickWindow>();
    window->resize(200, 100);
    window->show();
    hook = MainWindowRepaint::install(*window, [this](QQuickWindow&) { ++repaints; });
  }
  std::unique_ptr<QQuickWindow> window;
  MainWindowRepaint* hook = nullptr;
  int repaints = 0;
};

TEST(MainWindowRepaint, OnlyWheelAndLeftReleaseAskForARepaintAndEveryEventGoesOn) {
  RepaintCounter counter;
  const QPointF at(10, 10);
  QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QMouseEvent left_release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent right_release(QEvent::MouseButtonRelease, at, at, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent left_press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  struct Case {
    const char* name;
    QEvent* event;
    uint64_t requests_after;
  };
  const Case cases[] = {{"wheel", &wheel, 1u},
                        {"left release", &left_release, 2u},
                        {"right release", &right_release, 2u},
                        {"left press", &left_press, 2u},
                        {"move", &move, 2u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(counter.hook->eventFilter(counter.window.get(), c.event)) << "the hook must not swallow events";
    EXPECT_EQ(counter.hook->request_number(), c.requests_after);
  }
  // Installed on the window: input delivered to the window reaches the hook.
  QCoreApplication::sendEvent(counter.window.get(), &wheel);
  EXPECT_EQ(counter.hook->request_number(), 3u);
}

// The settle time is the behaviour, so the burst's gaps are timed. A turn slower than the settle time lets an
// earlier request run out, which says nothing about the hook: such a burst is tried again.
TEST(MainWindowRepaint, ABurstOfRequestsRepaintsOnceAfterTheLastHasSettled) {
  constexpr auto kGap = MainWindowRepaint::kSettleTime / 3;
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 5) << "every burst had a gap longer than the settle time";
    RepaintCounter counter;
    QElapsedTimer since_request;
    bool gaps_within_settle_time = true;
    for (int i = 0; i < 3; ++i) {
      counter.hook->request_debounced_repaint();
      since_request.start();
      QTest::qWait(static_cast<int>(kGap.count()));
      gaps_within_settle_time =
          gaps_within_settle_time && since_request.elapsed() < MainWindowRepaint::kSettleTime.count();
    }
    if (!gaps_within_settle_time) continue;
    // The last request's time has not come yet, and the earlier ones were superseded.
    EXPECT_EQ(counter.repaints, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.repaints > 0; }, 15000));
    QTest::qWait(300);  // nothing to wait for but time: a second repaint must not come
    EXPECT_EQ(counter.repaints, 1);
    return;
  }
}

TEST(MainWindowRepaint, AHiddenOrDestroyedWindowIsNotRepainted) {
  RepaintCounter hidden;
  hidden.hook->request_debounced_repaint();
  hidden.window->hide();

  RepaintCounter destroyed;
  destroyed.hook->request_debounced_repaint();
  destroyed.window.reset();  // takes its hook, and so the pending timer, with it

  RepaintCounter shown;
  shown.hook->request_debounced_repaint();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.repaints > 0; }, 15000));
  QTest::qWait(150);  // the other two were due as early: nothing to wait for but time
  EXPECT_EQ(hidden.repaints, 0);
  EXPECT_EQ(destroyed.repaints, 0);
}

TEST(MainWindowRepaint, TheFirstRedrawAfterAnActivationRepaintsOnceUnlessAnotherActivationFollows) {
  RepaintCounter counter;
  QEvent redraw(QEvent::UpdateRequest);
  auto settle = [] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };

  counter.hook->eventFilter(counter.window.get(), &redraw);
  settle();
  EXPECT_EQ(counter.repaints, 0) << "a redraw without an activation is an ordinary frame";

  ASSERT_EQ(MainWindowRepaint::of(*counter.window), counter.hook);
  counter.hook->note_activation();
  EXPECT_FALSE(counter.hook->eventFilter(counter.window.get(), &redraw));
  counter.hook->eventFilter(counter.window.get(), &redraw);
  settle();
  EXPECT_EQ(counter.repaints, 1) << "only the first redraw after the activation posts a repaint";

  // A second activation before the first one's repaint ran supersedes it.
  counter.hook->note_activation();
  counter.hook->eventFilter(counter.window.get(), &redraw);
  counter.hook->note_activation();
  counter.hook->eventFilter(counter.window.get(), &redraw);
  settle();
  EXPECT_EQ(counter.repaints, 2);
}

}  // namespace
}  // namespace rararodar
