#pragma once

// A plain model of what the user did to the history, and the comparison of a store's rows with it. It knows
// nothing of the store's files: each row is one the user was told is there, told is gone, or one whose change
// was never told (a write killed, a copy refused), which may be either way until a start shows it.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rararodar::test {

enum class RowExpectation : uint8_t { Present, Absent, Either };

struct ModelRow {
  RowExpectation expected = RowExpectation::Present;
  std::optional<bool> pinned;  // none: a pin or unpin that was never told saved
  std::set<std::string> texts;  // every text the row had; its edit by another program adds one
  std::optional<std::string> edited_text;  // an outside edit not yet seen by the store
  std::set<std::pair<std::string, bool>> versions;  // the texts and pins the store held the row with
  bool removal_asked = false;  // a delete, clear or trim took it, told or not: history.json.removed may name it
  bool undone = false;         // an undo told saved brought it back: history.json.written lists it so
  // Another program's history.json lacked it (a peer that keeps fewer rows): it may leave, but is no removal.
  bool left_with_peer = false;
};

// A row as the store holds it.
struct ObservedRow {
  std::string id;
  bool pinned = false;
  std::string text;

  friend bool operator==(const ObservedRow&, const ObservedRow&) = default;
};

// What the check allows of an action besides the user's own changes.
struct CheckScope {
  uint64_t limit = 0;        // the item limit in force
  bool limit_holds = false;  // the action trimmed (a copy saved, a merge): no more unpinned rows than the limit allows
  bool file_read = true;     // the store read or wrote history.json: an outside edit in it is taken in
};

class HistoryModel {
 public:
  std::map<std::string, ModelRow>& rows() { return rows_; }
  const std::map<std::string, ModelRow>& rows() const { return rows_; }

  void copied(const std::string& id, const std::string& text) { rows_[id] = ModelRow{RowExpectation::Present, false, {text}, {}}; }
  // A row another program's file lacked, not yet taken in, may leave with that file before the removal, which then
  // names nothing: a copy put back may bring it again.
  void removed(const std::string& id) {
    rows_[id].expected = rows_[id].left_with_peer ? RowExpectation::Either : RowExpectation::Absent;
    rows_[id].removal_asked = true;
  }
  // A removal that was never told saved.
  void unsure_removal(const std::string& id) {
    rows_[id].expected = RowExpectation::Either;
    rows_[id].removal_asked = true;
  }
  void pinned(const std::string& id, bool pinned) { rows_[id].pinned = pinned; }
  // A change that was never told saved.
  void unsure(const std::string& id) { rows_[id].expected = RowExpectation::Either; }
  void unsure_pin(const std::string& id) { rows_[id].pinned.reset(); }
  // A row another program put into history.json; the user sees it once the store opens it.
  void arrived(const std::string& id, bool pinned, const std::string& text) {
    rows_[id] = ModelRow{RowExpectation::Present, pinned, {text}, {}};
  }
  void edited(const std::string& id, const std::string& text) {
    rows_[id].texts.insert(text);
    rows_[id].edited_text = text;
  }
  // history.json was replaced again: an edit the store had not seen yet is gone with it.
  void edits_overwritten() {
    for (auto& [id, row] : rows_) row.edited_text.reset();
  }

  // The faults of `observed` against the model, one line for each kind with the rows it concerns; none when it
  // agrees.
  std::vector<std::string> faults_of(const std::vector<ObservedRow>& observed, const CheckScope& scope) const {
    std::map<std::string, std::vector<std::string>> rows_of_fault;
    std::map<std::string, const ObservedRow*> held;
    size_t unpinned = 0;
    for (const auto& row : observed) {
      if (!held.emplace(row.id, &row).second) rows_of_fault["held twice"].push_back(row.id);
      unpinned += row.pinned ? 0 : 1;
    }
    const bool at_limit = observed.size() >= scope.limit;
    for (const auto& [id, row] : rows_) {
      const auto found = held.find(id);
      if (found == held.end()) {
        // Only the limit takes a row the user did not remove, and never a pinned one.
        if (row.expected == RowExpectation::Present && (!at_limit || row.pinned.value_or(false))) {
          rows_of_fault[row.pinned.value_or(false) ? "pinned, lost" : "lost"].push_back(id);
        }
        continue;
      }
      const ObservedRow& seen = *found->second;
      if (row.expected == RowExpectation::Absent) rows_of_fault["removed by the user, back"].push_back(id);
      if (row.pinned && seen.pinned != *row.pinned) {
        rows_of_fault[*row.pinned ? "pinned by the user, unpinned" : "unpinned by the user, pinned"].push_back(id);
      }
      if (scope.file_read && row.edited_text && seen.text != *row.edited_text) {
        rows_of_fault["edited by hand, edit lost"].push_back(id);
      }
      if (!row.texts.contains(seen.text)) rows_of_fault["holding a text they never had"].push_back(id);
    }
    for (const auto& row : observed) {
      if (!rows_.contains(row.id)) rows_of_fault["from nowhere the user put them"].push_back(row.id);
    }
    std::vector<std::string> faults;
    for (const auto& [fault, ids] : rows_of_fault) {
      std::string line = std::to_string(ids.size()) + " of " + std::to_string(observed.size()) + " rows " + fault + ":";
      for (size_t index = 0; index < ids.size() && index < 6; ++index) line += " " + short_id(ids[index]);
      faults.push_back(line + (ids.size() > 6 ? " ..." : ""));
    }
    if (scope.limit_holds && observed.size() > scope.limit && unpinned > 0) {
      faults.push_back(std::to_string(observed.size()) + " rows over the limit of " + std::to_string(scope.limit));
    }
    return faults;
  }

  // The last digits that tell the test's Ids apart.
  static std::string short_id(const std::string& id) { return id.size() > 6 ? id.substr(id.size() - 6) : id; }

  // After a check that passed: what the store shows settles every change that was never told saved. `at_limit`: the
  // store holds as many rows as the limit allows, so a trim may have taken any row it lacks.
  void settle(const std::vector<ObservedRow>& observed, bool file_read = true, bool at_limit = true) {
    std::map<std::string, const ObservedRow*> held;
    for (const auto& row : observed) held.emplace(row.id, &row);
    for (auto& [id, row] : rows_) {
      if (file_read) row.edited_text.reset();
      const auto found = held.find(id);
      if (found == held.end()) {
        // Gone through the limit, or with another program's file: the user may see it again only from a file put
        // back. At the limit a trim may have taken it, whatever was expected of it.
        if (row.expected == RowExpectation::Present) {
          row.expected = RowExpectation::Either;
          row.removal_asked = !row.left_with_peer || at_limit;
        }
        row.removal_asked = row.removal_asked || (row.left_with_peer && at_limit);
        // Gone with another program's file, its pin is kept in no file the store writes (a pin of it made as the
        // store took that file in goes with the row): a copy put back brings it with the pin that copy holds.
        if (file_read && row.left_with_peer) row.pinned.reset();
        continue;
      }
      row.texts.insert(found->second->text);
      row.versions.emplace(found->second->text, found->second->pinned);
      // Rows held from before history.json was replaced: what the store makes of that file is still to come.
      if (!file_read) continue;
      row.left_with_peer = false;
      row.expected = RowExpectation::Present;
      if (!row.pinned) row.pinned = found->second->pinned;
    }
  }

 private:
  std::map<std::string, ModelRow> rows_;
};

}  // namespace rararodar::test
