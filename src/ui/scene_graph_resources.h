#pragma once

// How the windows render and what they keep while nobody sees them. The windows are flat controls that the
// software scene graph draws as they are; the OpenGL road would load the desktop's GL driver (on a machine
// without a GPU, a software rasteriser of tens of MB) for nothing.

#include <QObject>

namespace rararodar {

// The software scene graph, unless the user chose a backend with QT_QUICK_BACKEND. Call it before the first
// window is created.
void choose_scene_graph_backend();

// While every window of the application is hidden, the scene graphs of its Quick windows are let go; they
// are built again when a window is shown. Watches the application's events for as long as it lives.
class HiddenWindowsResourceRelease final : public QObject {
  Q_OBJECT

 public:
  explicit HiddenWindowsResourceRelease(QObject* parent = nullptr);

  bool eventFilter(QObject* watched, QEvent* event) override;
  // How many times every window was found hidden and the resources were let go.
  int releases() const { return releases_; }

 private:
  void release_when_all_hidden();

  bool check_posted_ = false;
  int releases_ = 0;
};

}  // namespace rararodar
