/*
 * Checks how history entries become the rows on the history page: filtered and ordered, built into
 * rows, kept in a table between refreshes, and given thumbnails while in view. Entries go in
 * through the helper entry(), and most list tests compare the page with build_history_list, which
 * builds the same rows from nothing and so serves as the reference. The table tests also count Qt
 * model signals, because a right result reached by rewriting the whole list would still fail. Undo
 * tests run a removal, then the rows shown ahead, then the store's own step, and that order
 * matters. Tests that need a page build their own application, properties and page, so no page
 * state passes from one test to the next.
 */
#include "app/history_page/history_list.h"

#include "app/history_page/history_time_text.h"
#include "app/history_page/history_undo_forecast.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <chrono>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace rararodar {
namespace {

// Makes a text entry: has_text is set here, so a test that wants an image only has to switch it
// off again. The other content and restorable flags are left as a new HistoryEntry has them.
HistoryEntry entry(std::string id, std::string timestamp, bool pinned = false, std::string name = "クリップボード取得",
                   std::string description = "text") {
  HistoryEntry value;
  value.set_id(std::move(id));
  value.set_timestamp(std::move(timestamp));
  value.is_pinned = pinned;
  value.set_transformation_name(std::move(name));
  value.set_description(std::move(description));
  value.has_text = true;
  return value;
}

// Copies the ids into strings, so a failed comparison prints readable names in list order instead
// of pointers.
std::vector<std::string> ids_of(const std::vector<const HistoryEntry*>& entries) {
  std::vector<std::string> ids;
  for (const auto* e : entries) ids.emplace_back(e->id());
  return ids;
}

// Fixes the time zone for one test and puts the old one back afterwards. TZ belongs to the whole
// process, so without the restore later tests would run in the wrong zone.
class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    // Copied before setenv runs, because the pointer from getenv may no longer be valid once the
    // environment changes.
    if (old) saved_ = old;
    // POSIX writes the offset as what must be added to local time to reach UTC, so the minus sign
    // means east: 22:30 UTC is shown as 07:30 on the next day.
    setenv("TZ", "UTC-9", 1);  // nine hours east of UTC, no summer time
    tzset();
  }
  void TearDown() override {
    // An empty optional means TZ was not set at all, which differs from TZ set to an empty text,
    // so that case is undone with unsetenv.
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    // Makes the C library read TZ again; changing the variable alone need not reach its stored
    // zone data.
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(LocalZone, TimestampsShowMonthDayHourMinute) {
  // Text that does not parse comes back unchanged, so a damaged timestamp still shows something.
  // For the year change, 20:00 at -05:00 is 01:00 UTC on 1 January, and nine hours more give 01/01
  // 10:00. The lower-case t is accepted as a separator.
  const std::pair<std::string, std::string> cases[] = {
      {"2024-03-05T07:08:09.123", "03/05 07:08"},   // stored form, not converted
      {"2024-03-05T07:08:09", "03/05 07:08"},
      {"2024-03-05T22:30:00Z", "03/06 07:30"},       // UTC into the local zone, across midnight
      {"2024-03-05T07:08:09.5+09:00", "03/05 07:08"},
      {"2024-12-31t20:00:00-05:00", "01/01 10:00"},
      {"2024-02-30T07:08:09", "2024-02-30T07:08:09"},  // no such day
      {"2024-03-05 07:08:09", "2024-03-05 07:08:09"},  // space only with an offset
      {"2024-03-05T07:08:09.", "2024-03-05T07:08:09."},
      {"yesterday", "yesterday"},
      {"", ""},
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(format_history_time(stored), shown) << stored;
}

// A blank search, also one of spaces only, keeps everything, newest first. "  UPPER " becomes
// "upper" and meets the name of a, while "köln" is found only in the preview of b. Lower-casing
// must handle more than ASCII: the capital ẞ turns into ß and matches "Grüße", but "SS" stays two
// letters and does not.
TEST(HistoryListOrder, SearchTrimsAndLowersAndLooksAtNameThenPreviewOnly) {
  std::vector<HistoryEntry> entries = {
      entry("a", "2024-01-01T00:00:01", false, "Upper Case", "one"),
      entry("b", "2024-01-01T00:00:02", false, "capture", "Grüße aus Köln"),
      entry("c", "2024-01-01T00:00:03", false, "capture", "other"),
  };
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"   ", {"c", "b", "a"}},
      {"", {"c", "b", "a"}},
      {"  UPPER ", {"a"}},
      {"GRÜSSE", {}},  // plain lower-casing: ß is not expanded
      {"GRÜẞE", {"b"}},
      {"köln", {"b"}},
      {"missing", {}},
  };
  for (const auto& [search, ids] : cases) EXPECT_EQ(ids_of(ordered_history_matches(entries, search)), ids) << search;
}

TEST(HistoryListOrder, PinnedFirstThenNewestByTextAndTiesKeepStoreOrder) {
  // A pin outranks time: p1 from 1 January comes before u2 from 3 January. u3 and u3-twin share a
  // timestamp, so only a stable order keeps them as stored.
  std::vector<HistoryEntry> entries = {
      entry("u1", "2024-01-01T00:00:01"),       entry("p1", "2024-01-01T00:00:02", true),
      entry("u2", "2024-01-03T00:00:00"),       entry("p2", "2024-01-05T00:00:00", true),
      entry("u3", "2024-01-02T00:00:00"),       entry("u3-twin", "2024-01-02T00:00:00"),
  };
  EXPECT_EQ(ids_of(ordered_history_matches(entries, "")),
            (std::vector<std::string>{"p2", "p1", "u2", "u3", "u3-twin", "u1"}));
}

TEST(HistoryListRows, RowsCarryTheEntryAndTheStatusCountsThem) {
  auto image = entry("img", "2024-03-05T07:08:09.123", true, "capture", "Image 4x4");
  // entry() turns the text flag on, so it is cleared here to get a row with an image and no text.
  image.has_text = false;
  image.has_image = true;
  image.set_kind_label("Image");
  image.original_restorable = true;
  auto files = entry("files", "2024-03-04T00:00:00");
  files.has_file_paths = true;
  files.result_restorable = true;

  // The older, unpinned entry is passed first on purpose: img must still get index 0, which shows
  // that the index counts shown rows and not store positions.
  auto list = build_history_list({files, image}, "", true);
  ASSERT_EQ(list.rows.size(), 2u);
  const auto& first = list.rows[0];
  EXPECT_EQ(first.item_id, "img");
  EXPECT_EQ(first.index, 0);
  // A row with an image starts as pending with a null picture, and the thumbnail poll fills it
  // later. A row without an image starts as none and has nothing to wait for.
  EXPECT_EQ(first.thumbnail_state, "pending");
  // The stored time has no offset and is therefore not converted, so this holds in any time zone
  // and the test can do without LocalZone.
  EXPECT_EQ(first.time_text, "03/05 07:08");
  EXPECT_EQ(first.timestamp, "2024-03-05T07:08:09.123");
  EXPECT_EQ(first.kind_label, "Image");
  EXPECT_EQ(first.preview_text, "Image 4x4");
  // has_source_data follows original_restorable and has_result_data follows result_restorable;
  // each entry sets just one of them, so a mix-up between the two would show.
  EXPECT_TRUE(first.has_image && first.is_pinned && first.has_source_data);
  EXPECT_FALSE(first.has_text || first.has_result_data);
  EXPECT_TRUE(first.thumbnail.isNull());
  EXPECT_EQ(list.rows[1].index, 1);
  EXPECT_EQ(list.rows[1].thumbnail_state, "none");
  EXPECT_TRUE(list.rows[1].has_files && list.rows[1].has_result_data);
  EXPECT_EQ(list.status_text, "2 history item(s)");

  // The second argument says whether the history could be read. When it is false it wins over the
  // count, so even 5 rows give the unavailable text.
  EXPECT_EQ(history_list_status(1, true), "1 history item(s)");
  EXPECT_EQ(history_list_status(0, true), "No matching history items.");
  EXPECT_EQ(history_list_status(0, false), "History unavailable.");
  EXPECT_EQ(history_list_status(5, false), "History unavailable.");
}

TEST(HistoryListRows, RefreshRaisesTheGenerationAndReplacesRowsAndStatus) {
  // QCoreApplication keeps a reference to argc, so the variable has to outlive the application
  // object and is declared before it.
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  HistoryPageProperties properties;
  HistoryPage page(&properties);
  std::vector<HistoryEntry> entries = {entry("a", "2024-01-01T00:00:00"), entry("b", "2024-01-02T00:00:00")};
  refresh_history_list(page, entries, "", true);
  refresh_history_list(page, entries, "nothing", true);
  // A refresh that matches nothing still counts: two calls on a new page give generation 2.
  EXPECT_EQ(page.get_history_list_generation(), 2);
  EXPECT_TRUE(page.get_history_rows().empty());
  EXPECT_EQ(page.get_history_status_text(), "No matching history items.");
  // An unavailable history changes the status only; the entries passed in are still listed, both
  // of them.
  refresh_history_list(page, entries, "", false);
  EXPECT_EQ(page.get_history_rows().size(), 2u);
  EXPECT_EQ(page.get_history_status_text(), "History unavailable.");
}

TEST(HistoryListRows, SelectionFollowsItsItemAndGoesWhenTheSearchHidesIt) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  HistoryPageProperties properties;
  HistoryPage page(&properties);
  std::vector<HistoryEntry> entries = {entry("a", "2024-01-03T00:00:00", false, "x", "apple"),
                                       entry("b", "2024-01-02T00:00:00", false, "x", "banana"),
                                       entry("c", "2024-01-01T00:00:00", false, "x", "cherry")};
  refresh_history_list(page, entries, "", true);
  // The selection is stored as a row number, so each refresh must look up where the selected item
  // went. With "an" only banana is left and b moves from row 1 to row 0. With "cherry" row 0 is
  // another item, so the selection is dropped instead of passing to c.
  page.set_history_selected_index(1);  // "b"
  refresh_history_list(page, entries, "an", true);
  EXPECT_EQ(page.get_history_selected_index(), 0) << "b is now the first row";
  refresh_history_list(page, entries, "cherry", true);
  EXPECT_EQ(page.get_history_selected_index(), -1) << "the row in b's place is not selected";
  // Clearing the search brings b back into the list but not its selection: once dropped, it is not
  // remembered.
  refresh_history_list(page, entries, "", true);
  EXPECT_EQ(page.get_history_selected_index(), -1);
}

// A table kept between refreshes must show exactly what rows built afresh show: after a search, after any
// shown field of an entry changes, and after the thumbnail poll wrote into the rows.
TEST(HistoryListRows, KeptTableShowsWhatAFreshBuildShows) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  HistoryPageProperties properties;
  HistoryPage page(&properties);
  auto image = entry("img", "2024-01-04T00:00:00", false, "capture", "Image 4x4");
  image.has_image = true;
  std::vector<HistoryEntry> entries = {entry("a", "2024-01-03T00:00:00", false, "x", "apple"),
                                       entry("b", "2024-01-02T00:00:00", true, "x", "banana"), image,
                                       entry("c", "2024-01-01T00:00:00", false, "Upper", "cherry")};
  using Change = void (*)(std::vector<HistoryEntry>&);
  // One move of the test: an optional edit of the entries, then a refresh with the given search. A
  // null change leaves the entries alone, so only the search differs from the step before.
  struct Step {
    const char* description;
    Change change;
    const char* search;
  };
  // The steps build on each other, and the indexes refer to the entries as earlier steps left
  // them, so moving a step can change what later ones touch. Searches that grow, such as "an",
  // "ana", "ANAN", are where a table could reuse its earlier matches; the copy added under "ANANA"
  // must then join the result although it was not among them.
  const std::vector<Step> steps = {
      {"first fill", nullptr, ""},
      {"narrowed", nullptr, "an"},
      // Searches that extend the one before, and one that does not, over the same rows and after a copy.
      {"extended", nullptr, "ana"},
      {"extended in capitals", nullptr, "ANAN"},
      {"a copy during the search",
       [](auto& e) { e.push_back(entry("e", "2024-01-06T00:00:00", false, "x", "Bananas 東京")); }, "ANANA"},
      {"extended in Japanese", nullptr, "ananas 東"},
      {"widened by a BackSpace", nullptr, "anan"},
      {"replaced", nullptr, "ch"},
      {"widened again", nullptr, ""},
      {"by name", nullptr, "upp"},
      {"nothing", nullptr, "zzz"},
      {"everything back", nullptr, ""},
      {"id", [](auto& e) { e[0].set_id("a2"); }, ""},
      {"preview", [](auto& e) { e[0].set_description("avocado"); }, ""},
      {"preview under a search", [](auto& e) { e[3].set_description("cherry banana"); }, "an"},
      {"name", [](auto& e) { e[1].set_transformation_name("y"); }, ""},
      {"timestamp reorders", [](auto& e) { e[3].set_timestamp("2024-02-01T00:00:00"); }, ""},
      {"pin reorders", [](auto& e) { e[1].is_pinned = false; }, ""},
      {"kind", [](auto& e) { e[0].set_kind_label("HTML"); }, ""},
      {"image flag", [](auto& e) { e[2].has_image = false; }, ""},
      {"other flags",
       [](auto& e) {
         e[0].has_html = true;
         e[0].has_text = false;
         e[0].has_file_paths = true;
         e[0].original_restorable = true;
         e[0].result_restorable = true;
       },
       ""},
      {"entry added", [](auto& e) { e.push_back(entry("d", "2024-01-05T00:00:00", false, "x", "date")); }, ""},
      {"entry removed", [](auto& e) { e.erase(e.begin()); }, "a"},
      {"two entries with one id",
       [](auto& e) {
         // Two entries now share an id but differ in preview and pin, so the id alone cannot tell
         // which kept row belongs to which entry. The copied element lies in the same vector,
         // which push_back allows even when the storage has to grow.
         e.push_back(e[1]);
         e.back().set_description("twin");
         e.back().is_pinned = true;
       },
       ""},
      {"the twins swap", [](auto& e) { std::swap(e[1], e.back()); }, ""},
      {"emptied", [](auto& e) { e.clear(); }, ""},
  };
  // Declared outside the loop so that it carries its rows from step to step; a new table for each
  // step would test nothing beyond a fresh build.
  HistoryRowTable table;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.description);
    if (step.change) step.change(entries);
    // The poll's answer for the image row, if shown; the next refresh starts it over as a new list does.
    auto rows = page.get_history_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].has_image) continue;
      // Only image rows are marked ready. Once the "image flag" step has cleared the flag, the
      // loop finds no image row in the remaining steps.
      rows[i].thumbnail_state = std::string(HISTORY_THUMBNAIL_READY);
      rows[i].thumbnail = QImage(2, 2, QImage::Format_RGBA8888);
      page.set_history_rows_row(i, rows[i]);
    }
    refresh_history_list(page, table, entries, step.search, true);
    const auto fresh = build_history_list(entries, step.search, true);
    EXPECT_EQ(page.get_history_rows(), fresh.rows);
    EXPECT_EQ(page.get_history_status_text(), fresh.status_text);
  }
}

// The changes the history goes through reach the page's list as row changes where they happened (a copy is one
// row inserted, a trimmed row one removed), never as the whole list written again, and the rows always equal a
// fresh build.
TEST(HistoryListRows, HistoryChangesReachTheListAsTheRowsThatChanged) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  HistoryPageProperties properties;
  HistoryPage page(&properties);
  auto& model = properties.history_rows_rows();
  std::vector<HistoryEntry> entries;
  char stamp[32];
  for (int i = 0; i < 30; ++i) {
    // Minutes run from 59 down to 30, always two digits, so comparing the text gives the time
    // order and the vector is already newest first. Only id7 is pinned and it therefore takes row
    // 0.
    std::snprintf(stamp, sizeof stamp, "2024-01-01T00:%02d:00", 59 - i);
    entries.push_back(entry("id" + std::to_string(i), stamp, i == 7, "x", "copy " + std::to_string(i)));
  }
  using Change = void (*)(std::vector<HistoryEntry>&);
  struct Step {
    const char* description;
    Change change;
    const char* search;
    // Counts signals, not rows: a block of neighbouring rows that comes or goes together is one,
    // so three copies at once still give 1.
    int inserted;
    int removed;
    // Left at -1, the position is not checked.
    int first_inserted = -1;  // where the first inserted rows went
  };
  // New copies go to row 1, below the pinned id7. Later, index 10 is id5, which is newer than id7
  // and so enters at row 0 when pinned. Index 12 is id7 itself; after its removal nothing is
  // pinned and the last step empties the list. "copy 1" keeps 11 of 33 rows, under half, while
  // "copy" hides just the five neighbouring rows of new and burst copies, hence one run removed.
  const std::vector<Step> steps = {
      {"new copy", [](auto& e) { e.insert(e.begin(), entry("new1", "2024-01-02T00:00:00", false, "x", "fresh")); },
       "", 1, 0, 1},
      {"new copy, oldest trimmed",
       [](auto& e) {
         // Trimming before inserting matches a history at its size limit: the net count stays the
         // same, but the list must still see one removal and one insertion.
         e.pop_back();
         e.insert(e.begin(), entry("new2", "2024-01-02T00:01:00", false, "x", "fresher"));
       },
       "", 1, 1, 1},
      {"three copies at once",
       [](auto& e) {
         for (int i = 0; i < 3; ++i) e.insert(e.begin(), entry("burst" + std::to_string(i), "2024-01-03T00:00:0" + std::to_string(i), false, "x", "burst"));
       },
       "", 1, 0},
      {"pinned", [](auto& e) { e[10].is_pinned = true; }, "", 1, 1, 0},
      {"unpinned", [](auto& e) { e[10].is_pinned = false; }, "", 1, 1},
      {"deleted", [](auto& e) { e.erase(e.begin() + 12); }, "", 0, 1},
      // A search that keeps fewer than half of the rows writes them over in place: the rows in view keep their
      // delegates, and the rest go at the end.
      {"search narrowed to a third", nullptr, "copy 1", 0, 1},
      {"copy under the search", [](auto& e) { e.insert(e.begin(), entry("new3", "2024-01-04T00:00:00", false, "x", "copy 1b")); },
       "copy 1", 1, 0},
      {"search cleared", nullptr, "", 1, 0},
      {"search narrowed to most rows", nullptr, "copy", 0, 1},
      {"search cleared again", nullptr, "", 1, 0},
      {"unpinned cleared", [](auto& e) { std::erase_if(e, [](const HistoryEntry& x) { return !x.is_pinned; }); }, "", 0, 1},
  };
  HistoryRowTable table;
  // The first fill happens before any spy exists, so its own insertions are not counted in the
  // first step.
  refresh_history_list(page, table, entries, "", true);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.description);
    if (step.change) step.change(entries);
    // New spies for each step, made after the entries change and before the refresh, so the counts
    // cover that single refresh.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    refresh_history_list(page, table, entries, step.search, true);
    EXPECT_EQ(page.get_history_rows(), build_history_list(entries, step.search, true).rows);
    // A model reset would make an attached view throw away its delegates and lose its place, so no
    // step may cause one.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), step.inserted);
    EXPECT_EQ(removed.count(), step.removed);
    // EXPECT lets the test go on after a wrong count, so the emptiness check keeps at(0) from
    // reading a signal that never came.
    if (step.first_inserted >= 0 && !inserted.isEmpty()) {
      // rowsInserted carries parent, first and last, so argument 1 is the first new row.
      EXPECT_EQ(inserted.at(0).at(1).toInt(), step.first_inserted);
    }
  }
}

// Each step of the history, taken by the page's rows, leaves the list a full rebuild of the history after it
// shows, under a search too, changed by the rows the step touched, with the selection kept on its item.
TEST(HistoryListSteps, EachStepLeavesTheRowsAFullRebuildShows) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  HistoryPageProperties properties;
  HistoryPage page(&properties);
  auto& model = properties.history_rows_rows();
  char stamp[32];
  // Builds a numbered copy whose time is given in minutes after midnight: copy(100, 200) is id100
  // at 03:20. The first thirty lie between minutes 71 and 100, so anything from 200 on is newer
  // than all of them.
  const auto copy = [&](int number, int minute, bool pinned = false) {
    std::snprintf(stamp, sizeof stamp, "2024-01-01T%02d:%02d:00", minute / 60, minute % 60);
    return entry("id" + std::to_string(number), stamp, pinned, "x", "copy " + std::to_string(number));
  };
  std::vector<HistoryEntry> history;
  for (int i = 0; i < 30; ++i) history.push_back(copy(i, 100 - i, i == 7));
  // Works on a copy of the entry, so history stays as it was until the change set is applied to
  // it. Editing in place would hide the difference between old and new that the step is about.
  const auto changed = [&](int number, auto edit) {
    for (auto e : history) {
      if (e.id() == "id" + std::to_string(number)) {
        edit(e);
        return e;
      }
    }
    return HistoryEntry{};
  };
  std::vector<HistoryEntry> cleared;  // what the clear removed, for its undo
  struct Step {
    const char* name;
    // A function rather than a ready value, because the change has to be worked out from the
    // history as the earlier steps left it.
    std::function<HistoryChangeSet()> change;
    const char* search;
    const char* selected;  // the item selected before the step ("" none)
    int inserted, removed;  // row runs the list is told of
  };
  // A change set is written as removed ids, inserted entries, changed entries. A changed entry may
  // have to move: a new pin or a new time takes its row out and puts it in elsewhere (1 and 1),
  // while a new preview stays in place (0 and 0). A copy that the search hides reaches the history
  // but causes no signal.
  const std::vector<Step> steps = {
      {"a copy", [&] { return HistoryChangeSet{{}, {copy(100, 200)}, {}}; }, "", "id3", 1, 0},
      {"a copy, the oldest trimmed", [&] { return HistoryChangeSet{{"id29"}, {copy(101, 201)}, {}}; }, "", "", 1, 1},
      {"a burst of copies",
       [&] { return HistoryChangeSet{{}, {copy(104, 204), copy(103, 203), copy(102, 202)}, {}}; }, "", "", 1, 0},
      {"a pin moves its row up", [&] { return HistoryChangeSet{{}, {}, {changed(10, [](auto& e) { e.is_pinned = true; })}}; },
       "", "id10", 1, 1},
      {"an equal copy moves to the top",
       [&] {
         return HistoryChangeSet{{}, {}, {changed(20, [](auto& e) { e.set_timestamp("2024-01-02T00:00:00"); })}};
       },
       "", "", 1, 1},
      {"a preview changes in place",
       [&] { return HistoryChangeSet{{}, {}, {changed(5, [](auto& e) { e.set_description("copy 5 edited"); })}}; },
       "", "id5", 0, 0},
      {"a delete under a search", [&] { return HistoryChangeSet{{"id12"}, {}, {}}; }, "copy 1", "id13", 0, 1},
      {"the selected row deleted", [&] { return HistoryChangeSet{{"id13"}, {}, {}}; }, "copy 1", "id13", 0, 1},
      {"a copy the search hides", [&] { return HistoryChangeSet{{}, {copy(200, 300)}, {}}; }, "copy 1", "", 0, 0},
      {"a clear",
       [&] {
         HistoryChangeSet step;
         for (const auto& e : history) {
           // Pinned entries survive a clear. By now id7 and id10 are pinned and on top, so the
           // rest is one block below them and goes as a single run.
           if (e.is_pinned) continue;
           step.removed.emplace_back(e.id());
           cleared.push_back(e);
         }
         return step;
       },
       "", "id7", 0, 1},
      {"its undo", [&] { return HistoryChangeSet{{}, cleared, {}}; }, "", "id7", 1, 0},
      {"nothing", [&] { return HistoryChangeSet{}; }, "", "", 0, 0},
  };
  HistoryRowTable table;
  refresh_history_list(page, table, history, "", true);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // Brings the page to this step's search before the spies start, so that narrowing or widening
    // the list is not counted as part of the change.
    show_history_rows(page, table, step.search, true);
    const std::string selected = step.selected;
    // Cleared first, so a step with no selected item, or with one the search hides, starts without
    // a selection.
    page.set_history_selected_index(-1);
    for (std::size_t i = 0; i < model.rows().size(); ++i) {
      if (model.rows()[i].item_id == selected) page.set_history_selected_index(static_cast<std::int32_t>(i));
    }
    // Called exactly once and before history changes: the functions read the history as it was,
    // and the clear also appends to the list that its undo uses.
    const auto change = step.change();
    // The history takes the change by itself and serves as the reference; the table is given only
    // the change set and must arrive at the same rows.
    apply_history_change_set(history, change);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    apply_history_change(page, table, change, step.search, true);
    const auto fresh = build_history_list(history, step.search, true);
    EXPECT_EQ(page.get_history_rows(), fresh.rows);
    EXPECT_EQ(page.get_history_status_text(), fresh.status_text);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), step.inserted);
    EXPECT_EQ(removed.count(), step.removed);
    // Taken from the fresh rows: the selected item's new position, or -1 if the step removed it,
    // as with id13.
    std::int32_t expected_selection = -1;
    for (std::size_t i = 0; i < fresh.rows.size() && !selected.empty(); ++i) {
      if (fresh.rows[i].item_id == selected) expected_selection = static_cast<std::int32_t>(i);
    }
    EXPECT_EQ(page.get_history_selected_index(), expected_selection);
  }
}

// An undo's rows are shown before its step comes: the step's rows take their places instead of coming twice.
TEST(HistoryListSteps, ARowShownAheadOfItsStepIsListedOnce) {
  HistoryRowTable table;
  table.update({entry("a", "2024-01-01T00:02:00"), entry("b", "2024-01-01T00:01:00")});
  // Leaves b alone in the table, so the undo below really has a row to bring back.
  table.apply(HistoryChangeSet{{"a"}, {}, {}});
  const HistoryChangeSet undo{{}, {entry("a", "2024-01-01T00:02:00", true)}, {}};
  table.apply(undo);
  // The first call stands for the rows shown ahead, the second for the store's step. The second
  // must find a by its id and leave two rows, not three.
  table.apply(undo);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.row(0).item_id, "a");
  EXPECT_TRUE(table.row(0).is_pinned);
  EXPECT_EQ(table.row(1).item_id, "b");
}

// An undo's rows, told ahead of the store from the list or by the store's own step, take the places a fresh list
// gives them, also among rows of the same time, which keep their store order.
TEST(HistoryListSteps, AnUndoPutsItsRowsWhereAFreshListShowsThem) {
  const std::string tie = "2024-01-01T00:01:00";
  // Five of the six share one timestamp, so time cannot place them and only the store order can. A
  // fresh list reads b, f, a, c, d, e: the pinned ones first, then the ties as stored, then the
  // older e.
  const std::vector<HistoryEntry> stored{entry("a", tie), entry("b", tie, true), entry("c", tie), entry("d", tie),
                                         entry("e", "2024-01-01T00:00:30"), entry("f", tie, true)};
  const auto row_ids = [](const HistoryRowTable& table) {
    std::vector<std::string> ids;
    for (std::uint32_t i = 0; i < table.size(); ++i) ids.push_back(table.row(i).item_id);
    return ids;
  };
  HistoryRowTable fresh;
  fresh.update(stored);
  struct Case {
    const char* name;
    HistoryChangeSet removal;
  };
  // Bringing back c has to put it between a and d, and bringing back a and d together has to put
  // them on either side of c. Adding returned rows before or after all others of the same time
  // would fail one of these.
  const Case cases[] = {
      {"the first deleted", removal_change_set(stored, "a")},
      {"one among others of its time deleted", removal_change_set(stored, "c")},
      {"a pinned one deleted", removal_change_set(stored, "b")},
      {"two apart deleted", {{"a", "d"}, {}, {}}},
      {"a clear", unpinned_removal_change_set(stored)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Worked out from the full list before the removal, as the shortened table no longer shows
    // where the missing rows stood among their ties.
    const HistoryChangeSet restoring = restoring_change_set(stored, c.removal);
    HistoryRowTable table;
    table.update(stored);
    table.apply(c.removal);
    table.apply(restoring);
    EXPECT_EQ(row_ids(table), row_ids(fresh));
    // The store's step, after the rows came back ahead of it, leaves them where they are.
    table.apply(restoring);
    EXPECT_EQ(row_ids(table), row_ids(fresh));
  }
}

// What the list needs once the store's own step is known, after an undo's rows were shown ahead of it.
TEST(HistoryUndoForecast, TheCorrectionTurnsTheShownRowsIntoTheStoresStep) {
  const auto a = entry("a", "2024-01-01T00:03:00");
  const auto b = entry("b", "2024-01-01T00:02:00");
  const auto c = entry("c", "2024-01-01T00:01:00");
  // Same id as a but with a different flag, so the cases can tell a row that is present from one
  // that is present with other content.
  auto a_pinned = a;
  a_pinned.is_pinned = true;
  const auto ids = [](const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> listed;
    for (const auto& e : entries) listed.emplace_back(e.id());
    return listed;
  };
  // listed is what the list holds apart from the forecast, shown is what the forecast added, and
  // taken is the step the store really made. The three vectors at the end are the expected
  // correction.
  struct Case {
    const char* name;
    std::vector<HistoryEntry> listed, shown;
    HistoryChangeSet taken;
    std::vector<std::string> removed, inserted, changed;
  };
  // A shown row stays if listed or taken has its id and is removed otherwise; a taken row that was
  // not shown is inserted. With a and b shown and only b taken, a must go, unless it is already in
  // listed, as in the fifth case. If the id matches but the content differs, the row counts as
  // changed.
  const Case cases[] = {
      {"the forecast was right", {c}, {a, b}, {{}, {a, b}, {}}, {}, {}, {}},
      {"the store brings back more", {c}, {a}, {{}, {a, b}, {}}, {}, {"b"}, {}},
      {"the store brings back nothing", {c}, {a, b}, {}, {"a", "b"}, {}, {}},
      {"the store brings back one of them", {c}, {a, b}, {{}, {b}, {}}, {"a"}, {}, {}},
      {"a shown row came back meanwhile", {a, c}, {a, b}, {{}, {b}, {}}, {}, {}, {}},
      {"it came back otherwise", {a_pinned, c}, {a}, {}, {}, {}, {"a"}},
      {"the store's row differs", {c}, {a}, {{}, {a_pinned}, {}}, {}, {}, {"a"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto correction = forecast_correction(test.listed, test.shown, test.taken);
    EXPECT_EQ(correction.removed, test.removed);
    EXPECT_EQ(ids(correction.inserted), test.inserted);
    EXPECT_EQ(ids(correction.changed), test.changed);
    // The ids alone would not tell the two versions of a apart. The pin shows that the correction
    // carries the real entry and not the one that was forecast.
    if (!correction.changed.empty()) {
      EXPECT_TRUE(correction.changed[0].is_pinned);
    }
  }
}

// The forecast is told only while the removal it knows of is the last list change asked for.
TEST(HistoryUndoForecast, AnUndoIsForeseenOnlyRightAfterTheRemovalItKnows) {
  const HistoryChangeSet taken{{}, {entry("a", "2024-01-01T00:03:00")}, {}};
  // Turns the optional answer into a number: -1 for no forecast, otherwise how many rows it would
  // bring back.
  const auto foreseen = [](HistoryUndoForecast& forecast) {
    auto restored = forecast.undo_asked();
    return restored ? static_cast<int>(restored->inserted.size()) : -1;
  };
  HistoryUndoForecast forecast;
  EXPECT_EQ(foreseen(forecast), -1) << "nothing removed yet";
  // asked() gives a ticket for a list change, and removed() hands in the step that came of it. The
  // forecast can be used once, so the second undo below gets -1.
  forecast.removed(forecast.asked(), taken);
  EXPECT_EQ(foreseen(forecast), 1);
  EXPECT_EQ(foreseen(forecast), -1) << "the undo was used";

  const auto removal = forecast.asked();
  // Taking a second ticket makes the first one out of date, so the removal reported for it is no
  // longer what an undo would bring back.
  const auto later = forecast.asked();  // asked before the removal's step came
  forecast.removed(removal, taken);
  EXPECT_EQ(foreseen(forecast), -1);
  // This ticket was the newest until the undo request just above. That request counts as a later
  // change even though it got no forecast, so the late answer is not used.
  forecast.removed(later, taken);
  EXPECT_EQ(foreseen(forecast), -1) << "an undo was asked after it";

  const auto failed = forecast.asked();
  forecast.removed(failed, taken);
  // Withdraws a forecast that was already noted, since an undo would not bring back the rows of a
  // removal that failed.
  forecast.failed(failed);
  EXPECT_EQ(foreseen(forecast), -1) << "the store kept its older undo";
}

TEST(HistoryThumbnailWindow, ClampsCountAndStart) {
  struct Case {
    size_t total;
    int first;
    int count;
    size_t want_first;
    size_t want_count;
  };
  // The count is first held between 1 and 64 and to the total, then the start is moved back until
  // the window fits. For 200 rows, start 195 and count 10 the last possible start is 190; for 65
  // rows and a count of 64, start 10 becomes 1. A count of 0 still gives one row, but an empty
  // list gives an empty window.
  const Case cases[] = {
      {200, 195, 10, 190, 10}, {200, -5, 10, 0, 10},  {200, 50, 0, 50, 1},   {200, 0, 500, 0, 64},
      {5, 3, 10, 0, 5},        {0, 0, 8, 0, 0},       {64, 10, 64, 0, 64},   {65, 10, 64, 1, 64},
  };
  for (const auto& c : cases) {
    auto window = thumbnail_row_window(c.total, c.first, c.count);
    EXPECT_EQ(window.first, c.want_first) << c.total << " " << c.first << " " << c.count;
    EXPECT_EQ(window.count, c.want_count) << c.total << " " << c.first << " " << c.count;
  }
}

// Makes a small and a large picture with four bytes per pixel. The sizes differ, 4 by 4 and 8 by
// 8, so a row that mixes up the two is noticed.
std::shared_ptr<const ThumbnailImages> images() {
  auto made = std::make_shared<ThumbnailImages>();
  made->small = {std::vector<uint8_t>(4 * 4 * 4, 200), 4, 4};
  made->large = {std::vector<uint8_t>(8 * 8 * 4, 100), 8, 8};
  return made;
}

TEST(HistoryThumbnailPoll, RowsInViewTakeAnswersAndRowsOutOfViewLetImagesGo) {
  std::vector<HistoryRowData> rows(5);
  // One row for each situation: no image, two waiting in view, one finished but about to leave the
  // view, and one waiting outside it.
  const char* states[] = {"none", "pending", "pending", "ready", "pending"};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].item_id = "id" + std::to_string(i);
    rows[i].thumbnail_state = states[i];
  }
  rows[3].thumbnail = qimage_of(images()->small);
  // id4 has a finished answer although its row is out of view. If it stays pending, the poll kept
  // to the window and did not merely lack an answer.
  std::map<std::string, ThumbnailState> answers = {
      {"id1", {ThumbnailState::Kind::Ready, images()}},
      {"id2", {ThumbnailState::Kind::Unavailable, nullptr}},
      {"id4", {ThumbnailState::Kind::Ready, images()}},
  };
  std::vector<std::string> asked;
  // Records each id it is asked for, so the test can check which rows were looked up as well as
  // what they became.
  auto lookup = [&](std::string_view id) {
    asked.emplace_back(id);
    auto found = answers.find(std::string(id));
    return found == answers.end() ? ThumbnailState{} : found->second;
  };

  // The changes are written back as the timer writes them; the positions tell which rows changed.
  const auto apply = [&](ThumbnailRowWindow window, bool on_history_page) {
    std::vector<size_t> positions;
    // The update returns the changed rows with their positions, and the caller writes them back.
    // An unchanged row is not in the result, so the positions also show how little the list is
    // told.
    for (auto& [index, row] : update_row_thumbnails(rows, window, on_history_page, lookup)) {
      positions.push_back(index);
      rows[index] = std::move(row);
    }
    return positions;
  };

  // Rows 0 to 2 in view: row 3 leaves the view, row 4 is not asked for.
  EXPECT_EQ(apply({0, 3}, true), (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(asked, (std::vector<std::string>{"id1", "id2"}));  // "none" rows are never looked up
  EXPECT_EQ(rows[1].thumbnail_state, "ready");
  EXPECT_EQ(rows[1].thumbnail.size(), QSize(4, 4));
  EXPECT_EQ(rows[1].thumbnail_large.size(), QSize(8, 8));
  EXPECT_EQ(rows[2].thumbnail_state, "unavailable");
  // A ready row that leaves the view drops its picture and returns to pending, so it will be asked
  // for again when it scrolls back.
  EXPECT_EQ(rows[3].thumbnail_state, "pending");
  EXPECT_TRUE(rows[3].thumbnail.isNull());
  EXPECT_EQ(rows[4].thumbnail_state, "pending");

  // A second pass with the same answers changes nothing.
  EXPECT_TRUE(apply({0, 3}, true).empty());

  // Another page: every ready row goes back to pending with no images; unavailable stays.
  EXPECT_EQ(apply({0, 5}, false), (std::vector<size_t>{1}));
  // The window covers all five rows here, yet being on another page overrides it. Only row 1 was
  // ready, so it is the only change.
  EXPECT_EQ(rows[1].thumbnail_state, "pending");
  EXPECT_TRUE(rows[1].thumbnail.isNull() && rows[1].thumbnail_large.isNull());
  EXPECT_EQ(rows[2].thumbnail_state, "unavailable");
}

// The timer's tick on a page: the image row in view takes its thumbnail from the worker, written into the
// page's own rows, and lets it go again once another page is shown; the text row is never touched.
TEST(HistoryThumbnailPoll, ATickWritesFinishedThumbnailsIntoThePageRows) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  HistoryPageProperties properties;
  HistoryPage page(&properties);
  auto image = entry("img", "2024-01-04T00:00:00", false, "capture", "Image 20x10");
  image.has_image = true;
  refresh_history_list(page, {image, entry("a", "2024-01-03T00:00:00", false, "x", "apple")}, "", true);
  // The view's scroll position, which the poll needs to find the rows in view. Five visible rows
  // over a list of two is allowed, as the window is cut to the total.
  properties.set_history_first_visible_row(0);
  properties.set_history_visible_row_count(5);
  // Stands in for reading the stored picture: any id gets the same 20 by 10 image, 800 bytes in
  // rows of 80.
  auto thumbnails = start_thumbnail_worker_with_reader([](std::string_view) -> std::optional<Bgra8Image> {
    return *make_bgra8_image(std::vector<std::byte>(20 * 10 * 4, std::byte{90}), 20, 10, 20 * 4,
                             std::string(BGRA8_IMAGE_FORMAT), 1 << 20);
  });
  ASSERT_TRUE(thumbnails);
  // The worker answers on its own thread; each tick collects what it finished.
  for (int tick = 0; tick < 500 && page.get_history_rows()[0].thumbnail_state != HISTORY_THUMBNAIL_READY; ++tick) {
    poll_history_thumbnails(page, true, *thumbnails);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto rows = page.get_history_rows();
  // An ASSERT, so that a wrong row count stops the test before rows[1] is read.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].thumbnail_state, HISTORY_THUMBNAIL_READY);
  EXPECT_EQ(rows[0].thumbnail.size(), QSize(20, 10));
  EXPECT_EQ(rows[1].thumbnail_state, HISTORY_THUMBNAIL_NONE);

  // One call is enough and needs no waiting: letting a picture go does not depend on an answer
  // from the worker's thread.
  poll_history_thumbnails(page, false, *thumbnails);
  rows = page.get_history_rows();
  EXPECT_EQ(rows[0].thumbnail_state, HISTORY_THUMBNAIL_PENDING);
  EXPECT_TRUE(rows[0].thumbnail.isNull());
  EXPECT_EQ(rows[0].item_id, "img");
  EXPECT_EQ(rows[1].thumbnail_state, HISTORY_THUMBNAIL_NONE);
}

}  // namespace
}  // namespace rararodar
