#pragma once

// How the windows render and what they keep while nobody sees them. The windows are flat controls that the
// software scene graph draws as they are; the OpenGL road would load the desktop's GL driver (on a machine
// without a GPU, a software rasteriser of tens of MB) for nothing.

#include <QImage>
#include <QObject>
#include <QQuickWindow>

namespace rararodar {

// The software scene graph, unless the user chose a backend with QT_QUICK_BACKEND. Call it before the first
// window is created.
void choose_scene_graph_backend();

// Lets go of the image a hidden window is drawn into (the window's size in shared memory, about 3 MB for the
// main window), which the software scene graph otherwise keeps as long as the window exists. The next show
// makes a new one. False when the window is visible, holds none, or another render loop draws it.
bool release_hidden_window_backing_store(QQuickWindow& window);
// Deletes the scene graph nodes of the items a hidden window lost (its whole content after a drop), which the
// window otherwise keeps until its next frame. Returns how many there were; none when the window is visible or
// another render loop draws it.
int release_removed_scene_nodes(QQuickWindow& window);
// Whether the software scene graph holds an image for `window`.
bool window_backing_store_held(QQuickWindow& window);
// A copy of what that image holds now, which the next flush puts on the screen; a null image when none is held.
QImage window_backing_store_image(QQuickWindow& window);
// Draws the frame of a window about to be mapped into the image the window shows, so that the expose after the
// map only puts it on the screen: X shows a mapped window's area black until its first frame arrives, and the
// frame drawn after the map kept it black for as long as the drawing took. False when the window is on the
// screen already or another render loop draws it (that one draws once the window is exposed).
bool draw_before_map(QQuickWindow& window);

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
