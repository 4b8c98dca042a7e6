#pragma once

// The main window's content lives while somebody looks at it: it is built when the window is about to show
// (and once at start, drawn off the screen, for the first show) and let go a while after the window was hidden.
// What the logic writes stays in the window's properties, so the next content shows the state as it is then. A
// dialog or editor open at that time keeps the content (its unsaved input lives there) until it is closed. A
// content that shows the history page stays too, so that a show of a large history only makes its rows: then
// only what a hidden window can do without goes (its image, the nodes it lost, the free heap, its resident code
// pages). The history page lives with the content (history_page_lifetime.h). The content's files are compiled
// once, ahead of the first show, and stay compiled.

#include <QObject>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace rararodar {

class HistoryPageLifetime;

class MainWindowSceneLifetime final : public QObject {
  Q_OBJECT

 public:
  // Watches `window` (a main window loaded with deferred content) and lives as its child.
  MainWindowSceneLifetime(QQuickWindow& window, std::chrono::milliseconds drop_delay);

  bool eventFilter(QObject* watched, QEvent* event) override;

  // Compiles the content's files (the shell and the pages the hotkeys open), finds the content font's files and
  // builds and draws the content off the screen `delay` from now, so that the first show only maps and paints
  // the window. The compiled files stay for every show; the content built then stays until a hide lets it go.
  void prepare_content_after(std::chrono::milliseconds delay);
  // Whether every file was compiled without an error.
  [[nodiscard]] bool content_prepared() const;

  [[nodiscard]] static bool scene_built(const QQuickWindow& window);
  // Builds `window`'s content and shows it. A show of the history page without its rows waits for them
  // (HistoryPageLifetime::show_when_drawn). `after_show` runs once the
  // window is shown. A window that has no lifetime is only shown. True when the window shows or will.
  static bool build_and_show(QQuickWindow& window, const std::function<void()>& after_show);
  // How many times the content was let go.
  [[nodiscard]] int drops() const { return drops_; }

 private:
  void build();
  void drop_when_unseen();
  void let_go();
  void give_back_hidden_memory();
  void prepare_content();
  void warm_up();

  QQuickWindow& window_;
  HistoryPageLifetime* history_page_;  // a child of the window
  QTimer drop_timer_;
  int drops_ = 0;
  std::vector<std::unique_ptr<QQmlComponent>> prepared_;
};

}  // namespace rararodar
