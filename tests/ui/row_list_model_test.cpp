// Row models update in place: a view keeps its rows and scroll position when rows change.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include "ui/row_records.h"

namespace rararodar {
namespace {

// Checks that RowListModel turns a new list of rows into the smallest useful set of Qt model
// signals and still ends with the rows asked for. Tests fill a model, attach signal spies, apply a
// second list through set_rows, update_rows, update_rows_by_key or set_row, then compare the rows
// and the number of signals. One signal covers a whole run of neighbouring rows, so the expected
// counts are runs and not rows. Each test calls application() first, which creates the single Qt
// application on first use and keeps it for the rest of the process.
QCoreApplication& application() {
  // QCoreApplication keeps a reference to argc and the argv pointer, so these must live as long as
  // the application, hence static.
  static int argc = 1;
  static char name[] = "ui_row_list_model_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

CommandPaletteEntryData entry(const std::string& id) {
  // The title is derived from the id, so two entries are equal exactly when their ids are; a test
  // that needs the same key with other content has to alter a field itself.
  return {.kind_label = "Navigation", .description = "", .command_id = id, .title = id + " title", .enabled = true};
}

std::vector<CommandPaletteEntryData> entries(std::initializer_list<const char*> ids) {
  std::vector<CommandPaletteEntryData> rows;
  for (const char* id : ids) rows.push_back(entry(id));
  return rows;
}

std::vector<std::string> ids_of(const RowListModel<CommandPaletteEntryData>& model) {
  std::vector<std::string> ids;
  for (const auto& row : model.rows()) ids.push_back(row.command_id);
  return ids;
}

// Spies count from their construction, so this is created after the first fill and just before the
// update under test. Each recorded signal also keeps its arguments, which some tests read by
// position.
struct Signals {
  explicit Signals(QAbstractItemModel& model)
      : reset(&model, &QAbstractItemModel::modelReset),
        inserted(&model, &QAbstractItemModel::rowsInserted),
        removed(&model, &QAbstractItemModel::rowsRemoved),
        changed(&model, &QAbstractItemModel::dataChanged) {}
  QSignalSpy reset, inserted, removed, changed;
};

TEST(RowListModel, RoleNamesAreTheRecordFields) {
  application();
  RowListModel<CommandPaletteEntryData> model;
  // Checks the model's consistency on every signal and aborts on a violation, such as a row count
  // that disagrees with an announced insertion.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.set_rows(entries({"navigation:home"}));
  const auto roles = model.roleNames();
  ASSERT_EQ(roles.size(), 5);
  // The lookup goes from name to role number and back. A missing name would give role 0, whose
  // name is not command_id, so the check would fail.
  EXPECT_EQ(roles.value(roles.key("command_id")), "command_id");
  EXPECT_EQ(model.index(0).data(roles.key("command_id")).toString(), QStringLiteral("navigation:home"));
  EXPECT_EQ(model.index(0).data(roles.key("enabled")).toBool(), true);
  // An unknown role has to give an invalid QVariant rather than some field's value.
  EXPECT_FALSE(model.index(0).data(Qt::UserRole + 99).isValid());
}

struct ReplaceCase {
  const char* description;
  std::vector<CommandPaletteEntryData> before;
  std::vector<CommandPaletteEntryData> after;
  // This and the next two count signals: removing two adjacent rows is 1, as is changing three in
  // a row.
  int inserted;
  int removed;
  int changed;
  int first_inserted = -1;  // where the first inserted run starts; -1 leaves it unchecked
};

TEST(RowListModel, ReplacingRowsTouchesOnlyTheDifference) {
  application();
  // Rows equal at both ends are left alone, so adding n between b and c is one insertion and c is
  // not rewritten. When everything differs, a, b to x, y, z is one change over two rows and one
  // insertion of z.
  const std::vector<ReplaceCase> cases = {
      {"one row differs", entries({"a", "b", "c", "d"}), entries({"a", "x", "c", "d"}), 0, 0, 1},
      {"same rows", entries({"a", "b"}), entries({"a", "b"}), 0, 0, 0},
      {"row added in the middle", entries({"a", "b", "c"}), entries({"a", "b", "n", "c"}), 1, 0, 0},
      {"rows removed at the end", entries({"a", "b", "c", "d"}), entries({"a", "b"}), 0, 1, 0},
      {"all differ and grow", entries({"a", "b"}), entries({"x", "y", "z"}), 1, 0, 1},
      {"emptied", entries({"a", "b"}), {}, 0, 1, 0},
      {"filled", {}, entries({"a", "b"}), 1, 0, 0},
  };
  for (const ReplaceCase& test : cases) {
    SCOPED_TRACE(test.description);
    RowListModel<CommandPaletteEntryData> model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_rows(test.before);
    Signals spy(model);
    model.set_rows(test.after);
    EXPECT_EQ(model.rows(), test.after);
    // A reset would make a view drop its rows and scroll position, so none may occur, even when
    // the list is emptied or filled.
    EXPECT_EQ(spy.reset.count(), 0);
    EXPECT_EQ(spy.inserted.count(), test.inserted);
    EXPECT_EQ(spy.removed.count(), test.removed);
    EXPECT_EQ(spy.changed.count(), test.changed);
  }
}

// Written over the old rows: differing rows change in place, the length difference goes at the end, and
// rows removed by one update lend their storage to the next without showing through.
TEST(RowListModel, UpdatingInPlaceWritesOnlyTheDifference) {
  application();
  struct Step {
    std::vector<CommandPaletteEntryData> after;
    int inserted;
    int removed;
    int changed;
  };
  // Rows are compared by position only. Going from a, b, c, d to b rewrites row 0 and removes the
  // other three, although b was already there at row 1; growing to e to i then changes row 0 and
  // inserts four rows as one run.
  const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
      {"one row differs", {{entries({"a", "b", "c"}), 1, 0, 0}, {entries({"a", "x", "c"}), 0, 0, 1}}},
      {"same rows", {{entries({"a", "b"}), 1, 0, 0}, {entries({"a", "b"}), 0, 0, 0}}},
      {"two runs", {{entries({"a", "b", "c", "d"}), 1, 0, 0}, {entries({"x", "b", "y", "z"}), 0, 0, 2}}},
      {"shrink then grow back",
       {{entries({"a", "b", "c", "d"}), 1, 0, 0},
        {entries({"b"}), 0, 1, 1},
        {entries({"e", "f", "g", "h", "i"}), 1, 0, 1}}},
      {"emptied and filled", {{entries({"a", "b"}), 1, 0, 0}, {{}, 0, 1, 0}, {entries({"c", "d"}), 1, 0, 0}}},
  };
  for (const auto& [description, steps] : cases) {
    // The shrinking step drops three rows, so these limits lie at nothing, below that number and
    // above it. Rows and signals must come out the same for each.
    for (const std::size_t spare_limit : {std::size_t{0}, std::size_t{2}, std::size_t{100}}) {
      SCOPED_TRACE(description);
      SCOPED_TRACE(spare_limit);
      RowListModel<CommandPaletteEntryData> model;
      QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
      for (std::size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(s);
        const auto& after = steps[s].after;
        // Created anew for each step, so the counts hold that step's signals alone while the model
        // carries its rows over.
        Signals spy(model);
        QSignalSpy counted(&model, &RowListModelBase::count_changed);
        // The first callback says whether row i already matches, the second writes it. The writer
        // assigns the whole row because the row it receives may be reused storage with old
        // contents.
        model.update_rows(
            after.size(), [&](const CommandPaletteEntryData& row, std::size_t i) { return row == after[i]; },
            [&](CommandPaletteEntryData& row, std::size_t i) { row = after[i]; }, spare_limit);
        EXPECT_EQ(model.rows(), after);
        EXPECT_EQ(spy.reset.count(), 0);
        EXPECT_EQ(spy.inserted.count(), steps[s].inserted);
        EXPECT_EQ(spy.removed.count(), steps[s].removed);
        EXPECT_EQ(spy.changed.count(), steps[s].changed);
        // count_changed follows each insertion or removal run and stays silent when rows only
        // change in place.
        EXPECT_EQ(counted.count(), steps[s].inserted + steps[s].removed);
      }
    }
  }
}

// A write that answers which fields it changed has each run told with the roles of those fields, no others,
// so a view re-reads only them; a write that answers nothing has every role told.
TEST(RowListModel, AChangedRunIsToldWithTheRolesItsRowsChanged) {
  application();
  const auto with = [](const char* id, const char* title, const char* description) {
    auto row = entry(id);
    row.title = title;
    row.description = description;
    return row;
  };
  const std::vector<CommandPaletteEntryData> before = {with("a", "A", ""), with("b", "B", ""), with("c", "C", ""),
                                                       with("d", "D", "")};
  struct Case {
    const char* description;
    std::vector<CommandPaletteEntryData> after;
    // One inner list per run, with names in alphabetical order because the reported ones are
    // sorted before comparing. In the second case row 0 changes its title and row 1 its
    // description, so their shared run is told with both.
    std::vector<std::vector<const char*>> roles_per_run;
  };
  const std::vector<Case> cases = {
      {"one title", {before[0], with("b", "B2", ""), before[2], before[3]}, {{"title"}}},
      {"two rows of one run",
       {with("a", "A2", ""), with("b", "B", "new"), before[2], before[3]},
       {{"description", "title"}}},
      {"two runs", {with("x", "A", ""), before[1], before[2], with("d", "D", "new")}, {{"command_id"}, {"description"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    RowListModel<CommandPaletteEntryData> model;
    model.set_rows(before);
    const auto roles = model.roleNames();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.update_rows(
        c.after.size(), [&](const CommandPaletteEntryData& row, std::size_t i) { return row == c.after[i]; },
        [&](CommandPaletteEntryData& row, std::size_t i) {
          // Has to be worked out before the assignment below; afterwards the two rows are equal
          // and no field would differ.
          const auto fields = RowRecordTraits<CommandPaletteEntryData>::differing_fields(row, c.after[i]);
          row = c.after[i];
          return fields;
        },
        0);
    EXPECT_EQ(model.rows(), c.after);
    ASSERT_EQ(static_cast<std::size_t>(changed.count()), c.roles_per_run.size());
    for (std::size_t run = 0; run < c.roles_per_run.size(); ++run) {
      std::vector<std::string> told;
      // Argument 2 of dataChanged is the role list, after the first and last index. Roles are
      // turned back into names so the expectation does not depend on their numbers.
      for (const int role : changed.at(static_cast<int>(run)).at(2).value<QList<int>>()) {
        told.push_back(roles.value(role).toStdString());
      }
      std::ranges::sort(told);
      EXPECT_EQ(told, std::vector<std::string>(c.roles_per_run[run].begin(), c.roles_per_run[run].end()));
    }
  }
  RowListModel<CommandPaletteEntryData> model;
  model.set_rows(before);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // Here the writer returns nothing. The single row asked for never matches, so row 0 is written
  // and the other three are removed, giving one change signal.
  model.update_rows(
      1, [](const CommandPaletteEntryData&, std::size_t) { return false; },
      [](CommandPaletteEntryData& row, std::size_t) { row.title = "untold"; }, 0);
  ASSERT_EQ(changed.count(), 1);
  // In Qt an empty role list means that all roles may have changed.
  EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().isEmpty());
}

// Matched by key: rows that stay keep their place in the view and the others are told where they go; a list
// broken into many runs is written over by position instead. Either way the rows end as asked.
TEST(RowListModel, UpdatingByKeyTellsInsertsRemovalsAndMovesWhereTheyAre) {
  application();
  using Case = ReplaceCase;
  // Keeps the key b but alters the title, so the row is matched by key and still found different:
  // one change, with no removal or insertion.
  auto changed_b = entries({"a", "b", "c"});
  changed_b[1].title = "b retitled";
  // A moved row counts as an insertion at its new place and a removal at the old one: c going to
  // the top gives 1 and 1, with a, b and d untouched. With one key twice, either a may be the kept
  // one, so the insertion's position is left unchecked. In the scattered case matching by key
  // would need ten removal runs; by position it is one changed run of ten rows and one removed
  // tail.
  const std::vector<Case> cases = {
      {"new row on top", entries({"a", "b", "c"}), entries({"n", "a", "b", "c"}), 1, 0, 0, 0},
      {"new row on top, last trimmed", entries({"a", "b", "c"}), entries({"n", "a", "b"}), 1, 1, 0, 0},
      {"row moved to the top", entries({"a", "b", "c", "d"}), entries({"c", "a", "b", "d"}), 1, 1, 0, 0},
      {"row removed in the middle", entries({"a", "b", "c"}), entries({"a", "c"}), 0, 1, 0},
      {"kept row changed", entries({"a", "b", "c"}), changed_b, 0, 0, 1},
      {"same rows", entries({"a", "b"}), entries({"a", "b"}), 0, 0, 0},
      {"emptied", entries({"a", "b"}), {}, 0, 1, 0},
      {"filled", {}, entries({"a", "b"}), 1, 0, 0, 0},
      {"one key twice", entries({"a", "b"}), entries({"a", "a", "b"}), 1, 0, 0},
      // Every other row goes: more runs than allowed, so the rows are written by position.
      {"scattered few kept", entries({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
                                      "p", "q", "r", "s", "t"}),
       entries({"b", "d", "f", "h", "j", "l", "n", "p", "r", "t"}), 0, 1, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    RowListModel<CommandPaletteEntryData> model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_rows(test.before);
    Signals spy(model);
    const auto& after = test.after;
    model.update_rows_by_key(
        after.size(), [&](std::size_t i) { return std::string_view(after[i].command_id); },
        [](const CommandPaletteEntryData& row) { return std::string_view(row.command_id); },
        [&](const CommandPaletteEntryData& row, std::size_t i) { return row == after[i]; },
        [&](CommandPaletteEntryData& row, std::size_t i) { row = after[i]; }, 4, 4);
    EXPECT_EQ(model.rows(), after);
    EXPECT_EQ(spy.reset.count(), 0);
    EXPECT_EQ(spy.inserted.count(), test.inserted);
    EXPECT_EQ(spy.removed.count(), test.removed);
    EXPECT_EQ(spy.changed.count(), test.changed);
    // The count check above does not stop the test on failure, so this guards against reading a
    // signal that was never recorded.
    if (test.first_inserted >= 0 && spy.inserted.count() > 0) {
      EXPECT_EQ(spy.inserted.at(0).at(1).toInt(), test.first_inserted);
    }
  }
}

TEST(RowListModel, ChangedRunsAreReportedWithTheirRows) {
  application();
  RowListModel<CommandPaletteEntryData> model;
  model.set_rows(entries({"a", "b", "c", "d", "e"}));
  Signals spy(model);
  model.set_rows(entries({"a", "B", "C", "d", "E"}));
  // Rows 1 and 2 are neighbours and form one run, while the unchanged d separates row 4 into a
  // second. The last index is inclusive, so the first run reads 1 to 2.
  ASSERT_EQ(spy.changed.count(), 2);
  EXPECT_EQ(spy.changed.at(0).at(0).value<QModelIndex>().row(), 1);
  EXPECT_EQ(spy.changed.at(0).at(1).value<QModelIndex>().row(), 2);
  EXPECT_EQ(spy.changed.at(1).at(0).value<QModelIndex>().row(), 4);
  EXPECT_EQ(ids_of(model), (std::vector<std::string>{"a", "B", "C", "d", "E"}));
}

TEST(RowListModel, SingleRowUpdate) {
  application();
  RowListModel<HistoryRowData> model;
  std::vector<HistoryRowData> rows(3);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].index = static_cast<std::int32_t>(i);
  model.set_rows(rows);
  Signals spy(model);
  HistoryRowData ready = rows[1];
  ready.thumbnail_state = "ready";
  ready.thumbnail = QImage(4, 4, QImage::Format_ARGB32);
  // A new QImage has uninitialised pixels, so it is filled before a colour is compared.
  ready.thumbnail.fill(Qt::blue);
  EXPECT_TRUE(model.set_row(1, ready));
  // With three rows the last valid index is 2. Index 3 is refused with false and adds no row,
  // which the single change signal and the absence of other signals confirm.
  EXPECT_FALSE(model.set_row(3, ready));
  EXPECT_EQ(spy.changed.count(), 1);
  EXPECT_EQ(spy.inserted.count() + spy.removed.count() + spy.reset.count(), 0);
  const int thumbnail_role = model.roleNames().key("thumbnail");
  EXPECT_EQ(model.index(1).data(thumbnail_role).value<QImage>().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(RowListModel, NestedRunsOfAMarkdownBlockReachQmlAsMaps) {
  application();
  RowListModel<MarkdownBlockData> model;
  // One row holds two nested runs. QML cannot read plain C++ structs, so the role has to deliver a
  // list of maps keyed by field name, with the UTF-8 text intact.
  model.set_rows({{.kind = "paragraph", .runs = {{.style = "bold", .text = "太字"}, {.style = "plain", .text = "x"}}}});
  const QVariantList runs = model.index(0).data(model.roleNames().key("runs")).toList();
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0].toMap().value("style").toString(), QStringLiteral("bold"));
  EXPECT_EQ(runs[0].toMap().value("text").toString(), QString::fromUtf8("太字"));
}

}  // namespace
}  // namespace rararodar
