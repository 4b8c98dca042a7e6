#include "app/history_page/heap_after_history_changes.h"

#include <QWindow>

#include <memory>
#include <utility>

#include "runtime/ui_thread_dispatch.h"
#include "store/shared_history.h"

namespace rararodar {

using namespace std::chrono_literals;

// A change is written once the history was quiet for the journal's interval; the write of a large history takes
// a second or two.
std::vector<std::chrono::milliseconds> heap_hand_back_delays() {
  return {SharedHistory::kJournalQuietInterval + 3s, SharedHistory::kJournalQuietInterval + 30s};
}

HeapAfterHistoryChanges::HeapAfterHistoryChanges(QWindow& window, std::function<void()> hand_back,
                                                 const std::vector<std::chrono::milliseconds>& delays)
    : QObject(&window), window_(window), hand_back_(std::move(hand_back)) {
  for (const auto delay : delays) {
    auto timer = std::make_unique<QTimer>(this);
    timer->setSingleShot(true);
    timer->setInterval(delay);
    connect(timer.get(), &QTimer::timeout, this, &HeapAfterHistoryChanges::hand_back_while_hidden);
    timers_.push_back(std::move(timer));
  }
}

void HeapAfterHistoryChanges::history_changed() {
  for (const auto& timer : timers_) timer->start();
}

void HeapAfterHistoryChanges::hand_back_while_hidden() {
  // A shown window keeps what it draws with; its hide lets the content go and hands the heap back then.
  if (!window_.isVisible()) hand_back_();
}

HistoryChangePoster telling_heap_of_changes(HistoryChangePoster post, QPointer<HeapAfterHistoryChanges> heap) {
  return [post = std::move(post), heap](HistoryChangeSet change) {
    (void)post_to_ui_thread([heap] {
      if (heap) heap->history_changed();
    });
    post(std::move(change));
  };
}

}  // namespace rararodar
