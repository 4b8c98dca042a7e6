// The status line as assistive technology sees it, the history row pointer area and the test-run
// overlay.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <functional>

#include "ui/accessible_announcer.h"
#include "ui/scene_graph_resources.h"

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// The announcements of the window's accessible elements; the offscreen platform has no accessibility
// bridge that would receive the events themselves.
struct AnnouncementRecorder {
  // Fetches the announcer singleton from the window's own engine. A constructor cannot use gtest's
  // ASSERT macros, which return from the function, so a missing announcer is reported with EXPECT
  // and the connection is then skipped.
  explicit AnnouncementRecorder(OffscreenMainWindow& main) {
    const int type = qmlTypeId("Rararodar.Ui", 1, 0, "AccessibleAnnouncer");
    auto* announcer = main.engine->singletonInstance<AccessibleAnnouncer*>(type);
    EXPECT_NE(announcer, nullptr);
    if (announcer != nullptr) {
      // `context` is the receiver of the connection, so the connection ends with the recorder and
      // the captured `this` is not used after that.
      QObject::connect(announcer, &AccessibleAnnouncer::announced, &context,
                       [this](QObject* element) { announced.push_back(element); });
    }
  }
  int count_of(QObject* element) const { return static_cast<int>(std::count(announced.begin(), announced.end(), element)); }
  QObject context;
  std::vector<QObject*> announced;
};

// The element's name must be the localized text, and a change of that text must be announced
// exactly once. The recorder is created before the first status is set; an earlier announcement
// would not be counted.
TEST(MainWindowChrome, StatusLineAnnouncesEveryLocalizedChange) {
  OffscreenMainWindow main;
  // Translates one text and passes the others through, so the steps below see a translated status
  // and an unchanged one.
  main.facade().on_localize_text([](const std::string& text) {
    return text == "History item deleted." ? std::string("履歴を削除しました。") : text;
  });
  QObject* status = main.object("status-text");
  ASSERT_NE(status, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(status);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::StaticText);

  AnnouncementRecorder recorder(main);
  main.facade().set_status_text("History item deleted.");
  EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8("履歴を削除しました。"));
  EXPECT_EQ(recorder.count_of(status), 1);
  main.facade().set_status_text("Snippet saved.");
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Snippet saved."));
  EXPECT_EQ(recorder.count_of(status), 2);
  // A text that localizes to the same words is no news.
  main.facade().on_localize_text([](const std::string&) { return std::string("同じ"); });
  main.facade().set_status_text("One.");
  main.facade().set_status_text("Two.");
  // Two texts were set but the count rises by one, from 2 to 3: both become 同じ, so the second
  // leaves the line as it was.
  EXPECT_EQ(recorder.count_of(status), 3);
  // Nothing of it is drawn.
  EXPECT_EQ(main.item("status_announcer")->opacity(), 0);
}

// The status reaches the line through the localize callback. With none installed, even a text that
// was set comes out empty, so a test that reads the status has to install one first.
TEST(MainWindowChrome, StatusLineWithoutALocalizerIsEmpty) {
  OffscreenMainWindow main;
  main.facade().set_status_text("History item deleted.");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(main.object("status-text"));
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QString());
}

TEST(MainWindowChrome, DragBarIsAnAccessibleGroup) {
  OffscreenMainWindow main;
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(main.object("window-drag-bar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::Grouping);
  EXPECT_EQ(bar->text(QAccessible::Name), QString::fromUtf8("ドラッグしてウィンドウを移動"));
}

// The fixture page writes each callback of the area into a list of strings. Comparing the whole
// list checks the order and also that nothing else was raised; a right click, for example, opens
// the menu without a "pressed" before it.
TEST(HistoryRowPointerArea, TurnsPressesIntoRowCallbacks) {
  struct Case {
    const char* description;
    std::function<void(QQuickWindow&, QPoint)> act;
    QStringList raised;
  };
  const std::vector<Case> cases = {
      {"left click: pressed, then activated",
       [](QQuickWindow& window, QPoint at) { QTest::mouseClick(&window, Qt::LeftButton, {}, at); },
       {QStringLiteral("pressed 4 item-4"), QStringLiteral("activated 4 item-4 true")}},
      {"right press: the menu below the row",
       [](QQuickWindow& window, QPoint at) { QTest::mouseClick(&window, Qt::RightButton, {}, at); },
       {QStringLiteral("menu 4 item-4 true 150")}},
      {"middle press: pressed only",
       [](QQuickWindow& window, QPoint at) { QTest::mouseClick(&window, Qt::MiddleButton, {}, at); },
       {QStringLiteral("pressed 4 item-4")}},
      {"a left press dragged off the area is no click",
       [](QQuickWindow& window, QPoint at) {
         // The press lands on the area and is reported at once. The release comes 200 lower,
         // outside it, so no "activated" follows.
         QTest::mousePress(&window, Qt::LeftButton, {}, at);
         QTest::mouseMove(&window, at + QPoint(0, 200));
         QTest::mouseRelease(&window, Qt::LeftButton, {}, at + QPoint(0, 200));
       },
       {QStringLiteral("pressed 4 item-4")}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    OffscreenMainWindow main;
    // Loads the fixture into the slot of the home page, so the area sits inside the real window
    // and gets its mouse events from there.
    main.item("slot_5_HomePage")->setProperty("source", main.fixture("HistoryRowPointerAreaPage.qml"));
    QCoreApplication::processEvents();
    QQuickItem* area = main.item("pointer_area");
    ASSERT_NE(area, nullptr);
    // Fixes the area's top at 120, which the menu case relies on: its expected position of 150
    // lies 30 below.
    EXPECT_EQ(area->mapToScene(QPointF(0, 0)).y(), 120);
    test.act(main.window(), area->mapToScene(QPointF(50, 15)).toPoint());
    QObject* page = main.item("slot_5_HomePage")->property("item").value<QObject*>();
    EXPECT_EQ(page->property("raised").toStringList(), test.raised);
  }
}

// The button and the id field do not exist until the test-owned root is active, so an ordinary
// window offers neither of them, not even hidden.
TEST(MacroTestRunOverlay, ExistsOnlyForATestOwnedRootAndRunsTheSavedMacro) {
  OffscreenMainWindow main;
  EXPECT_EQ(main.object("macro-execute-button"), nullptr);
  EXPECT_EQ(main.object("macro-definition-id"), nullptr);
  std::vector<std::string> runs;
  main.facade().macro_editor_page().on_run_macro_requested(
      [&](const std::string& mode, bool consent, const std::string& id) {
        runs.push_back(mode + (consent ? " true " : " false ") + "[" + id + "]");
      });
  main.facade().set_test_owned_root_active(true);
  // The elements are looked up after the events are processed, since setting the flag is what
  // brings them into being.
  QCoreApplication::processEvents();
  QObject* button = main.object("macro-execute-button");
  QObject* input = main.object("macro-definition-id");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(input, nullptr);
  QAccessibleInterface* press = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->role(), QAccessible::Button);
  EXPECT_EQ(press->text(QAccessible::Name), QString::fromUtf8("保存したマクロをテスト実行"));
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(input);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->state().readOnly);
  EXPECT_EQ(input->property("text").toString(), QString());

  // Pressed through accessibility, as an automation client would do it. The id is still empty, and
  // the run is reported all the same, with "[]".
  press->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  main.facade().macro_editor_page().set_macro_test_run_id("macro-7f3a");
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("macro-7f3a"));
  press->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Both runs ask for the mode Safe without consent. The id in the second is the one set through
  // the facade in between, so it is read at the time of the press.
  EXPECT_EQ(runs, (std::vector<std::string>{"Safe false []", "Safe false [macro-7f3a]"}));

  // Typing does not change it.
  qobject_cast<QQuickItem*>(input)->forceActiveFocus();
  QTest::keyClick(&main.window(), Qt::Key_X);
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("macro-7f3a"));
}

// The shared timer elements on a list like the history page's.
TEST(ListTimers, ScrollRequestVisibleRowsAndFirstFocus) {
  OffscreenMainWindow main;
  // Qt Quick gives an item active focus only in an active window, so the window is activated
  // before the page that takes the first focus is loaded.
  main.window().requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  main.item("slot_5_HomePage")->setProperty("source", main.fixture("ListTimersPage.qml"));
  QObject* page = main.item("slot_5_HomePage")->property("item").value<QObject*>();
  ASSERT_NE(page, nullptr);
  QQuickItem* list = main.item("timer_list");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.item("focus_target")->property("focused").toBool(); }, 15000));

  main.set_root_property("history_scroll_request", 20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.root_property("history_scroll_request").toInt() == -1; }, 15000)) << "-1";
  // Rows are 30 high and the view 400. The lower edge of row 20 is at 21 * 30 = 630, so a scroll
  // to 230 just brings it into view at the bottom. The request going back to -1 marks it as
  // handled.
  EXPECT_EQ(list->property("contentY").toDouble(), 21 * 30 - 400);
  // A row already in view: the request is cleared, the list stays.
  main.set_root_property("history_scroll_request", 15);
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.root_property("history_scroll_request").toInt() == -1; }, 15000)) << "-1";
  // Row 15 spans 450 to 480, inside the visible 230 to 630, so the position does not move.
  EXPECT_EQ(list->property("contentY").toDouble(), 21 * 30 - 400);

  // At 95 the view covers 95 to 495, which is rows 3 to 16. The published range is wider: it
  // starts at row 2 and its 17 rows reach row 18.
  list->setProperty("contentY", 95.0);
  // Overwrites the published value, so the wait can end only when the page publishes again.
  page->setProperty("first_published", -1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->property("first_published").toInt() == 2; }, 15000)) << "2";
  EXPECT_EQ(page->property("count_published").toInt(), 17);
  // Published again when nothing changed.
  page->setProperty("first_published", -1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->property("first_published").toInt() == 2; }, 15000)) << "2";
}

}  // namespace
}  // namespace rararodar

namespace rararodar {
namespace {

// The resources go only once every window is hidden, and the window draws again when shown.
TEST(SceneGraphResources, LetGoOnlyWhileEveryWindowIsHidden) {
  // Hides the two windows one after the other. The release is due when the last one goes, so
  // hiding the main window alone must not trigger it.
  test::OffscreenMainWindow main_window;
  QQuickWindow& window = main_window.window();
  EXPECT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
  auto* release = window.findChild<HiddenWindowsResourceRelease*>();
  ASSERT_NE(release, nullptr);

  QWindow other;
  other.show();
  window.hide();
  test::settle();  // the posted check has run
  EXPECT_EQ(release->releases(), 0) << "another window is still shown";

  other.hide();
  EXPECT_TRUE(QTest::qWaitFor([&] { return release->releases() == 1; }, 15000));
  // With a persistent scene graph Qt would be asked to keep it while the window is hidden, and the
  // release would free little.
  EXPECT_FALSE(window.isPersistentSceneGraph());

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Grabbing a picture forces a full render, which shows that the window can build its resources
  // again after the release. The checks below ask for a picture with a size, not for certain
  // contents.
  const QImage drawn = window.grabWindow();
  ASSERT_FALSE(drawn.isNull());
  EXPECT_GT(drawn.width(), 0);
}

}  // namespace
}  // namespace rararodar
