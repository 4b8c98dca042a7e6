#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {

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

  // Replaces the list without a second copy of it: `holds(row, i)` tells whether a row already is new row
  // i, and `write(row, i)` writes new row i over a row's storage (an assignment keeps the strings' memory;
  // inserted rows reuse the storage of rows removed before, of which at most `spare_limit` are kept).
  // Differing rows are updated in place and the difference in length is inserted or removed at the end;
  // for records that carry their own position this reports what set_rows reports.
  template <class Holds, class Write>
  void update_rows(std::size_t new_size, Holds&& holds, Write&& write, std::size_t spare_limit) {
    const std::size_t old_size = rows_.size();
    const std::size_t shared = std::min(old_size, new_size);
    std::size_t run_start = 0;
    bool in_run = false;
    for (std::size_t i = 0; i < shared; ++i) {
      if (!holds(std::as_const(rows_[i]), i)) {
        write(rows_[i], i);
        if (!in_run) run_start = i;
        in_run = true;
      } else if (in_run) {
        emit_changed(run_start, i - 1);
        in_run = false;
      }
    }
    if (in_run) emit_changed(run_start, shared - 1);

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
    if (spare_.size() > spare_limit) {
      spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(spare_limit), spare_.end());
      spare_.shrink_to_fit();
    }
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
  void emit_changed(std::size_t first, std::size_t last) {
    emit dataChanged(this->index(static_cast<int>(first)), this->index(static_cast<int>(last)));
  }

  std::vector<Record> rows_;
  // Rows update_rows removed keep their storage for the rows it inserts next (a search typed and cleared).
  std::vector<Record> spare_;
};

}  // namespace rararodar
