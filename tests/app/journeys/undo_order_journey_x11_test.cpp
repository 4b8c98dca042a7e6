// An undo as a user does it, in the real program: the rows it brings back take their places in the list at
// once, in the order the saved file holds them, on the history page after a delete and a clear and on the
// snippets page after a delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test writes a store file by hand, starts the real program on it and then drives it with key
// presses and clicks. Two separate readings decide the outcome: the ids in the saved JSON and the
// ids of the visible rows sorted by their height on screen. Every change is awaited in the file
// first and on the page second, so an undo is not sent before the delete or clear has reached
// both.
class UndoOrderJourney : public ProgramJourney {
 protected:
  // The tests seed their store files here before the program starts and read them back from here
  // while it runs.
  fs::path data() const { return home_.path() / "data" / "Rararodar"; }

  // Parsing runs with exceptions off: text that is not valid JSON yields a discarded value, which
  // is no array, so the result is empty. An empty result matches no expectation below, so a poll
  // that meets such text simply tries again. An item without an Id contributes an empty string.
  std::vector<std::string> saved_ids(const std::string& file) {
    const auto items = nlohmann::json::parse(test::read_file_text(data() / file), nullptr, false);
    std::vector<std::string> ids;
    if (!items.is_array()) return ids;
    for (const auto& item : items) ids.push_back(item.value("Id", ""));
    return ids;
  }
  // The ids whose rows (objectName `prefix` + id) are shown, from the top of the list down; nothing when one
  // of them is not shown.
  std::optional<std::vector<std::string>> listed_order(const std::string& prefix, std::vector<std::string> ids) {
    // The y coordinate comes first in the pair so that the plain sort goes by height; the id
    // decides only between equal heights. Rows A at 120 and B at 80 come out as B, A.
    std::vector<std::pair<int, std::string>> placed;
    for (auto& id : ids) {
      const auto row = control_rect(prefix + id);
      // One absent or invisible row makes the whole answer empty. The tests use this both ways: an
      // empty answer never equals an expected order, and for a single id it means that the row is
      // gone.
      if (!row || !row->visible) return std::nullopt;
      placed.emplace_back(row->rect.y, std::move(id));
    }
    std::ranges::sort(placed);
    std::vector<std::string> order;
    for (auto& [y, id] : placed) order.push_back(std::move(id));
    return order;
  }
  // A fatal assertion leaves only this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void confirm(const std::string& accept) {
    ASSERT_TRUE(wait_for([&] { return control_rect(accept).has_value(); })) << "no confirmation";
    ASSERT_NO_FATAL_FAILURE(click_control(accept));
  }
};

// Copies of the same moment (a history written elsewhere keeps whole seconds) list in the order the file holds them.
TEST_F(UndoOrderJourney, HistoryRowsADeleteOrAClearTookComeBackInTheSavedOrder) {
  const std::vector<std::string> ids{"5b1e0c9a-0000-4000-8000-000000000001", "5b1e0c9a-0000-4000-8000-000000000002",
                                     "5b1e0c9a-0000-4000-8000-000000000003", "5b1e0c9a-0000-4000-8000-000000000004"};
  fs::create_directories(data());
  // The default option replaces the mode, so the folder ends up with access for its owner alone,
  // whatever the umask was.
  fs::permissions(data(), fs::perms::owner_all);
  nlohmann::json items = nlohmann::json::array();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    nlohmann::json copied = {{"DataType", 1}, {"FilePathsData", nullptr}, {"Formats", 1}, {"HtmlData", nullptr},
                             {"ImageFilePath", nullptr}, {"TextData", "copy " + std::to_string(i + 1)}};
    // Only the second item is pinned. That makes the listed order (2, 1, 3, 4) differ from the
    // saved order (1, 2, 3, 4), so the two checks cannot be mixed up.
    items.push_back({{"Id", ids[i]}, {"Timestamp", "2024-05-01T12:00:00.000"},
                     {"TransformationName", "クリップボード取得"}, {"OriginalDataType", 1},
                     {"OriginalClipboardData", std::move(copied)}, {"ResultDataType", nullptr},
                     {"ResultClipboardData", nullptr}, {"IsPinned", i == 1}});
  }
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program starts.
  std::ofstream(data() / "history.json", std::ios::binary) << items.dump(2);
  // The page lists the pinned copy first, then the others as the file holds them.
  const std::vector<std::string> listed_first{ids[1], ids[0], ids[2], ids[3]};
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for_started()) << "no window";
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
  ASSERT_TRUE(wait_for([&] { return listed_order("history-row-", ids) == listed_first; })) << "the rows are not shown";

  // Moves the selection down to the third saved item. Each press waits for the selection to
  // change, so the next round does not judge a stale state. The wait's result is dropped because
  // the assertion after the loop decides; six rounds bound the loop if the selection never gets
  // there.
  for (int row = 0; row < 6 && control_text("history-selected-state") != ids[2]; ++row) {
    const std::string selected = control_text("history-selected-state");
    press("Down");
    (void)wait_for([&] { return control_text("history-selected-state") != selected; }, 5s);
  }
  ASSERT_EQ(control_text("history-selected-state"), ids[2]);
  press("Delete");
  ASSERT_NO_FATAL_FAILURE(confirm("history-confirm-accept"));
  ASSERT_TRUE(wait_for([&] { return saved_ids("history.json").size() == 3; })) << "the delete was not saved";
  // Without this wait the order check after the undo could pass on rows that had not yet been
  // taken away.
  ASSERT_TRUE(wait_for([&] { return !listed_order("history-row-", {ids[2]}); })) << "the deleted row stays";
  press("ctrl+z");
  // Comparing the whole list checks the place too: a row appended at the end would give 1, 2, 4, 3
  // and fail.
  ASSERT_TRUE(wait_for([&] { return saved_ids("history.json") == ids; })) << "the undo did not save the row back";
  // The page is not shown again: what it shows is what the undo made of it.
  std::optional<std::vector<std::string>> listed;
  // The assignment inside the condition keeps the last reading, so a failure prints the order that
  // was really on screen.
  EXPECT_TRUE(wait_for([&] { return (listed = listed_order("history-row-", ids)) == listed_first; }))
      << "after the delete's undo: " << testing::PrintToString(listed);

  ASSERT_NO_FATAL_FAILURE(click_control("history-clear-request"));
  ASSERT_NO_FATAL_FAILURE(confirm("history-confirm-accept"));
  // The pinned copy survives the clear. The undo therefore has to put one item before it and two
  // after it in the file.
  ASSERT_TRUE(wait_for([&] { return saved_ids("history.json").size() == 1; })) << "the clear was not saved";
  ASSERT_TRUE(wait_for([&] { return !listed_order("history-row-", {ids[0]}); })) << "the cleared rows stay";
  press("ctrl+z");
  ASSERT_TRUE(wait_for([&] { return saved_ids("history.json") == ids; })) << "the undo did not save the rows back";
  EXPECT_TRUE(wait_for([&] { return (listed = listed_order("history-row-", ids)) == listed_first; }))
      << "after the clear's undo: " << testing::PrintToString(listed);
}

TEST_F(UndoOrderJourney, ADeletedSnippetComesBackInItsPlace) {
  const std::vector<std::string> ids{"0c6f1a52-1111-4a4b-8c1d-000000000001", "0c6f1a52-1111-4a4b-8c1d-000000000002",
                                     "0c6f1a52-1111-4a4b-8c1d-000000000003"};
  fs::create_directories(data());
  fs::permissions(data(), fs::perms::owner_all);
  nlohmann::json snippets = nlohmann::json::array();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string name = "snippet " + std::to_string(i + 1);
    // Both timestamps are the same for all snippets, so they cannot tell the rows apart.
    snippets.push_back({{"Id", ids[i]}, {"Title", name}, {"Group", "General"}, {"Memo", ""},
                        {"CreatedAt", "2026-03-04T05:06:07.089"}, {"UpdatedAt", "2026-03-04T05:06:07.089"},
                        {"Content", {{"TextData", name}, {"Formats", 1}, {"DataType", 1}}}});
  }
  std::ofstream(data() / "snippets.json", std::ios::binary) << snippets.dump(2);
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for_started()) << "no window";
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+s"));
  // Nothing is pinned here, so the page is expected to show exactly the file's order.
  ASSERT_TRUE(wait_for([&] { return listed_order("snippet-row-", ids) == ids; })) << "the snippets are not shown";

  // The middle snippet is taken: putting it back at either end would give a different order and
  // fail.
  ASSERT_NO_FATAL_FAILURE(click_control("snippet-row-" + ids[1]));
  press("Delete");
  ASSERT_NO_FATAL_FAILURE(confirm("snippet-delete-confirm"));
  ASSERT_TRUE(wait_for([&] { return saved_ids("snippets.json").size() == 2; })) << "the delete was not saved";
  ASSERT_TRUE(wait_for([&] { return !listed_order("snippet-row-", {ids[1]}); })) << "the deleted row stays";

  press("ctrl+z");
  // On a failure the message reads the file again, so it shows the state after the wait ran out.
  ASSERT_TRUE(wait_for([&] { return saved_ids("snippets.json") == ids; }))
      << "the undo did not save the snippet in its place: " << testing::PrintToString(saved_ids("snippets.json"));
  std::optional<std::vector<std::string>> listed;
  EXPECT_TRUE(wait_for([&] { return (listed = listed_order("snippet-row-", ids)) == ids; }))
      << "listed: " << testing::PrintToString(listed);
}

}  // namespace
}  // namespace rararodar
