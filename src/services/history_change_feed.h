#pragma once

// The entries the history page lists, kept by the threads that change the history, and the steps that keep the
// page's rows with them. Each step is taken, applied to the entries and posted while the entries' lock is held,
// so that the page takes the steps in the order they were taken, whichever thread took them.

#include "common/named_mutex.h"
#include "store/history_change_set.h"
#include "store/history_store.h"
#include "store/shared_history.h"

#include <functional>
#include <vector>

namespace rararodar {

using HistoryEntryList = NamedMutex<std::vector<HistoryEntry>>;  // the "history" lock
// Hands a step to the list's rows (on the UI thread, in the order the steps come).
using HistoryChangePoster = std::function<void(HistoryChangeSet)>;

// Applies the step to the entries (their lock held) and posts it; an empty step is not posted.
void publish_history_change(std::vector<HistoryEntry>& listed, HistoryChangeSet change, const HistoryChangePoster& post);

// Brings the entries up to the store's items and posts the step, the entries' lock held. False when the store
// could not be read (the entries stay as they were).
bool follow_history_store(SharedHistory& history, std::vector<HistoryEntry>& listed, const HistoryChangePoster& post);
bool follow_history_store(SharedHistory& history, HistoryEntryList& listed, const HistoryChangePoster& post);
// The same for the plain document of the fallback road.
bool follow_history_document(const HistoryStore& document, std::vector<HistoryEntry>& listed,
                             const HistoryChangePoster& post);

}  // namespace rararodar
