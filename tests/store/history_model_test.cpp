// Random sequences of what a user, other programs and a dying process do to the history's data folder, each
// checked against the plain model of history_model.h after every change and every start.
//
// RARARODAR_MODEL_SEED=n runs sequence n alone; RARARODAR_MODEL_SEQUENCES (default 20) and RARARODAR_MODEL_STEPS
// (default 40) set the budget of a longer run, from RARARODAR_MODEL_FIRST_SEED (default 1); RARARODAR_MODEL_KEEP=1
// keeps a failed sequence's data folder.

#include "history_model.h"
#include "killed_at_file_call.h"
#include "store_test_support.h"

#include "common/json.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store/history_removals_file.h"
#include "store/history_trimming.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <utility>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::HistoryModel;
using test::ObservedRow;
using test::RowExpectation;

constexpr std::array<std::string_view, 6> kFileNames = {"history.json",         "history.json.bak",
                                                        "history.json.undo",    "history.json.written",
                                                        "history.json.journal", "history.json.removed"};
constexpr size_t kHistoryFile = 0;
constexpr size_t kBackupFile = 1;
constexpr size_t kUndoFile = 2;
constexpr size_t kRecordFile = 3;
constexpr size_t kJournalFile = 4;
constexpr size_t kRemovalsFile = 5;

// The class of a failing sequence that the store cannot do better in.
constexpr const char* kUnknowable =
    "unknowable: a side file that was the only place of a row's latest state, removed by another program";

// The bytes of each of the history's files; none where there is none.
using FolderFiles = std::array<std::optional<std::string>, kFileNames.size()>;

FolderFiles read_folder_files(const fs::path& folder) {
  FolderFiles files;
  for (size_t index = 0; index < kFileNames.size(); ++index) {
    const fs::path path = folder / kFileNames[index];
    if (std::error_code error; fs::exists(path, error)) files[index] = test::read_file(path);
  }
  return files;
}

void put_file(const fs::path& path, const std::optional<std::string>& bytes) {
  if (bytes) {
    test::write_file(path, *bytes);
  } else {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

uint64_t environment_number(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

// RARARODAR_MODEL_KEEP=1 leaves a failed sequence's data folder for a look.
bool keep_failed_folders() { return std::getenv("RARARODAR_MODEL_KEEP") != nullptr; }

// A data folder in memory where there is one: the store flushes at every step, which a disk makes slow.
fs::path make_data_folder() {
  std::error_code error;
  const fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
  std::string pattern = (base / "rararodar-history-model-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// The store opened as the program opens it at a start, with the settings' item limit.
std::expected<HistoryFullStore, HistoryFullStoreError> open_at_limit(const fs::path& path, uint64_t limit) {
  return open_history_full_store(path, limit);
}

// The copied text of a row as history.json holds it; empty when it holds none.
std::string text_of(const json& item) {
  const auto original = item.find("OriginalClipboardData");
  if (original == item.end() || !original->is_object()) return {};
  const auto text = original->find("TextData");
  return text != original->end() && text->is_string() ? text->get<std::string>() : std::string();
}

std::vector<ObservedRow> observe(const HistoryFullStore& store) {
  std::vector<ObservedRow> rows;
  rows.reserve(store.items.size());
  for (const auto& item : store.items) rows.push_back({std::string(item.id().value_or("")), item.is_pinned(), text_of(item.json())});
  return rows;
}

// The rows of a history.json's bytes, as far as they read.
std::vector<ObservedRow> rows_of_document(const std::optional<std::string>& bytes) {
  std::vector<ObservedRow> rows;
  const json value = json::parse(bytes.value_or(""), nullptr, false);
  if (!value.is_array()) return rows;
  for (const auto& item : value) {
    if (!item.is_object() || !item.contains("Id") || !item["Id"].is_string()) continue;
    rows.push_back({item["Id"], item.value("IsPinned", false), text_of(item)});
  }
  return rows;
}

std::string rows_text(const std::vector<ObservedRow>& rows, bool merged) {
  json list = json::array();
  for (const auto& row : rows) list.push_back({row.id, row.pinned, row.text});
  return json{{"Merged", merged}, {"Rows", std::move(list)}}.dump();
}

std::optional<std::pair<std::vector<ObservedRow>, bool>> rows_of_text(const std::string& text) {
  const json value = json::parse(text, nullptr, false);
  if (!value.is_object() || !value.contains("Rows")) return std::nullopt;
  std::vector<ObservedRow> rows;
  for (const auto& row : value["Rows"]) rows.push_back({row[0], row[1], row[2]});
  return std::make_pair(std::move(rows), value["Merged"].get<bool>());
}

bool merged_a_change(const HistoryFullStore& store) {
  return std::ranges::any_of(store.events, [](const HistoryStoreEvent& event) {
    return event.kind == HistoryStoreEventKind::ChangedFileMerged;
  });
}

// What the second list holds otherwise than the first, for a report.
std::string differences(const std::vector<ObservedRow>& first, const std::vector<ObservedRow>& second) {
  std::map<std::string, const ObservedRow*> in_first;
  for (const auto& row : first) in_first.emplace(row.id, &row);
  std::string text;
  for (const auto& row : second) {
    const auto found = in_first.find(row.id);
    if (found == in_first.end()) {
      text += " +" + HistoryModel::short_id(row.id);
    } else {
      if (!(*found->second == row)) text += " ~" + HistoryModel::short_id(row.id);
      in_first.erase(found);
    }
  }
  for (const auto& [id, row] : in_first) text += " -" + HistoryModel::short_id(id);
  return text.empty() ? " the same rows in another order" : text;
}

// Whether a file the store wrote reads as what it is: JSON, and the journal's lines each a digest and JSON.
bool file_reads(size_t index, const std::string& bytes) {
  if (index != kJournalFile) return json::accept(bytes);
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 66 || line[64] != ' ' || !json::accept(std::string_view(line).substr(65))) return false;
  }
  return true;
}

// Whether a change read history.json: every write of it or of the journal checks it first. One that only
// removed a side file (an undo with nothing to bring back drops .undo) has not taken in an outside change.
bool read_history(const FolderFiles& before, const FolderFiles& after) {
  return before[kHistoryFile] != after[kHistoryFile] || before[kJournalFile] != after[kJournalFile];
}

// The side files of another data folder, made once: a store that copied, pinned and deleted there.
const FolderFiles& foreign_files() {
  static const FolderFiles files = [] {
    const fs::path folder = make_data_folder();
    {
      auto store = open_history_full_store(folder / "history.json");
      if (store) {
        store->journal_from_bytes = 0;
        for (int number = 1; number <= 3; ++number) {
          (void)append_item(*store, test::test_id(700'000 + number), test::kTime,
                            test::text_data("elsewhere " + std::to_string(number)), nullptr, test::kCapture, 100);
        }
        (void)toggle_pin(*store, test::test_id(700'001));
        (void)delete_item(*store, test::test_id(700'002));
        (void)append_item(*store, test::test_id(700'004), test::kTime, test::text_data("elsewhere 4"), nullptr,
                          test::kCapture, 100);
      }
    }
    FolderFiles read = read_folder_files(folder);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return read;
  }();
  return files;
}

// What the user is told of a change: nothing when it was saved.
template <typename Result>
std::string told_of(const std::expected<Result, HistoryFullStoreError>& result) {
  if (result) return {};
  // A copy the pinned items leave no room for is refused, as it should be.
  const bool refusal = result.error().kind == HistoryFullStoreErrorKind::ItemNotKept;
  return (refusal ? "refused: " : "") + describe(result.error());
}

// A change the user makes through the running store: what it does, and what the model learns when it is told
// saved (with the rows before and after it) or when it never is.
struct UserChange {
  std::string name;
  // Empty when the change was told saved; else why not, with "refused" first when the store may refuse it.
  std::function<std::string(HistoryFullStore&)> run;
  std::function<void(HistoryModel&, const std::vector<ObservedRow>& before, const std::vector<ObservedRow>& after)> told;
  std::function<void(HistoryModel&)> untold;
  bool trims = false;  // a copy or an undo: the limit holds after it
};

class HistorySequence {
 public:
  explicit HistorySequence(uint64_t seed)
      : seed_(seed), random_(seed), folder_(make_data_folder()), journal_from_(pick(2) == 0 ? 0 : kHistoryJournalFromBytes) {
    const uint64_t limits[] = {3, 5, 8, 100};
    limit_ = limits[pick(std::size(limits))];
    log("a new data folder, item limit " + std::to_string(limit_) +
        (journal_from_ == 0 ? ", every change through the journal" : ""));
  }
  ~HistorySequence() {
    store_.reset();
    if (!faults_.empty() && keep_failed_folders()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  HistorySequence(const HistorySequence&) = delete;
  HistorySequence& operator=(const HistorySequence&) = delete;

  // Runs `steps` steps and a last start; false at the first fault.
  bool run(uint64_t steps) {
    start();
    for (uint64_t step = 0; step < steps && faults_.empty(); ++step) {
      if (store_) {
        running_step();
      } else {
        stopped_step();
      }
      if (write_back_after_kill_ && !kill_next_ && faults_.empty()) {
        write_back_after_kill_ = false;
        write_back_in_place();
      }
      keep_snapshot();
    }
    if (faults_.empty()) {
      store_.reset();
      start();
    }
    return faults_.empty();
  }

  uint64_t steps_taken() const { return steps_.size(); }

  // What went wrong first, as a class for the run's counts. A fault of rows whose latest state only a side file
  // another program replaced or removed held is one the store cannot know of.
  std::string fault_class() const {
    if (faults_.empty()) return {};
    const std::string& fault = faults_.front();
    const size_t rows = fault.find(" rows ");
    const size_t colon = fault.find(':');
    if (rows == std::string::npos || colon == std::string::npos || rows > colon || !std::isdigit(fault[0])) {
      for (const char* kind :
           {"a second start shows other rows", "failed", "threw", "does not read", "over the limit", "was deleted",
            "does not load"}) {
        if (fault.find(kind) != std::string::npos) return kind;
      }
      return fault;
    }
    std::istringstream ids(fault.substr(colon + 1));
    bool unknowable = true;
    for (std::string id; ids >> id;) unknowable = unknowable && id != "..." && only_in_side_file_.contains(id);
    if (unknowable) return kUnknowable;
    return "rows " + fault.substr(rows + 6, colon - rows - 6);
  }

  std::string report() const {
    std::string text = "seed " + std::to_string(seed_) + " (RARARODAR_MODEL_SEED=" + std::to_string(seed_) + ")\n";
    for (size_t index = 0; index < steps_.size(); ++index) text += "  " + std::to_string(index + 1) + ". " + steps_[index] + "\n";
    for (const auto& fault : faults_) text += "  FAULT: " + fault + "\n";
    if (keep_failed_folders()) text += "  the data folder is kept: " + folder_.string() + "\n";
    return text;
  }

 private:
  size_t pick(size_t count) { return count == 0 ? 0 : std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
  void log(std::string step) { steps_.push_back(std::move(step)); }
  fs::path history_path() const { return folder_ / "history.json"; }

  void running_step() {
    const size_t roll = pick(100);
    if (roll < 8) {
      kill_next_ = true;
      return;
    }
    if (roll < 38) return roll < 32 ? copy() : copy_an_image();
    if (roll < 50) return toggle_a_pin();
    if (roll < 56) return delete_a_row();
    if (roll < 59) return clear();
    if (roll < 64) return undo();
    if (roll < 67) return lower_limit();
    if (roll < 75) return write_back();
    if (roll < 79) return outside_edit();
    if (roll < 82) return peer_keeps_fewer();
    if (roll < 85) return side_file_put_back();
    if (roll < 88) return kill_then_write_back_in_place();
    log("the program ends");
    store_.reset();
  }

  void stopped_step() {
    const size_t roll = pick(100);
    if (roll < 15) {
      kill_next_ = true;
      return;
    }
    if (roll < 30) return write_back();
    if (roll < 38) return outside_edit();
    if (roll < 43) return restore_many();
    if (roll < 48) return peer_keeps_fewer();
    if (roll < 53) return side_file_put_back();
    if (roll < 58) return move_data_folder();
    start();
  }

  // --- what the user does -------------------------------------------------------------------------------------

  void copy(bool with_image = false) {
    const int number = ++copies_;
    const std::string id = test::test_id(number);
    copy_numbers_[id] = number;
    const std::string text = "copy " + std::to_string(number) + std::string(pick(200), '.');
    // An image's copy keeps its asset and ledger beside the documents, which every start and change reconciles.
    const ClipboardData data =
        with_image ? *assemble_clipboard_data(text, std::nullopt, test::solid_image(2, 2, static_cast<uint8_t>(number)), {}, {})
                   : test::text_data(text);
    const uint64_t limit = limit_;
    // The rows a copy at the limit trims, which one that is never told saved may have trimmed and named removed.
    // The pinned rows count towards the limit too.
    std::vector<std::string> trimmable;
    const auto pinned = static_cast<size_t>(std::ranges::count_if(store_->items, &HistoryItem::is_pinned));
    const size_t unpinned_kept = effective_history_limit(limit) - std::min<size_t>(pinned, effective_history_limit(limit));
    size_t kept_unpinned = 0;
    for (const auto& item : store_->items) {
      if (item.is_pinned()) continue;
      if (++kept_unpinned >= unpinned_kept) trimmable.emplace_back(item.id().value_or(""));
    }
    change({std::string(with_image ? "copy with an image " : "copy ") + HistoryModel::short_id(id),
            [=](HistoryFullStore& store) {
              return told_of(append_item(store, id, test::kTime, data, nullptr, test::kCapture, limit));
            },
            [=](HistoryModel& model, const auto&, const auto&) { model.copied(id, text); },
            [=](HistoryModel& model) {
              model.copied(id, text);
              model.unsure(id);
              for (const auto& trimmed : trimmable) model.unsure_removal(trimmed);
            },
            true});
  }

  void copy_an_image() { copy(true); }

  void toggle_a_pin() {
    if (store_->items.empty()) return copy();
    const HistoryItem& item = store_->items[pick(store_->items.size())];
    const std::string id(item.id().value_or(""));
    const bool pinned = !item.is_pinned();
    change({std::string(pinned ? "pin " : "unpin ") + HistoryModel::short_id(id),
            [=](HistoryFullStore& store) { return told_of(toggle_pin(store, id)); },
            [=, this](HistoryModel& model, const auto&, const std::vector<ObservedRow>& after) {
              model.pinned(id, pinned);
              // Another program's file lacking the row took it out in the same write: the pin reached no file, and
              // a row brought back later has the state an older copy held.
              if (std::ranges::find(after, id, &ObservedRow::id) == after.end()) {
                only_in_side_file_.insert(HistoryModel::short_id(id));
              }
            },
            [=](HistoryModel& model) { model.unsure_pin(id); }});
  }

  void delete_a_row() {
    if (store_->items.empty()) return copy();
    const std::string id(store_->items[pick(store_->items.size())].id().value_or(""));
    change({"delete " + HistoryModel::short_id(id), [=](HistoryFullStore& store) { return told_of(delete_item(store, id)); },
            [=](HistoryModel& model, const auto&, const auto&) { model.removed(id); },
            [=](HistoryModel& model) { model.unsure_removal(id); }});
  }

  void clear() {
    std::vector<std::string> unpinned;
    for (const auto& item : store_->items) {
      if (!item.is_pinned()) unpinned.emplace_back(item.id().value_or(""));
    }
    change({"clear the unpinned rows", [](HistoryFullStore& store) { return told_of(clear_unpinned(store)); },
            [=](HistoryModel& model, const auto&, const auto&) {
              for (const auto& id : unpinned) model.removed(id);
            },
            [=](HistoryModel& model) {
              for (const auto& id : unpinned) model.unsure_removal(id);
            }});
  }

  void undo() {
    std::vector<ObservedRow> undoable;
    if (store_->undo_items) {
      for (const auto& item : *store_->undo_items) {
        undoable.push_back({std::string(item.id().value_or("")), item.is_pinned(), text_of(item.json())});
      }
    }
    // An undo copy of another data folder's gives its rows back to a user who asks for them.
    const bool foreign_undo = untrusted_[kUndoFile];
    // Removed in the other folder, whose list of removals may come too: nothing is owed of them.
    const auto arrived_from_other_folder = [](HistoryModel& model, const ObservedRow& row) {
      model.arrived(row.id, row.pinned, row.text);
      model.unsure_removal(row.id);
      model.unsure_pin(row.id);
    };
    // An undo that brings a row back writes the history, within the limit.
    const auto held_now = [&](const ObservedRow& row) {
      return std::ranges::any_of(store_->items, [&](const HistoryItem& item) { return item.id() == row.id; });
    };
    const bool brings_rows = !std::ranges::all_of(undoable, held_now);
    // A row shown again after the delete or clear took it (one never told saved, then another program's file brought
    // it back) and gone since by the limit: the undo brings it back as its copy holds it, as that delete took it.
    std::map<std::string, bool> pins_of_copy;
    for (const auto& row : undoable) {
      if (shown_after_removal_.contains(row.id)) pins_of_copy.emplace(row.id, row.pinned);
    }
    // The rows an undo at the limit trims, as a copy does: the rows it brings back count towards the limit, and
    // what goes besides them is the oldest unpinned rows held now. One never told saved may have named them removed.
    size_t pinned = 0;
    size_t unpinned = 0;
    for (const auto& item : store_->items) ++(item.is_pinned() ? pinned : unpinned);
    for (const auto& row : undoable) {
      if (!held_now(row)) ++(row.pinned ? pinned : unpinned);
    }
    const size_t kept = effective_history_limit(limit_);
    const size_t unpinned_kept = kept - std::min(pinned, kept);
    std::vector<std::string> trimmable;
    for (auto item = store_->items.rbegin(); item != store_->items.rend() && unpinned > unpinned_kept; ++item) {
      if (item->is_pinned()) continue;
      trimmable.emplace_back(item->id().value_or(""));
      --unpinned;
    }
    change({"undo", [](HistoryFullStore& store) { return told_of(undo_removal(store)); },
            [=](HistoryModel& model, const std::vector<ObservedRow>& before, const std::vector<ObservedRow>& after) {
              std::set<std::string> held;
              for (const auto& row : before) held.insert(row.id);
              for (const auto& row : after) {
                if (held.contains(row.id)) continue;
                if (model.rows().contains(row.id)) {
                  // Back with its versions: no more a removal that history.json.removed may name.
                  auto& back = model.rows()[row.id];
                  back.expected = RowExpectation::Present;
                  back.removal_asked = false;
                  back.undone = true;
                  if (const auto pin = pins_of_copy.find(row.id); pin != pins_of_copy.end()) back.pinned = pin->second;
                } else if (foreign_undo) {
                  arrived_from_other_folder(model, row);
                }
              }
            },
            [=](HistoryModel& model) {
              for (const auto& row : undoable) {
                if (model.rows().contains(row.id)) {
                  if (model.rows()[row.id].expected == RowExpectation::Absent) model.unsure(row.id);
                } else if (foreign_undo) {
                  // The undo cut short may have written the other folder's rows into history.json already.
                  arrived_from_other_folder(model, row);
                }
              }
              for (const auto& trimmed : trimmable) model.unsure_removal(trimmed);
            },
            brings_rows});
  }

  void lower_limit() {
    limit_ = std::max<uint64_t>(2, limit_ - 1 - pick(std::max<uint64_t>(1, limit_ / 2)));
    store_->max_items = limit_;
    log("the item limit lowered to " + std::to_string(limit_));
  }

  // Runs a change in the store, or in a child killed at one of its file calls; the model learns what it was told.
  void change(const UserChange& user_change) {
    const std::vector<ObservedRow> before = observe(*store_);
    store_->journal_from_bytes = journal_from_;
    if (kill_next_) {
      kill_next_ = false;
      const size_t kill_at = 1 + pick(24);
      const FolderFiles files_before = read_folder_files(folder_);
      const auto ended = test::run_killed_at_file_call(kill_at, [&]() -> std::string {
        if (const std::string refused = user_change.run(*store_); !refused.empty()) return refused;
        return rows_text(observe(*store_), merged_a_change(*store_));
      });
      const FolderFiles files_after = read_folder_files(folder_);
      trust_rewritten(files_before, files_after);
      learn_versions_of({files_before[kHistoryFile], files_after[kHistoryFile]});
      note_unseen_write(files_before, files_after);
      store_.reset();
      const auto told = ended.told ? rows_of_text(*ended.told) : std::nullopt;
      log(user_change.name + (ended.killed ? ", killed at file call " + std::to_string(kill_at)
                                           : told ? ", saved before file call " + std::to_string(kill_at) + "; the program ends"
                                                  : ", not saved (" + ended.told.value_or("") + "); the program ends"));
      if (!told) {
        const std::string refused = ended.told.value_or("it ended the process");
        if (!ended.killed && !refused.starts_with("refused: ")) faults_.push_back(user_change.name + " failed: " + refused);
        untold_write(user_change);
        return;
      }
      user_change.told(model_, before, told->first);
      check(told->first, user_change.trims, read_history(files_before, files_after), files_before);
      return;
    }
    const FolderFiles files_before = read_folder_files(folder_);
    const std::set<std::string> images_before = image_assets();
    store_->events.clear();
    if (const std::string refused = user_change.run(*store_); !refused.empty()) {
      log(user_change.name + ", not saved (" + refused + ")");
      untold_write(user_change);
      if (!refused.starts_with("refused: ")) faults_.push_back(user_change.name + " failed: " + refused);
      return;
    }
    log(user_change.name);
    user_change.told(model_, before, observe(*store_));
    const FolderFiles files_after = read_folder_files(folder_);
    trust_rewritten(files_before, files_after);
    check_files(files_before, files_after);
    check_images(*store_, images_before);
    check(observe(*store_), user_change.trims, read_history(files_before, files_after), files_before);
  }

  // A change never told saved may have written a merge of another program's file and trimmed it at the limit: a row
  // that file lacked may then be named removed.
  void untold_write(const UserChange& user_change) {
    user_change.untold(model_);
    for (auto& [id, row] : model_.rows()) row.removal_asked = row.removal_asked || row.left_with_peer;
  }

  // --- what other programs do ---------------------------------------------------------------------------------

  // An earlier history.json written back, each side file kept, removed, cut short, older, of another data
  // folder or of another JSON type.
  void write_back() {
    if (snapshots_.empty()) return;
    const FolderFiles& snapshot = snapshots_[pick(snapshots_.size())];
    std::string what = "history.json of " + std::to_string(snapshot_numbers_.at(&snapshot - snapshots_.data())) + " written back";
    FolderFiles files = read_folder_files(folder_);
    const std::optional<std::string> undo_before = files[kUndoFile];
    files[kHistoryFile] = snapshot[kHistoryFile];
    const auto changed = change_side_files(files, what);
    for (size_t index = 0; index < kFileNames.size(); ++index) put_file(folder_ / kFileNames[index], files[index]);
    expect_rows_only_in_history_gone(snapshot[kHistoryFile]);
    log(what + (store_ ? " while the program runs" : ""));
    note_states_only_in(changed, snapshot[kHistoryFile], undo_before);
    expect_of_written_back(rows_of_document(snapshot[kHistoryFile]), document_key(snapshot[kHistoryFile]));
  }

  // A change killed at one of its file calls, then an earlier history.json copied over the file in place
  // (truncated and written into the same file, as cp or a shell's > does), the side files as the kill left them.
  void kill_then_write_back_in_place() {
    kill_next_ = true;
    write_back_after_kill_ = true;
  }

  void write_back_in_place() {
    if (snapshots_.empty()) return;
    const FolderFiles& snapshot = snapshots_[pick(snapshots_.size())];
    if (!snapshot[kHistoryFile]) return;
    test::write_file(history_path(), *snapshot[kHistoryFile]);
    expect_rows_only_in_history_gone(snapshot[kHistoryFile]);
    log("history.json of " + std::to_string(snapshot_numbers_.at(&snapshot - snapshots_.data())) +
        " copied over it in place");
    expect_of_written_back(rows_of_document(snapshot[kHistoryFile]), document_key(snapshot[kHistoryFile]));
  }

  // The data folder moved to another path while the program is stopped, or copied there by a tool that keeps no
  // links and the old one removed (a restore).
  void move_data_folder() {
    const bool copied = pick(2) == 0;
    const fs::path moved = make_data_folder();
    fs::remove(moved);
    if (copied) {
      fs::copy(folder_, moved, fs::copy_options::recursive);
      fs::remove_all(folder_);
    } else {
      fs::rename(folder_, moved);
    }
    folder_ = moved;
    // A folder renamed is the same directory, which its record and journal name: only a copy is elsewhere.
    record_elsewhere_ = record_elsewhere_ || copied;
    log(std::string("the data folder ") + (copied ? "copied" : "moved") + " to another path");
  }

  // history.json written over by another program: a row that it lacks and that no other file the store reads
  // holds (not even in the file's place the store had linked) was in history.json alone, and went with it.
  void expect_rows_only_in_history_gone(const std::optional<std::string>& written) {
    std::string elsewhere;
    for (const char* name : {"history.json.bak", "history.json.undo", "history.json.written", "history.json.journal",
                             "history.json.bak.prepared", "history.json.written.prepared"}) {
      if (std::error_code error; fs::exists(folder_ / name, error)) elsewhere += test::read_file(folder_ / name);
    }
    std::set<std::string> in_file;
    for (const auto& row : rows_of_document(written)) in_file.insert(row.id);
    for (auto& [id, row] : model_.rows()) {
      if (row.expected != RowExpectation::Present || in_file.contains(id)) continue;
      if (std::ranges::none_of(row.texts, [&](const std::string& text) { return elsewhere.contains(text); })) {
        model_.unsure(id);
        model_.unsure_pin(id);
      }
    }
  }

  // Another program's history.json that keeps only the newest rows of the file (a sync peer with a lower limit):
  // the rows it lacks may leave the history, but they are no removal of the user's.
  void peer_keeps_fewer() {
    const std::optional<std::string> bytes = read_folder_files(folder_)[kHistoryFile];
    const auto rows = rows_of_document(bytes);
    const json document = json::parse(bytes.value_or(""), nullptr, false);
    if (!document.is_array() || document.size() < 2) return;
    const size_t kept = 1 + pick(document.size() - 1);
    json fewer = json::array();
    for (size_t index = 0; index < kept; ++index) fewer.push_back(document[index]);
    test::write_file(history_path(), write_json_pretty(fewer));
    std::set<std::string> in_file;
    for (size_t index = 0; index < kept && index < rows.size(); ++index) in_file.insert(rows[index].id);
    for (auto& [id, row] : model_.rows()) {
      if (in_file.contains(id)) continue;
      row.left_with_peer = row.left_with_peer || row.expected == RowExpectation::Present;
      // An edit not yet seen goes with its row, and a row the store never opened goes with the file.
      row.edited_text.reset();
      if (row.versions.empty() && row.expected == RowExpectation::Present) model_.unsure(id);
    }
    // Each row it lacks is older than those it holds.
    for (size_t index = kept; index < rows.size(); ++index) {
      if (!model_.rows().contains(rows[index].id)) continue;
      model_.unsure(rows[index].id);
      model_.unsure_pin(rows[index].id);
    }
    expect_removals_elsewhere(rows_of_document(test::read_file(history_path())));
    log("another program's history.json keeping its " + std::to_string(kept) + " newest rows of " +
        std::to_string(document.size()) + (store_ ? " while the program runs" : ""));
  }

  // One side file put back as it was after an earlier step.
  void side_file_put_back() {
    if (step_files_.empty()) return;
    const size_t index = 1 + pick(kFileNames.size() - 1);
    const size_t older = pick(step_files_.size());
    FolderFiles files = read_folder_files(folder_);
    if (files[index] == step_files_[older].second[index]) return;
    const std::optional<std::string> undo_before = files[kUndoFile];
    files[index] = step_files_[older].second[index];
    put_file(folder_ / kFileNames[index], files[index]);
    untrusted_[index] = true;
    std::array<bool, kFileNames.size()> changed{};
    changed[index] = true;
    note_states_only_in(changed, files[kHistoryFile], undo_before);
    const std::string name(kFileNames[index].substr(std::string_view("history.json").size()));
    log(name + " of " + std::to_string(step_files_[older].first) + " put back" +
        (store_ ? " while the program runs" : ""));
  }

  // Whether the .bak, whoever wrote it, holds row `id` ahead of the rows it shares with history.json in a state other
  // than `latest`, while its rows are not the undo copy's: the store takes that state, not the undo copy's. Nothing
  // in the folder tells an older .bak put back from one the store wrote after the delete or clear (an unpin since).
  static bool backup_holds_otherwise(const std::string& id, const ObservedRow& latest,
                                     const std::set<std::string>& in_document, const FolderFiles& files) {
    const auto backup = rows_of_document(files[kBackupFile]);
    const auto ids_of = [](const std::vector<ObservedRow>& rows) {
      std::set<std::string> ids;
      for (const auto& row : rows) ids.insert(row.id);
      return ids;
    };
    if (!files[kUndoFile] || ids_of(backup) == ids_of(rows_of_document(files[kUndoFile]))) return false;
    for (const auto& row : backup) {
      if (in_document.contains(row.id)) return false;
      if (row.id == id) return !(row == latest);
    }
    return false;
  }

  // Whether every row of `document` above the newest one the undo copy of `files` shares with it is one
  // history.json.removed names. The store takes nothing from an undo copy lacking another, which cannot be told from
  // another folder's undo copy: so too when that row left the history with another program's file before the delete
  // or clear, which names it removed nowhere.
  bool undo_holds_rows_above_shared(const json& document, const FolderFiles& files) const {
    RemovedItemIds removed;
    if (!read_history_removals(folder_ / "history.json.removed", folder_, removed)) return false;
    const auto undo = rows_of_document(files[kUndoFile]);
    for (const auto& item : document) {
      const std::string item_id = item.value("Id", std::string());
      if (std::ranges::find(undo, item_id, &ObservedRow::id) != undo.end()) return true;
      if (!removed.contains(item_id)) return false;
    }
    return true;
  }

  // Whether the latest state of row `id` (as the store last showed it), which the history.json of `files` lacks, is
  // still held by a copy the store wrote and no other program changed since, one it reads at a start: the .bak, or
  // the undo copy while it is the store's. The store takes such a copy's rows that are newer than every row of
  // history.json and not removed, which the model tells from the user's own steps: the row is a copy made after each
  // row the history.json holds, one of the user's copies too, and was never removed, undone or dropped by another
  // program's file. The copies share one Timestamp, so the copy must also hold the row ahead of every row it shares
  // with history.json. Anything in doubt (another program's rows, a journal put back that names the row or held its
  // latest change, a .bak holding the row otherwise beside an undo copy of other rows, an undo copy lacking a row
  // of history.json not removed above the rows they share) keeps the row unknowable.
  bool held_by_own_copy(const std::string& id, const FolderFiles& files) const {
    const auto latest = std::ranges::find(last_seen_, id, &ObservedRow::id);
    const auto number = copy_numbers_.find(id);
    const auto modelled = model_.rows().find(id);
    if (latest == last_seen_.end() || number == copy_numbers_.end() || modelled == model_.rows().end()) return false;
    const test::ModelRow& row = modelled->second;
    if (row.removal_asked || row.undone || row.left_with_peer) return false;
    if (untrusted_[kJournalFile] && (journaled_since_write_.contains(HistoryModel::short_id(id)) ||
                                     files[kJournalFile].value_or("").find(id) != std::string::npos)) {
      return false;
    }
    const json document = json::parse(files[kHistoryFile].value_or(""), nullptr, false);
    if (!document.is_array()) return false;
    std::set<std::string> in_document;
    for (const auto& item : document) {
      const auto other = item.is_object() ? copy_numbers_.find(item.value("Id", std::string())) : copy_numbers_.end();
      if (other == copy_numbers_.end() || other->second >= number->second) return false;
      in_document.insert(other->first);
    }
    for (const size_t index : {kBackupFile, kUndoFile}) {
      if (!files[index] || untrusted_[index]) continue;
      if (index == kUndoFile && backup_holds_otherwise(id, *latest, in_document, files)) return false;
      if (index == kUndoFile && !undo_holds_rows_above_shared(document, files)) return false;
      const json copy = json::parse(*files[index], nullptr, false);
      if (!copy.is_array()) continue;
      for (const auto& item : copy) {
        if (!item.is_object()) continue;
        const std::string item_id = item.value("Id", std::string());
        if (in_document.contains(item_id)) break;
        if (item_id != id) continue;
        if (item.value("Timestamp", std::string()) == test::kTime && item.value("IsPinned", false) == latest->pinned &&
            text_of(item) == latest->text && std::ranges::any_of(copy, [&](const json& other) {
              return other.is_object() && in_document.contains(other.value("Id", std::string()));
            })) {
          return true;
        }
        break;
      }
    }
    return false;
  }

  // The rows whose latest state, as the store last showed them, `document` lacks while a side file that held it was
  // replaced or removed (`changed`): that file was its only place, which the store cannot know of. Not so for a row
  // a copy of the store's own still holds as the store's rules take it (held_by_own_copy). The undo copy replaced
  // (`undo_before` as it was) was the only place of its rows' states before the delete or clear it undoes.
  void note_states_only_in(const std::array<bool, kFileNames.size()>& changed,
                           const std::optional<std::string>& document, const std::optional<std::string>& undo_before) {
    if (!changed[kBackupFile] && !changed[kRecordFile] && !changed[kJournalFile] && !changed[kUndoFile]) return;
    if (changed[kJournalFile]) only_in_side_file_.insert(journaled_since_write_.begin(), journaled_since_write_.end());
    const FolderFiles files = read_folder_files(folder_);
    // A journal put back beside a history.json that is none of the store's documents: nothing tells whether its
    // changes came after that file (one written back older over the journal's document) or before it, so a row it
    // names may show the journal's state.
    const bool document_of_store = std::ranges::find(known_documents_, document_key(document)) != known_documents_.end();
    if (changed[kJournalFile] && !document_of_store) {
      const std::string journal = files[kJournalFile].value_or("");
      for (const auto& row : last_seen_) {
        if (journal.find(row.id) != std::string::npos) only_in_side_file_.insert(HistoryModel::short_id(row.id));
      }
    }
    std::map<std::string, ObservedRow> in_file;
    for (const auto& row : rows_of_document(document)) in_file.emplace(row.id, row);
    for (const auto& row : last_seen_) {
      const auto found = in_file.find(row.id);
      if (found != in_file.end() && found->second == row) continue;
      if (found == in_file.end() && held_by_own_copy(row.id, files)) continue;
      only_in_side_file_.insert(HistoryModel::short_id(row.id));
    }
    if (!changed[kUndoFile]) return;
    // While the program runs its undo copy is the one it holds; while it is stopped, the file it left, whose rows
    // the file in its place holds otherwise or not at all.
    if (!store_) {
      const auto undo_now = rows_of_document(files[kUndoFile]);
      for (const auto& row : rows_of_document(undo_before)) {
        if (std::ranges::find(undo_now, row) != undo_now.end()) continue;
        only_in_side_file_.insert(HistoryModel::short_id(row.id));
      }
      return;
    }
    if (!store_->undo_items) return;
    for (const auto& item : *store_->undo_items)
      only_in_side_file_.insert(HistoryModel::short_id(std::string(item.id().value_or(""))));
  }

  // Each side file kept, removed, cut short, older, of another data folder or of another JSON type; says which in
  // `what`, and gives the ones changed.
  std::array<bool, kFileNames.size()> change_side_files(FolderFiles& files, std::string& what) {
    std::array<bool, kFileNames.size()> changed{};
    for (size_t index = 1; index < kFileNames.size(); ++index) {
      const size_t fate = pick(10);
      if (fate < 4) continue;
      untrusted_[index] = true;
      changed[index] = true;
      std::optional<std::string>& file = files[index];
      const std::string name(kFileNames[index].substr(std::string_view("history.json").size()));
      if (fate < 5) {
        file.reset();
        what += ", " + name + " removed";
      } else if (fate < 6) {
        if (file) file->resize(pick(file->size()));
        what += ", " + name + " cut short";
      } else if (fate < 8) {
        const size_t older = pick(snapshots_.size());
        file = snapshots_[older][index];
        what += ", " + name + " of " + std::to_string(snapshot_numbers_[older]);
      } else if (fate < 9) {
        file = foreign_files()[index];
        what += ", " + name + " of another data folder";
      } else {
        file = retyped(file);
        what += ", " + name + " retyped";
      }
    }
    return changed;
  }

  // What the user may see of a document written back. One the store wrote is an older copy of its rows; of one
  // it does not know as its own (it lost its record since), every row may pass for an edit made elsewhere, which
  // wins.
  void expect_of_written_back(const std::vector<ObservedRow>& in_file, size_t key) {
    model_.edits_overwritten();
    bool own_document = std::ranges::find(known_documents_, key) != known_documents_.end();
    for (const auto& row : in_file) {
      const auto known = model_.rows().find(row.id);
      if (known != model_.rows().end() && !known->second.versions.contains({row.text, row.pinned})) own_document = false;
    }
    // Rows of a file put in place that the store never opened are gone with it.
    std::set<std::string> in_snapshot;
    for (const auto& row : in_file) in_snapshot.insert(row.id);
    for (const auto& [id, row] : model_.rows()) {
      if (row.versions.empty() && !in_snapshot.contains(id) && row.expected == RowExpectation::Present) model_.unsure(id);
    }
    if (!own_document) expect_removals_elsewhere(in_file);
    for (const auto& row : in_file) {
      const auto known = model_.rows().find(row.id);
      // A row back after a removal, or after another program's file dropped it, has no later state of the store's to
      // give way to; nor, for the store, has one held here in a version from before that file dropped it.
      if (known != model_.rows().end() &&
          (known->second.removal_asked || known->second.left_with_peer || version_forgotten(row))) {
        model_.unsure_pin(row.id);
      }
      if (known == model_.rows().end() || known->second.versions.contains({row.text, row.pinned})) {
        if (!own_document && known != model_.rows().end()) {
          known->second.texts.insert(row.text);
          model_.unsure_pin(row.id);
        }
        continue;
      }
      // A row the store never held as the file holds it is an edit made elsewhere (one of outside_edit's, put
      // back): its text wins, and its pin may.
      model_.edited(row.id, row.text);
      model_.unsure_pin(row.id);
    }
  }

  // A file of another program's tells a removal there of each row it lacks that is older than one it holds (the
  // store's rows run newest first): those rows may go.
  void expect_removals_elsewhere(const std::vector<ObservedRow>& in_file) {
    std::set<std::string> held;
    for (const auto& row : in_file) held.insert(row.id);
    for (const auto* store_rows : {&last_seen_, &unseen_written_}) {
      bool older = false;
      for (const auto& row : *store_rows) {
        if (held.contains(row.id)) {
          older = true;
        } else if (older && model_.rows().contains(row.id) &&
                   model_.rows()[row.id].expected == RowExpectation::Present) {
          model_.unsure(row.id);
          model_.unsure_pin(row.id);
        }
      }
    }
  }

  // A process killed after its write of history.json left the store's rows in that order, which no check has seen:
  // a later file of another program's is judged against them too (a start that merged a restore, say).
  void note_unseen_write(const FolderFiles& before, const FolderFiles& after) {
    if (after[kHistoryFile] && after[kHistoryFile] != before[kHistoryFile]) {
      unseen_written_ = rows_of_document(after[kHistoryFile]);
    }
  }

  static size_t document_key(const std::optional<std::string>& bytes) { return std::hash<std::string>{}(bytes.value_or("")); }

  std::optional<std::string> retyped(const std::optional<std::string>& file) {
    const std::string values[] = {"\"text\"", "[1, 2]", "{}", "true", "null", "12", "-1", "1.5"};
    json value = json::parse(file.value_or(""), nullptr, false);
    if (value.is_object() && !value.empty()) {
      auto key = value.begin();
      std::advance(key, static_cast<std::ptrdiff_t>(pick(value.size())));
      key.value() = json::parse(values[pick(std::size(values))]);
      return value.dump();
    }
    return values[pick(std::size(values))];
  }

  // One row of history.json given another text by hand, one whose pin in the file is the user's.
  void outside_edit() {
    json document = json::parse(test::read_file(history_path()), nullptr, false);
    if (!document.is_array() || document.empty()) return;
    std::vector<size_t> editable;
    for (size_t index = 0; index < document.size(); ++index) {
      const json& item = document[index];
      if (!item.is_object() || !item.contains("Id") || !item["Id"].is_string()) continue;
      const auto row = model_.rows().find(item["Id"].get<std::string>());
      if (row != model_.rows().end() && row->second.expected == RowExpectation::Present && row->second.pinned &&
          *row->second.pinned == item.value("IsPinned", false)) {
        editable.push_back(index);
      }
    }
    if (editable.empty()) return;
    json& item = document[editable[pick(editable.size())]];
    const std::string id = item["Id"];
    const std::string text = "edited by hand " + std::to_string(++edits_);
    item["OriginalClipboardData"]["TextData"] = text;
    test::write_file(history_path(), write_json_pretty(document));
    model_.edited(id, text);
    expect_removals_elsewhere(rows_of_document(test::read_file(history_path())));
    log("row " + HistoryModel::short_id(id) + " edited by hand" + (store_ ? " while the program runs" : ""));
  }

  // A history.json of 500 rows from elsewhere put in place while stopped, with settings that allow 3,000.
  void restore_many() {
    const int restore = ++restores_;
    std::vector<json> items;
    // The rows it lacks may live on in the side files, with any pin they had there.
    for (auto& [id, row] : model_.rows()) {
      if (row.expected != RowExpectation::Present) continue;
      model_.unsure(id);
      model_.unsure_pin(id);
    }
    for (int index = 0; index < 500; ++index) {
      const std::string id = test::test_id(800'000 + restore * 1'000 + index);
      const std::string text = "restored " + std::to_string(restore) + "-" + std::to_string(index) + std::string(400, '~');
      const bool pinned = index % 50 == 7;
      items.push_back(test::stored_item(id, text, pinned));
      model_.arrived(id, pinned, text);
    }
    test::write_file(history_path(), write_json_pretty(json(items)));
    limit_ = 3000;
    model_.edits_overwritten();
    log("a history of 500 rows restored, item limit 3000");
  }

  // --- starts -------------------------------------------------------------------------------------------------

  std::optional<HistoryFullStore> open_checked(const char* which) {
    try {
      auto opened = open_at_limit(history_path(), limit_);
      if (!opened) {
        faults_.push_back(std::string(which) + " failed: " + describe(opened.error()));
        return std::nullopt;
      }
      opened->journal_from_bytes = journal_from_;
      return std::move(*opened);
    } catch (const std::exception& error) {
      faults_.push_back(std::string(which) + " threw: " + error.what());
    }
    return std::nullopt;
  }

  void start() {
    store_.reset();
    distrust_records_of_another_path();
    expect_less_of_untrusted_files();
    forget_documents_without_record();
    if (kill_next_) {
      kill_next_ = false;
      const size_t kill_at = 1 + pick(24);
      const FolderFiles files_before = read_folder_files(folder_);
      const auto ended = test::run_killed_at_file_call(kill_at, [&]() -> std::string {
        auto opened = open_checked("the opening");
        return opened ? rows_text(observe(*opened), merged_a_change(*opened)) : faults_.back();
      });
      const FolderFiles files_after = read_folder_files(folder_);
      trust_rewritten(files_before, files_after);
      learn_versions_of({files_before[kHistoryFile], files_after[kHistoryFile]});
      note_unseen_write(files_before, files_after);
      const auto told = ended.told ? rows_of_text(*ended.told) : std::nullopt;
      log(std::string("a start") + (ended.killed ? ", killed at file call " + std::to_string(kill_at)
                                                 : told ? ", ended before file call " + std::to_string(kill_at)
                                                        : ", which failed"));
      if (!ended.killed && !told) faults_.push_back(ended.told.value_or("the opening ended the process"));
      if (!told && files_after[kHistoryFile] != files_before[kHistoryFile]) expect_trims_of(files_after[kHistoryFile]);
      if (told && check(told->first, told->second, true, files_before)) forget_only_places_of(told->first);
      return;
    }
    const FolderFiles files_before = read_folder_files(folder_);
    const std::set<std::string> images_before = image_assets();
    log("a start");
    auto first = open_checked("the opening");
    if (!first) return;
    const auto opened_rows = observe(*first);
    const FolderFiles files_after = read_folder_files(folder_);
    trust_rewritten(files_before, files_after);
    check_files(files_before, files_after);
    check_images(*first, images_before);
    if (!check(opened_rows, merged_a_change(*first), true, files_before)) return;
    first.reset();
    auto second = open_checked("a second opening");
    if (!second) return;
    if (const auto again = observe(*second); again != opened_rows) {
      faults_.push_back("a second start shows other rows than the first: " + differences(opened_rows, again));
      return;
    }
    // Each row shown came from the files as they are: a fault of it from here on is not of an earlier change.
    forget_only_places_of(opened_rows);
    store_ = std::move(second);
    store_->events.clear();
  }

  // A start killed once it wrote history.json showed nothing: at the limit that document may be a trim, which took
  // the unpinned rows it lacks and named them removed.
  void expect_trims_of(const std::optional<std::string>& document) {
    const auto rows = rows_of_document(document);
    if (rows.size() < effective_history_limit(limit_)) return;
    std::set<std::string> held;
    for (const auto& row : rows) held.insert(row.id);
    for (const auto& [id, row] : model_.rows()) {
      if (held.contains(id) || row.expected == RowExpectation::Absent || row.pinned.value_or(false)) continue;
      model_.unsure_removal(id);
    }
  }

  // What side files another program damaged, replaced or removed may have been the only place of: the rows
  // history.json lacks, the pins it holds otherwise, and the user's removals.
  void expect_less_of_untrusted_files() {
    const FolderFiles files = read_folder_files(folder_);
    const auto in_file = rows_of_document(files[kHistoryFile]);
    std::map<std::string, bool> pinned_in_file;
    std::map<std::string, std::string> text_in_file;
    for (const auto& row : in_file) {
      pinned_in_file.emplace(row.id, row.pinned);
      text_in_file.emplace(row.id, row.text);
    }
    const bool rows_untrusted = untrusted_[kBackupFile] || untrusted_[kRecordFile] || untrusted_[kJournalFile];
    for (auto& [id, row] : model_.rows()) {
      // Without the store's own list of removals, older side files may bring back what the user removed, and an
      // older list may take what it named once.
      // A row brought back stays over an older list while the record says it was undone.
      if (untrusted_[kRemovalsFile] && (row.removal_asked || (row.undone && untrusted_[kRecordFile]))) {
        model_.unsure(id);
        model_.unsure_pin(id);
      }
      // With the record replaced, nothing tells of the undo, also when the list of removals is the store's own: the
      // store's next record lacks it, and an older list of removals naming the row, put back later, cannot be told
      // from a removal made since.
      if (row.undone && untrusted_[kRecordFile]) row.removal_asked = true;
      const auto found = pinned_in_file.find(id);
      if (found == pinned_in_file.end()) {
        // Back from a side file of any age, it may hold any pin it had; unless a copy of the store's own that no
        // other program changed holds it as it was last shown, newer than the file in place.
        if (rows_untrusted && row.expected == RowExpectation::Present && !held_by_own_copy(id, files)) {
          model_.unsure(id);
          model_.unsure_pin(id);
        }
        continue;
      }
      if (rows_untrusted && row.pinned != found->second) model_.unsure_pin(id);
      // An older record knows the row with the other pin too, under this text or one edited since: the file's row,
      // as the user left it, then reads as an older copy of the record's later state, and nothing in the folder
      // tells which came last.
      const bool other_pin_held = std::ranges::any_of(
          row.versions, [&](const std::pair<std::string, bool>& version) { return version.second != found->second; });
      const bool record_names_row = files[kRecordFile].value_or("").find(id) != std::string::npos;
      if (untrusted_[kRecordFile] &&
          (row.versions.contains({text_in_file[id], !found->second}) || (record_names_row && other_pin_held))) {
        model_.unsure_pin(id);
      }
    }
  }

  // A side file the store wrote again is its own once more; a history.json it wrote is one of its documents.
  void trust_rewritten(const FolderFiles& before, const FolderFiles& after) {
    for (size_t index = 1; index < kFileNames.size(); ++index) {
      if (before[index] != after[index]) untrusted_[index] = false;
    }
    if (after[kHistoryFile] && after[kHistoryFile] != before[kHistoryFile]) {
      history_rewritten_ = true;
      known_documents_.push_back(document_key(after[kHistoryFile]));
      if (known_documents_.size() > 48) known_documents_.pop_front();
      written_rows_.clear();
      for (const auto& row : rows_of_document(after[kHistoryFile])) written_rows_.insert(row.id);
    }
    if (before[kRecordFile] != after[kRecordFile]) {
      record_elsewhere_ = false;
      // A record written alone names the rows of its write: those of another program's file the store took in as
      // it was, or those of a write killed before its history.json landed, whose prepared record a start put in
      // place beside another history.json.
      if (after[kHistoryFile] == before[kHistoryFile]) {
        const std::string record = after[kRecordFile].value_or("");
        written_rows_.clear();
        for (const auto& row : rows_of_document(after[kHistoryFile])) {
          if (record.find(row.id) != std::string::npos) written_rows_.insert(row.id);
        }
        for (const auto& [id, row] : model_.rows()) {
          if (record.find(id) != std::string::npos) written_rows_.insert(id);
        }
      }
    }
  }

  // A record and journal written in another directory (the folder copied) are the folder's own only for a
  // history.json that is one of the store's documents or holds a row of its last write; beside any other (another
  // program's, sharing no row with it) they cannot be told from another folder's, and what only they held may be
  // lacking.
  void distrust_records_of_another_path() {
    if (!record_elsewhere_) return;
    const auto document = read_folder_files(folder_)[kHistoryFile];
    if (std::ranges::find(known_documents_, document_key(document)) != known_documents_.end()) return;
    const auto rows = rows_of_document(document);
    if (std::ranges::any_of(rows, [&](const ObservedRow& row) { return written_rows_.contains(row.id); })) return;
    untrusted_[kRecordFile] = true;
    untrusted_[kJournalFile] = true;
  }

  // The store knows its earlier documents from its record: a start without it knows none.
  void forget_documents_without_record() {
    if (untrusted_[kRecordFile]) known_documents_.clear();
  }

  // --- checks -------------------------------------------------------------------------------------------------

  // The store's rows after an action against the model; `read` is the folder as the action found it.
  bool check(const std::vector<ObservedRow>& rows, bool limit_holds, bool file_read, const FolderFiles& read) {
    auto faults = model_.faults_of(rows, {effective_history_limit(limit_), limit_holds, file_read});
    // Below the limit no trim took a row: one another program's file lacked is then named removed by no one.
    const bool at_limit = rows.size() >= effective_history_limit(limit_);
    if (!untrusted_[kRemovalsFile] && !at_limit) {
      if (auto named = rows_named_removed_of_peers(); !named.empty()) faults.push_back(named);
    }
    if (!faults.empty()) {
      faults_.insert(faults_.end(), faults.begin(), faults.end());
      return false;
    }
    for (const auto& row : rows) {
      const auto modelled = model_.rows().find(row.id);
      if (modelled != model_.rows().end() && modelled->second.removal_asked) shown_after_removal_.insert(row.id);
    }
    model_.settle(rows, file_read, at_limit);
    for (const auto& row : rows) relearn_version(row);
    // A row the store shows as it wrote it whole is there: a fault of it from here on is not of an earlier change.
    // A row it lacks keeps its class, as nothing shown tells whether its removal was kept.
    if (file_read && history_rewritten_) forget_only_places_of(rows);
    // A row as the store read it is one of its versions too: that file put back again is no new edit.
    if (file_read) learn_versions_of({read[kHistoryFile]});
    if (file_read) forget_versions_of_rows_dropped(rows);
    note_changes_since_write(rows);
    last_seen_ = rows;
    unseen_written_.clear();
    return true;
  }

  // A row another program's file dropped is gone from the store's record with the versions it knew of it: should
  // the row come back from another file, a copy holding one of those versions reads to the store as an edit made
  // elsewhere, not as an older copy of its later state.
  void forget_versions_of_rows_dropped(const std::vector<ObservedRow>& rows) {
    for (const auto& [id, row] : model_.rows()) {
      if (!row.left_with_peer || std::ranges::find(rows, id, &ObservedRow::id) != rows.end()) continue;
      versions_forgotten_[id].insert(row.versions.begin(), row.versions.end());
    }
  }

  // A version the store shows or reads again is known to it once more.
  void relearn_version(const ObservedRow& row) {
    if (const auto found = versions_forgotten_.find(row.id); found != versions_forgotten_.end()) {
      found->second.erase({row.text, row.pinned});
    }
  }

  bool version_forgotten(const ObservedRow& row) const {
    const auto found = versions_forgotten_.find(row.id);
    return found != versions_forgotten_.end() && found->second.contains({row.text, row.pinned});
  }

  void forget_only_places_of(const std::vector<ObservedRow>& rows) {
    for (const auto& row : rows) only_in_side_file_.erase(HistoryModel::short_id(row.id));
  }

  // The rows the store changed since it last wrote history.json: their latest state is in the journal alone, even
  // when it is one that history.json happens to hold (a pin and an unpin since, say).
  void note_changes_since_write(const std::vector<ObservedRow>& rows) {
    // A change that wrote history.json holds its rows there.
    if (std::exchange(history_rewritten_, false)) {
      journaled_since_write_.clear();
      return;
    }
    std::map<std::string, ObservedRow> seen;
    for (const auto& row : last_seen_) seen.emplace(row.id, row);
    for (const auto& row : rows) {
      const auto found = seen.find(row.id);
      if (found == seen.end() || !(found->second == row)) journaled_since_write_.insert(HistoryModel::short_id(row.id));
      if (found != seen.end()) seen.erase(found);
    }
    for (const auto& [id, row] : seen) journaled_since_write_.insert(HistoryModel::short_id(id));
  }

  // The rows another program's file lacked that history.json.removed names, though the user removed none of them.
  std::string rows_named_removed_of_peers() const {
    RemovedItemIds removed;
    if (!read_history_removals(folder_ / "history.json.removed", folder_, removed)) return {};
    std::string ids;
    size_t count = 0;
    for (const auto& [id, row] : model_.rows()) {
      if (!row.left_with_peer || row.removal_asked || !removed.contains(id)) continue;
      ++count;
      ids += " " + HistoryModel::short_id(id);
    }
    if (count == 0) return {};
    return std::to_string(count) + " of " + std::to_string(last_seen_.size()) +
           " rows another program's file lacked, named removed:" + ids;
  }

  // The rows of these documents as versions the store knows (read, or written by a process killed after).
  void learn_versions_of(std::initializer_list<std::optional<std::string>> documents) {
    for (const auto& document : documents) {
      for (const auto& row : rows_of_document(document)) {
        if (!model_.rows().contains(row.id)) continue;
        model_.rows()[row.id].versions.emplace(row.text, row.pinned);
        relearn_version(row);
      }
    }
  }

  // The image assets in the data folder.
  std::set<std::string> image_assets() const {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entries(folder_ / "Images", error), end; !error && entries != end; entries.increment(error)) {
      names.insert(entries->path().filename().string());
    }
    return names;
  }

  // No image that a row the store holds names went in the action (`before`: the assets it found), and each one the
  // folder holds loads. A row names its image at the folder's path when it was copied, which a folder moved or
  // copied to another path since still holds under Images.
  void check_images(const HistoryFullStore& store, const std::set<std::string>& before) {
    const std::set<std::string> after = image_assets();
    for (const auto& item : store.items) {
      const auto* original = item.original();
      if (original == nullptr || original->image_file_path() == nullptr) continue;
      const fs::path image(*original->image_file_path());
      if (image.parent_path().filename() != "Images") continue;
      const std::string name = image.filename().string();
      const std::string row = HistoryModel::short_id(std::string(item.id().value_or("")));
      if (before.contains(name) && !after.contains(name)) {
        faults_.push_back("the image of row " + row + " was deleted");
      } else if (after.contains(name)) {
        const auto data = read_item_clipboard_data(store, *item.id(), "OriginalClipboardData");
        if (!data || !*data || !(*data)->image()) faults_.push_back("the image of row " + row + " does not load");
      }
    }
  }

  // Every file the store wrote reads.
  void check_files(const FolderFiles& before, const FolderFiles& after) {
    for (size_t index = 0; index < kFileNames.size(); ++index) {
      if (after[index] && after[index] != before[index] && !file_reads(index, *after[index])) {
        faults_.push_back(std::string(kFileNames[index]) + " as the store wrote it does not read");
      }
    }
  }

  void keep_snapshot() {
    const FolderFiles files = read_folder_files(folder_);
    if (step_files_.empty() || step_files_.back().second != files) {
      step_files_.emplace_back(steps_.size(), files);
      if (step_files_.size() > 16) step_files_.pop_front();
    }
    if (!files[kHistoryFile] || (!snapshots_.empty() && snapshots_.back()[kHistoryFile] == files[kHistoryFile])) return;
    // The latest ones only: the store knows its own documents for a few dozen writes back.
    if (snapshots_.size() == 16) {
      snapshots_.erase(snapshots_.begin());
      snapshot_numbers_.erase(snapshot_numbers_.begin());
    }
    snapshots_.push_back(files);
    snapshot_numbers_.push_back(steps_.size());
  }

  uint64_t seed_;
  std::mt19937_64 random_;
  fs::path folder_;
  size_t journal_from_;
  uint64_t limit_ = 100;
  std::optional<HistoryFullStore> store_;
  HistoryModel model_;
  bool kill_next_ = false;
  bool write_back_after_kill_ = false;  // an earlier history.json copied in place once the kill has come
  int copies_ = 0;
  std::map<std::string, int> copy_numbers_;  // the user's copies, by Id: the number of each in the order made
  int edits_ = 0;
  int restores_ = 0;
  std::vector<ObservedRow> last_seen_;   // the store's rows at the last check, newest first
  std::vector<ObservedRow> unseen_written_;  // the rows of a history.json a killed process wrote since that check
  std::deque<size_t> known_documents_;  // the latest history.json documents the store wrote, by their bytes
  std::set<std::string> written_rows_;  // the rows of the history.json the store wrote last
  bool record_elsewhere_ = false;       // the folder copied since the store last wrote its record
  std::array<bool, kFileNames.size()> untrusted_{};  // side files another program changed since the store wrote them
  std::vector<FolderFiles> snapshots_;
  std::deque<std::pair<size_t, FolderFiles>> step_files_;  // the files after each of the latest steps, by step
  // Rows whose latest state a replaced side file alone held, until the store shows them as read at a start or as it
  // wrote history.json (short Ids).
  std::set<std::string> only_in_side_file_;
  // Rows the store showed again after a delete, clear or trim took them (one never told saved, say).
  std::set<std::string> shown_after_removal_;
  std::set<std::string> journaled_since_write_;  // rows changed since the store last wrote history.json (short Ids)
  // The versions of rows another program's file dropped that the store no longer knows, by Id.
  std::map<std::string, std::set<std::pair<std::string, bool>>> versions_forgotten_;
  bool history_rewritten_ = false;               // the store wrote history.json since the last check
  std::vector<size_t> snapshot_numbers_;  // the step after which each snapshot was taken
  std::vector<std::string> steps_;
  std::vector<std::string> faults_;
};

TEST(HistoryModel, RandomSequencesLoseNothingTheUserKept) {
  const uint64_t alone = environment_number("RARARODAR_MODEL_SEED", 0);
  const uint64_t first = alone != 0 ? alone : environment_number("RARARODAR_MODEL_FIRST_SEED", 1);
  const uint64_t count = alone != 0 ? 1 : environment_number("RARARODAR_MODEL_SEQUENCES", 20);
  const uint64_t steps = environment_number("RARARODAR_MODEL_STEPS", 40);
  uint64_t failures = 0;
  uint64_t steps_taken = 0;
  std::map<std::string, std::vector<uint64_t>> seeds_of_class;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    HistorySequence sequence(seed);
    const bool passed = sequence.run(steps);
    steps_taken += sequence.steps_taken();
    if (!passed) {
      ++failures;
      seeds_of_class[sequence.fault_class()].push_back(seed);
      ADD_FAILURE() << sequence.report();
    }
  }
  std::printf("history model: %llu sequences, %llu steps, %llu failures\n", static_cast<unsigned long long>(count),
              static_cast<unsigned long long>(steps_taken), static_cast<unsigned long long>(failures));
  for (const auto& [fault, seeds] : seeds_of_class) {
    std::string listed;
    for (size_t index = 0; index < seeds.size() && index < 12; ++index) listed += " " + std::to_string(seeds[index]);
    std::printf("  %zu x %s (seeds%s%s)\n", seeds.size(), fault.c_str(), listed.c_str(),
                seeds.size() > 12 ? " ..." : "");
  }
}

}  // namespace
}  // namespace rararodar
