#pragma once

// The history page's life through the window's shows and hides, in one place. The page lives with the window's
// content: built with it (ahead of the first show, or by a show), and let go with it. A hidden window keeps the
// page's rows for a while, so that a show soon after only maps the window; then the rows go and only the page
// stays, when it is the page in view (any other page's content is let go, the history page with it). A show
// that finds the rows gone waits for them before it maps the window: its first frame is the page with its rows,
// the view where the user left it, as a page built anew would draw it. The view keeps its place by a row noted
// at the hide; a show after that row went, with the rows kept or not, starts the page at its top.
//
//   LetGo --content_built--> Built, or Shown when the window shows
//   Built, HiddenWithRows, HiddenWithoutRows --window_shown--> Shown
//   Shown --window_hidden--> HiddenWithRows
//   HiddenWithRows --unseen_for_long--> HiddenWithoutRows (the history page in view) or LetGo (another page)
//   any --content_let_go--> LetGo
//
// The rows are held in Shown and HiddenWithRows only.

#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <string>

namespace rararodar {

class HistoryPageLifetime final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made with the main window's content lifetime")
  Q_PROPERTY(Stage stage READ stage NOTIFY stage_changed)

 public:
  enum Stage { LetGo, Built, Shown, HiddenWithRows, HiddenWithoutRows };
  Q_ENUM(Stage)

  // What brings the page's rows and lets them go (the history's handlers). `build` starts building them and
  // answers whether they will come: the row source then calls rows_in once they are in the page's list.
  struct RowSource {
    std::function<bool()> build;
    std::function<void()> release;
  };

  // Lives as `window`'s child.
  explicit HistoryPageLifetime(QQuickWindow& window);
  // The lifetime of `window`'s history page; none for a window whose content is not kept by a lifetime.
  [[nodiscard]] static HistoryPageLifetime* of(QQuickWindow& window);

  [[nodiscard]] Stage stage() const { return stage_; }
  // A window hidden now holds no rows from the start.
  void set_row_source(RowSource source);

  // The transitions.
  void content_built();
  void window_shown();
  void window_hidden();
  // The window was hidden long enough: the rows go. False when the page goes too, with the whole content.
  [[nodiscard]] bool unseen_for_long();
  void content_let_go();
  // Runs `show` at once, or, for a window about to show the history page without its rows, once the rows are in
  // (or `kRowsWait` passed without them). False when the show waits.
  bool show_when_drawn(const std::function<void()>& show);
  // The row source's rows are in the page's list.
  void rows_in();

  // The page's view as the window hides: the row whose place it keeps (the selected one when it is made, else
  // the one that began the view), how far below the view's top that row's top was, and the selected row (-1
  // for none). The place is lost once the selected row, or with none the row that began the view, is gone.
  Q_INVOKABLE void keep_view_place(int row, double offset, int selected);

 signals:
  void stage_changed();
  // The window hides from the page: the page notes where its view is (keep_view_place).
  void view_leaving();
  // The rows are back, or the kept rows lost the view's place: the view puts `row` `offset` below its top, or
  // starts at its top when `row` is -1.
  void rows_returned(int row, double offset);
  // The window shows again with the rows it kept through the hide: the view is as the user left it.
  void shown_with_kept_rows();

 private:
  void enter(Stage stage);
  [[nodiscard]] bool rows_held() const { return stage_ == Shown || stage_ == HiddenWithRows; }
  [[nodiscard]] bool history_in_view() const;
  void run_pending_show();
  // The row of the page's list that holds `item_id`; -1 for none.
  [[nodiscard]] int row_of(const std::string& item_id) const;
  // The kept place's row, or -1 when the place is lost; the place is forgotten.
  [[nodiscard]] int take_kept_row();

  QQuickWindow& window_;
  Stage stage_ = LetGo;
  RowSource rows_;
  bool rows_coming_ = false;
  std::function<void()> pending_show_;
  QTimer rows_wait_;
  std::string kept_item_;
  std::string kept_selected_;
  double kept_offset_ = 0;
};

}  // namespace rararodar
