#include "services/history_change_feed.h"

#include <utility>

namespace rararodar {

void publish_history_change(std::vector<HistoryEntry>& listed, HistoryChangeSet change,
                            const HistoryChangePoster& post) {
  if (change.empty()) return;
  apply_history_change_set(listed, change);
  if (post) post(std::move(change));
}

bool follow_history_store(SharedHistory& history, std::vector<HistoryEntry>& listed, const HistoryChangePoster& post) {
  auto change = history_change_set_locked(history, listed);
  if (!change) return false;
  publish_history_change(listed, std::move(*change), post);
  return true;
}

bool follow_history_store(SharedHistory& history, HistoryEntryList& listed, const HistoryChangePoster& post) {
  auto held = listed.lock();  // a poisoned "history" lock ends the program
  return follow_history_store(history, *held, post);
}

bool follow_history_document(const HistoryStore& document, std::vector<HistoryEntry>& listed,
                             const HistoryChangePoster& post) {
  auto entries = list_history_entries(document);
  if (!entries) return false;
  publish_history_change(listed, history_change_set(listed, *entries), post);
  return true;
}

}  // namespace rararodar
