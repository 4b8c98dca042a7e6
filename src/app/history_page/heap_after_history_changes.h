#pragma once

// A change of a large history is written by the store's threads, and what the write took (the document's text,
// megabytes) is freed once it is on disk; the allocator keeps those pages for the process, a few MB for good after
// the first copy. While the window is hidden, the idle pages go back to the system a while after the history's
// last change, once its write is done, as they do after start-up.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "services/history_change_feed.h"

class QWindow;

namespace rararodar {

// The times after a change at which the program hands the heap back: once the write that follows the change is
// normally done, and again for a slow one.
[[nodiscard]] std::vector<std::chrono::milliseconds> heap_hand_back_delays();

class HeapAfterHistoryChanges final : public QObject {
 public:
  // Lives as a child of `window`; `hand_back` gives the pages back (release_idle_pages in the program) `delays`
  // after the last change.
  HeapAfterHistoryChanges(QWindow& window, std::function<void()> hand_back,
                          const std::vector<std::chrono::milliseconds>& delays);

  // On the UI thread: the history took a change; the hand-backs wait for the history to be quiet again.
  void history_changed();

 private:
  void hand_back_while_hidden();

  QWindow& window_;
  std::function<void()> hand_back_;
  std::vector<std::unique_ptr<QTimer>> timers_;
};

// `post`, telling `heap` (on the UI thread, while it lives) of every change it carries.
[[nodiscard]] HistoryChangePoster telling_heap_of_changes(HistoryChangePoster post,
                                                          QPointer<HeapAfterHistoryChanges> heap);

}  // namespace rararodar
