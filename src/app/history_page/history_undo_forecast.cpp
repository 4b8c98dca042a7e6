/*
 * The forecast object numbers the list changes the page asks for and keeps the step that would
 * bring back the entries of the latest removal. An undo request hands that step out once, and only
 * when the removal is still the last change asked for. Once the undo has run, forecast_correction
 * compares what was shown early with the step actually taken and gives the difference.
 */
#include "app/history_page/history_undo_forecast.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace rararodar {

std::uint64_t HistoryUndoForecast::asked() { return ++last_asked_; }

// Replaces whatever removal was remembered. A number older than last_asked_ may be stored too,
// since undo_asked compares the numbers before it uses the step.
void HistoryUndoForecast::removed(std::uint64_t change, HistoryChangeSet restoring) {
  removal_ = change;
  restoring_ = std::move(restoring);
}

// A failure of another change than the remembered one leaves the forecast as it was.
void HistoryUndoForecast::failed(std::uint64_t change) {
  if (removal_ == change) removal_.reset();
}

std::optional<HistoryChangeSet> HistoryUndoForecast::undo_asked() {
  // An empty removal_ equals no number. With removal 1 and last_asked_ 1 the step is given; had
  // change 2 been asked for meanwhile, 1 differs from 2 and there is no forecast.
  const bool known = removal_ == last_asked_;
  // The undo takes a number as well, so a removed() call for an earlier change that arrives after
  // this cannot pass as the latest.
  ++last_asked_;
  removal_.reset();
  if (!known) return std::nullopt;
  return std::exchange(restoring_, {});
}

// The maps hold views and pointers into the arguments, while the returned step owns copies. If B
// was shown early and `taken` inserts an equal B, nothing is left to do; if `taken` has no B and
// `listed` neither, B goes to `removed`.
HistoryChangeSet forecast_correction(std::span<const HistoryEntry> listed, std::span<const HistoryEntry> shown,
                                     const HistoryChangeSet& taken) {
  std::unordered_map<std::string_view, const HistoryEntry*> target;
  for (const auto& entry : listed) target.emplace(entry.id(), &entry);
  // Removals are applied first, so an id that `taken` both removes and inserts ends up present.
  for (const auto& id : taken.removed) target.erase(id);
  for (const auto& entry : taken.changed) target.insert_or_assign(entry.id(), &entry);
  for (const auto& entry : taken.inserted) target.insert_or_assign(entry.id(), &entry);

  HistoryChangeSet correction;
  std::unordered_set<std::string_view> shown_ids;
  for (const auto& entry : shown) {
    shown_ids.insert(entry.id());
    const auto found = target.find(entry.id());
    if (found == target.end()) {
      correction.removed.emplace_back(entry.id());
    } else if (!same_history_entry(*found->second, entry)) {
      correction.changed.push_back(*found->second);
    }
  }
  // The rest of the step, but for the entries the forecast already showed.
  const auto not_shown = [&](std::string_view id) { return !shown_ids.contains(id); };
  std::ranges::copy_if(taken.removed, std::back_inserter(correction.removed), not_shown);
  std::ranges::copy_if(taken.changed, std::back_inserter(correction.changed),
                       [&](const HistoryEntry& entry) { return not_shown(entry.id()); });
  std::ranges::copy_if(taken.inserted, std::back_inserter(correction.inserted),
                       [&](const HistoryEntry& entry) { return not_shown(entry.id()); });
  return correction;
}

}  // namespace rararodar
