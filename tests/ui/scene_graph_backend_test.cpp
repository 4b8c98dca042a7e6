#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdlib>

#include "ui/scene_graph_resources.h"

namespace rararodar {
namespace {

// The user's QT_QUICK_BACKEND wins; without it the windows draw with the software scene graph. Each case runs
// in a process of its own, as the choice holds for the life of a process.
TEST(SceneGraphBackend, SoftwareUnlessTheUserChoseOne) {
  auto chosen_in_child = [](const char* backend) {
    if (backend == nullptr) {
      qunsetenv("QT_QUICK_BACKEND");
    } else {
      qputenv("QT_QUICK_BACKEND", backend);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    choose_scene_graph_backend();
    int argc = 1;
    char name[] = "scene_graph_backend_test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    QQuickWindow window;
    std::exit(window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 0 : 1);
  };
  EXPECT_EXIT(chosen_in_child(nullptr), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(chosen_in_child(""), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(chosen_in_child("rhi"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace rararodar
