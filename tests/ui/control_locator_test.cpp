// The test build's answer to "where is this objectName": global rectangles of named items in every Qt Quick
// window, through clipping views, popups and delegates, and the socket that answers a journey test.
#include "ui/control_locator.h"
#include "ui/control_locator_server.h"
#include "ui/test_control_endpoint.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocalSocket>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <utility>
#include <nlohmann/json.hpp>

#include "offscreen_window.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

constexpr char kPage[] = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 400; height: 300
    Rectangle { objectName: "plain"; x: 10; y: 20; width: 50; height: 30 }
    Rectangle { objectName: "hidden"; visible: false; width: 5; height: 5 }
    Rectangle { objectName: "disabled"; enabled: false; x: 70; y: 20; width: 10; height: 10 }
    Text { objectName: "label"; x: 10; y: 60; text: "履歴を利用できません。"; font.family: "DejaVu Serif" }
    Rectangle { objectName: "twice"; visible: false; width: 5; height: 5 }
    Rectangle { objectName: "twice"; x: 5; y: 250; width: 6; height: 7 }
    Item {
        x: 100; y: 100; width: 250; height: 150
        clip: true
        Flickable {
            objectName: "flick"
            x: 20; y: 10; width: 200; height: 100
            clip: true
            contentHeight: 1000
            Rectangle { objectName: "far-down"; y: 500; width: 20; height: 20 }
        }
    }
    ListView {
        x: 300; y: 0; width: 100; height: 100
        model: 3
        delegate: Rectangle { objectName: "row-" + index; width: 100; height: 20 }
    }
    FocusScope {
        objectName: "scope"
        x: 0; y: 270; width: 100; height: 20
        TextInput { objectName: "field"; width: 50; height: 20; focus: true }
        TextInput { objectName: "other-field"; x: 50; width: 50; height: 20 }
    }
    Popup {
        visible: true
        x: 40; y: 60; width: 30; height: 30; padding: 0
        contentItem: Rectangle { objectName: "in-popup" }
    }
}
)";

constexpr char kOtherWindow[] = R"(
import QtQuick
Window {
    width: 100; height: 100
    Rectangle { objectName: "elsewhere"; x: 1; y: 2; width: 3; height: 4 }
}
)";

class ControlLocatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensure_offscreen_application(); }
  void SetUp() override {
    page_ = make_window(kPage, {200, 100});
    other_ = make_window(kOtherWindow, {900, 600});
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(other_, nullptr);
    page_->show();
    other_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other_.get()));
    test::settle();
  }

  std::unique_ptr<QQuickWindow> make_window(const char* qml, QPoint position) {
    QQmlComponent component(&engine_);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> made(component.create());
    EXPECT_NE(made, nullptr) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    if (window == nullptr) return nullptr;
    made.release();
    window->setPosition(position);
    return std::unique_ptr<QQuickWindow>(window);
  }
  QList<QWindow*> windows() const { return {page_.get(), other_.get()}; }

  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> page_;
  std::unique_ptr<QQuickWindow> other_;
};

TEST_F(ControlLocatorTest, FindsNamedItemsWhereTheScreenShowsThem) {
  const QRect page_view(200, 100, 400, 300);
  struct Case {
    const char* name;
    QRect rect;
    QRect view;
    bool visible;
    bool enabled;
  };
  const Case cases[] = {
      {"plain", {210, 120, 50, 30}, page_view, true, true},
      {"disabled", {270, 120, 10, 10}, page_view, true, false},
      {"hidden", {200, 100, 5, 5}, page_view, false, true},
      {"twice", {205, 350, 6, 7}, page_view, true, true},  // the shown one of two with the name
      {"row-2", {500, 140, 100, 20}, page_view, true, true},  // a delegate of a view
      {"in-popup", {240, 160, 30, 30}, page_view, true, true},  // an item in the window's popup layer
      // Inside a view clipped by two ancestors: only the flickable's own box shows it.
      {"far-down", {320, 710, 20, 20}, {320, 210, 200, 100}, true, true},
      {"elsewhere", {901, 602, 3, 4}, {900, 600, 100, 100}, true, true},  // another window
  };
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.name);
    const auto found = locate_control(windows(), QString::fromUtf8(expected.name));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->rect, expected.rect);
    EXPECT_EQ(found->view, expected.view);
    EXPECT_EQ(found->visible, expected.visible);
    EXPECT_EQ(found->enabled, expected.enabled);
  }
  EXPECT_FALSE(locate_control(windows(), QStringLiteral("no-such-control")).has_value());
}

TEST_F(ControlLocatorTest, FollowsScrollingAndHiddenWindows) {
  QObject* flick = page_->findChild<QObject*>(QStringLiteral("flick"));
  ASSERT_NE(flick, nullptr);
  flick->setProperty("contentY", 450);
  test::settle();
  auto found = locate_control(windows(), QStringLiteral("far-down"));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->rect, QRect(320, 260, 20, 20));
  EXPECT_TRUE(found->view.contains(found->rect.center()));

  other_->hide();
  found = locate_control(windows(), QStringLiteral("elsewhere"));
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->visible) << "an item of a hidden window is not shown";
}

TEST_F(ControlLocatorTest, AnswersOneLineOfJsonPerRequest) {
  const auto found = nlohmann::json::parse(answer_control_request(windows(), "disabled\r\n").toStdString());
  EXPECT_EQ(found, nlohmann::json::parse(R"({"name": "disabled", "found": true, "x": 270, "y": 120, "width": 10,
      "height": 10, "visible": true, "enabled": false, "text": "", "focus": false, "object_path": "disabled", "font_family": "", "view": {"x": 200, "y": 100, "width": 400, "height": 300}})"));
  // What a text element shows comes with it, so a test can read what the user sees.
  const auto label = nlohmann::json::parse(answer_control_request(windows(), "label\n").toStdString());
  EXPECT_EQ(label.value("text", ""), "履歴を利用できません。");
  EXPECT_EQ(label.value("font_family", ""), "DejaVu Serif");
  const QByteArray missing = answer_control_request(windows(), "missing\n");
  EXPECT_EQ(missing, QByteArray(R"({"found":false,"name":"missing"})" "\n"));
}

TEST_F(ControlLocatorTest, TellsWhetherTheKeysAreInsideTheNamedItem) {
  page_->requestActivate();
  auto* field = page_->findChild<QQuickItem*>(QStringLiteral("field"));
  ASSERT_NE(field, nullptr);
  field->forceActiveFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->activeFocusItem() == field; }, 15000));
  for (const auto& [name, holds] : {std::pair{"field", true}, {"scope", true}, {"other-field", false}, {"plain", false}}) {
    SCOPED_TRACE(name);
    const auto found = locate_control(windows(), QString::fromUtf8(name));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->holds_focus, holds);
  }
  // The item that has the keys answers to "focused-control" with its name and those around it.
  const auto focused = locate_control(windows(), QStringLiteral("focused-control"));
  ASSERT_TRUE(focused.has_value());
  EXPECT_EQ(focused->object_path, "field/scope");
  EXPECT_EQ(focused->rect, QRect(200, 370, 50, 20));
}

// Sends `request` and reads until `lines` answers have come or the connection closed.
QList<QByteArray> exchange(const QString& path, const QByteArray& request, int lines) {
  QLocalSocket client;
  client.connectToServer(path);
  if (!QTest::qWaitFor([&] { return client.state() == QLocalSocket::ConnectedState; }, 15000)) return {};
  client.write(request);
  QList<QByteArray> answers;
  (void)QTest::qWaitFor(
      [&] {
        while (client.canReadLine()) answers.push_back(client.readLine().trimmed());
        return answers.size() >= lines || client.state() == QLocalSocket::UnconnectedState;
      },
      3000);
  return answers;
}

TEST_F(ControlLocatorTest, TheSocketAnswersEachLineAndDropsAnOverlongRequest) {
  test::TempFolder folder("control-locator");
  const QString path = QString::fromStdString((folder.path() / "controls").string());
  QObject owner;
  auto server = ControlLocatorServer::listen(path, &owner);
  ASSERT_TRUE(server.has_value()) << server.error().toStdString();
  struct stat status {};
  ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 077, 0u) << "only the user reaches the socket";

  const auto answers = exchange(path, "plain\nmissing\n", 2);
  ASSERT_EQ(answers.size(), 2);
  EXPECT_EQ(nlohmann::json::parse(answers[0].toStdString())["x"], 210);
  EXPECT_EQ(nlohmann::json::parse(answers[1].toStdString())["found"], false);

  // A request that never ends its line is not buffered without bound.
  const QByteArray overlong(ControlLocatorServer::kMaxRequestBytes + 10, 'a');
  EXPECT_TRUE(exchange(path, overlong + "\nplain\n", 1).isEmpty());
  EXPECT_TRUE(exchange(path, overlong, 1).isEmpty());
  EXPECT_EQ(exchange(path, "plain\n", 1).size(), 1) << "the server still answers others";
}

TEST_F(ControlLocatorTest, TheEndpointListensOnlyWhereTheVariableSays) {
  test::TempFolder folder("control-endpoint");
  const auto path = folder.path() / "controls";
  QObject owner;
  ::unsetenv("RARARODAR_TEST_CONTROL_SOCKET");
  start_test_control_endpoint(owner);
  EXPECT_TRUE(owner.children().isEmpty());

  ::setenv("RARARODAR_TEST_CONTROL_SOCKET", path.c_str(), 1);
  {
    QObject listening_owner;
    start_test_control_endpoint(listening_owner);
    ::unsetenv("RARARODAR_TEST_CONTROL_SOCKET");
    EXPECT_EQ(exchange(QString::fromStdString(path.string()), "elsewhere\n", 1).size(), 1);
  }
  QLocalSocket late;
  late.connectToServer(QString::fromStdString(path.string()));
  EXPECT_FALSE(late.waitForConnected(500)) << "the socket ends with its owner";
}

}  // namespace
}  // namespace rararodar
