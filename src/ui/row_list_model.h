#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rararodar {

namespace row_diff {

// The longest list of (i, position(i)) over i < count, both rising, leaving out positions that are `none`.
template <class Position>
std::vector<std::pair<std::size_t, std::size_t>> longest_rising(std::size_t count, Position&& position) {
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::pair<std::size_t, std::size_t>> items;
  for (std::size_t i = 0; i < count; ++i) {
    if (const std::size_t at = position(i); at != none) items.emplace_back(i, at);
  }
  // tails[k]: the item ending the best rising list of length k + 1 found so far; before[j]: the item before j.
  std::vector<std::size_t> tails;
  std::vector<std::size_t> before(items.size(), none);
  for (std::size_t j = 0; j < items.size(); ++j) {
    const auto place = std::lower_bound(tails.begin(), tails.end(), items[j].second,
                                        [&](std::size_t tail, std::size_t at) { return items[tail].second < at; });
    if (place != tails.begin()) before[j] = *(place - 1);
    if (place == tails.end()) {
      tails.push_back(j);
    } else {
      *place = j;
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> rising(tails.size());
  for (std::size_t j = tails.empty() ? none : tails.back(), k = tails.size(); j != none; j = before[j]) {
    rising[--k] = items[j];
  }
  return rising;
}

// How many runs of false the flags hold.
inline std::size_t count_runs(const std::vector<bool>& kept) {
  std::size_t runs = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!kept[i] && (i == 0 || kept[i - 1])) ++runs;
  }
  return runs;
}

// For two rising lists, whether each item of `before` and each item of `after` is in the other list.
struct SharedItems {
  std::vector<bool> in_after;   // one flag per item of before
  std::vector<bool> in_before;  // one flag per item of after
};
inline SharedItems shared_items(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after) {
  SharedItems shared{std::vector<bool>(before.size(), false), std::vector<bool>(after.size(), false)};
  for (std::size_t i = 0, j = 0; i < before.size() && j < after.size();) {
    if (before[i] < after[j]) {
      ++i;
    } else if (after[j] < before[i]) {
      ++j;
    } else {
      shared.in_after[i++] = true;
      shared.in_before[j++] = true;
    }
  }
  return shared;
}

}  // namespace row_diff

// Role names and field access of one row record; specialised for every record of the interface table.
template <class Record>
struct RowRecordTraits;

// A list of plain strings shows its text in the display role.
template <>
struct RowRecordTraits<std::string> {
  static constexpr int first_role = Qt::DisplayRole;
  static constexpr int field_count = 1;
  static QHash<int, QByteArray> role_names() { return {{Qt::DisplayRole, QByteArrayLiteral("display")}}; }
  static QVariant field(const std::string& row, int) { return QString::fromStdString(row); }
};

// The non-template part, so that QML sees one model type with a row count.
class RowListModelBase : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  using QAbstractListModel::QAbstractListModel;
  int count() const { return rowCount(QModelIndex()); }

 signals:
  void count_changed();
};

// A list model of row records whose role names are the record's field names. Replacing the rows
// touches only the rows that differ, so a view keeps its scroll position and its delegates when one
// row changes (a thumbnail arriving, a pin toggled).
template <class Record>
class RowListModel final : public RowListModelBase {
  using Traits = RowRecordTraits<Record>;

 public:
  using RowListModelBase::RowListModelBase;

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size()) {
      return {};
    }
    const int field = role - Traits::first_role;
    if (field < 0 || field >= Traits::field_count) return {};
    return Traits::field(rows_[static_cast<std::size_t>(index.row())], field);
  }

  QHash<int, QByteArray> roleNames() const override { return Traits::role_names(); }

  const std::vector<Record>& rows() const { return rows_; }

  // Replaces the list: equal leading and trailing rows stay, differing rows in between are updated in
  // place, and only the difference in length is inserted or removed.
  void set_rows(std::vector<Record> rows) {
    const std::size_t old_size = rows_.size();
    const std::size_t new_size = rows.size();
    std::size_t prefix = 0;
    while (prefix < old_size && prefix < new_size && rows_[prefix] == rows[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < old_size - prefix && suffix < new_size - prefix &&
           rows_[old_size - 1 - suffix] == rows[new_size - 1 - suffix]) {
      ++suffix;
    }
    const std::size_t old_middle = old_size - prefix - suffix;
    const std::size_t new_middle = new_size - prefix - suffix;
    const std::size_t shared = std::min(old_middle, new_middle);

    std::size_t run_start = 0;
    bool in_run = false;
    for (std::size_t i = prefix; i < prefix + shared; ++i) {
      const bool differs = !(rows_[i] == rows[i]);
      if (differs) {
        rows_[i] = std::move(rows[i]);
        if (!in_run) run_start = i;
        in_run = true;
      } else if (in_run) {
        emit_changed(run_start, i - 1);
        in_run = false;
      }
    }
    if (in_run) emit_changed(run_start, prefix + shared - 1);

    const std::size_t edit_at = prefix + shared;
    if (new_middle > old_middle) {
      beginInsertRows(QModelIndex(), static_cast<int>(edit_at), static_cast<int>(prefix + new_middle - 1));
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(edit_at),
                   std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(edit_at)),
                   std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(prefix + new_middle)));
      endInsertRows();
      emit count_changed();
    } else if (old_middle > new_middle) {
      beginRemoveRows(QModelIndex(), static_cast<int>(edit_at), static_cast<int>(prefix + old_middle - 1));
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(edit_at),
                  rows_.begin() + static_cast<std::ptrdiff_t>(prefix + old_middle));
      endRemoveRows();
      emit count_changed();
    }
  }

  // Empties the list and lets go of its storage and its spare rows (a list no window shows).
  void release_rows() {
    if (!rows_.empty()) {
      beginRemoveRows(QModelIndex(), 0, static_cast<int>(rows_.size() - 1));
      std::vector<Record>().swap(rows_);
      endRemoveRows();
      emit count_changed();
    }
    std::vector<Record>().swap(spare_);
  }

  // Replaces the list without a second copy of it: `holds(row, i)` tells whether a row already is new row
  // i, and `write(row, i)` writes new row i over a row's storage (an assignment keeps the strings' memory;
  // inserted rows reuse the storage of rows removed before, of which at most `spare_limit` are kept).
  // Differing rows are updated in place and the difference in length is inserted or removed at the end;
  // for records that carry their own position this reports what set_rows reports.
  template <class Holds, class Write>
  void update_rows(std::size_t new_size, Holds&& holds, Write&& write, std::size_t spare_limit) {
    const std::size_t old_size = rows_.size();
    const std::size_t shared = std::min(old_size, new_size);
    write_differing_rows(shared, [](std::size_t) { return true; }, holds, write);

    if (new_size > old_size) {
      beginInsertRows(QModelIndex(), static_cast<int>(old_size), static_cast<int>(new_size - 1));
      rows_.reserve(new_size);
      for (std::size_t i = old_size; i < new_size; ++i) {
        if (spare_.empty()) {
          rows_.emplace_back();
        } else {
          rows_.push_back(std::move(spare_.back()));
          spare_.pop_back();
        }
        write(rows_[i], i);
      }
      endInsertRows();
      emit count_changed();
    } else if (old_size > new_size) {
      beginRemoveRows(QModelIndex(), static_cast<int>(new_size), static_cast<int>(old_size - 1));
      const auto cut = rows_.begin() + static_cast<std::ptrdiff_t>(new_size);
      spare_.insert(spare_.end(), std::make_move_iterator(cut), std::make_move_iterator(rows_.end()));
      rows_.erase(cut, rows_.end());
      endRemoveRows();
      emit count_changed();
    }
    keep_spare(spare_limit);
  }

  // As update_rows, with rows matched by a key (an item's id): the most rows that keep their order stay, the
  // others are told as removed and inserted where they are (a copy at the top, trimmed rows at the end, a pinned
  // row moved up), and a kept row that differs is written in place. `new_key(i)` is new row i's key and
  // `row_key(row)` a present row's. When that would take more than `max_runs` runs of removed or inserted rows
  // (a search that keeps a scattered few) the rows are written over by position, as update_rows does.
  template <class NewKey, class RowKey, class Holds, class Write>
  void update_rows_by_key(std::size_t new_size, NewKey&& new_key, RowKey&& row_key, Holds&& holds, Write&& write,
                          std::size_t spare_limit, std::size_t max_runs = 8) {
    const std::size_t old_size = rows_.size();
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::size_t> old_position;
    old_position.reserve(old_size);
    for (std::size_t i = 0; i < old_size; ++i) old_position.try_emplace(row_key(std::as_const(rows_[i])), i);
    // The rows kept: the longest run of new rows whose old positions rise.
    const auto kept_new = row_diff::longest_rising(new_size, [&](std::size_t i) {
      const auto found = old_position.find(new_key(i));
      return found == old_position.end() ? none : found->second;
    });
    std::vector<bool> old_kept(old_size, false);
    std::vector<bool> new_kept(new_size, false);
    for (const auto& [new_index, old_index] : kept_new) {
      new_kept[new_index] = true;
      old_kept[old_index] = true;
    }
    update_rows_by_kept(old_kept, new_kept, std::forward<Holds>(holds), std::forward<Write>(write), spare_limit,
                        max_runs);
  }

  // As update_rows_by_key, for a caller that knows which rows stay: `old_kept[i]` tells whether present row i
  // stays and `new_kept[i]` whether new row i is a row that stayed, both in the same order (as many flags as
  // rows; as many kept on each side).
  template <class Holds, class Write>
  void update_rows_by_kept(const std::vector<bool>& old_kept, const std::vector<bool>& new_kept, Holds&& holds,
                           Write&& write, std::size_t spare_limit, std::size_t max_runs = 8) {
    const std::size_t old_size = old_kept.size();
    const std::size_t new_size = new_kept.size();
    if (old_size != rows_.size() || row_diff::count_runs(old_kept) + row_diff::count_runs(new_kept) > max_runs) {
      update_rows(new_size, std::forward<Holds>(holds), std::forward<Write>(write), spare_limit);
      return;
    }
    for (std::size_t end = old_size; end > 0;) {
      if (old_kept[end - 1]) {
        --end;
        continue;
      }
      std::size_t first = end - 1;
      while (first > 0 && !old_kept[first - 1]) --first;
      beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(end - 1));
      const auto from = rows_.begin() + static_cast<std::ptrdiff_t>(first);
      const auto to = rows_.begin() + static_cast<std::ptrdiff_t>(end);
      spare_.insert(spare_.end(), std::make_move_iterator(from), std::make_move_iterator(to));
      rows_.erase(from, to);
      endRemoveRows();
      emit count_changed();
      end = first;
    }
    for (std::size_t first = 0; first < new_size;) {
      if (new_kept[first]) {
        ++first;
        continue;
      }
      std::size_t end = first + 1;
      while (end < new_size && !new_kept[end]) ++end;
      beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(end - 1));
      std::vector<Record> inserted(end - first);
      for (std::size_t i = first; i < end; ++i) {
        auto& row = inserted[i - first];
        if (!spare_.empty()) {
          row = std::move(spare_.back());
          spare_.pop_back();
        }
        write(row, i);
      }
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(inserted.begin()),
                   std::make_move_iterator(inserted.end()));
      endInsertRows();
      emit count_changed();
      first = end;
    }
    // Inserted rows were written as they went in.
    write_differing_rows(new_size, [&](std::size_t i) { return bool(new_kept[i]); }, holds, write);
    keep_spare(spare_limit);
  }

  // Replaces one row; returns false when the index is outside the list.
  bool set_row(std::size_t index, Record row) {
    if (index >= rows_.size()) return false;
    if (rows_[index] == row) return true;
    rows_[index] = std::move(row);
    emit_changed(index, index);
    return true;
  }

 private:
  // Writes the rows of [0, end) that `asked(i)` and that `holds` finds differing, told in runs. A `write` that
  // answers which fields it changed (bit i for field i) has the runs told with those roles only, so that a
  // view re-reads only them.
  template <class Asked, class Holds, class Write>
  void write_differing_rows(std::size_t end, Asked&& asked, Holds& holds, Write& write) {
    constexpr bool tells_fields = std::is_same_v<std::invoke_result_t<Write&, Record&, std::size_t>, std::uint64_t>;
    std::size_t run_start = 0;
    bool in_run = false;
    std::uint64_t fields = 0;
    const auto end_run = [&](std::size_t last) {
      if constexpr (tells_fields) {
        emit_changed(run_start, last, roles_of(fields));
      } else {
        emit_changed(run_start, last);
      }
      in_run = false;
      fields = 0;
    };
    for (std::size_t i = 0; i < end; ++i) {
      if (asked(i) && !holds(std::as_const(rows_[i]), i)) {
        if constexpr (tells_fields) {
          fields |= write(rows_[i], i);
        } else {
          write(rows_[i], i);
        }
        if (!in_run) run_start = i;
        in_run = true;
      } else if (in_run) {
        end_run(i - 1);
      }
    }
    if (in_run) end_run(end - 1);
  }

  static QList<int> roles_of(std::uint64_t fields) {
    QList<int> roles;
    for (int field = 0; field < Traits::field_count && field < 64; ++field) {
      if (fields & (std::uint64_t{1} << field)) roles.append(Traits::first_role + field);
    }
    return roles;
  }

  void keep_spare(std::size_t limit) {
    if (spare_.size() <= limit) return;
    spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(limit), spare_.end());
    spare_.shrink_to_fit();
  }

  void emit_changed(std::size_t first, std::size_t last, const QList<int>& roles = {}) {
    emit dataChanged(this->index(static_cast<int>(first)), this->index(static_cast<int>(last)), roles);
  }

  std::vector<Record> rows_;
  // Rows update_rows removed keep their storage for the rows it inserts next (a search typed and cleared).
  std::vector<Record> spare_;
};

}  // namespace rararodar
