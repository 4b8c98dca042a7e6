// The history list of a large history (2,000 texts of 30 KB) with the keys: a row deleted leaves the screen, the
// row below takes its place, the delete is saved, and the undo brings the row back. (That the row goes before
// the rewrite of history.json is done is held in the history page's handler tests, which hold the write back;
// how soon it goes is measured in bench/app/history_removal_bench.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HistoryListJourney : public ProgramJourney {
 protected:
  static constexpr int kItems = 2'000;
  fs::path data() const { return home_.path() / "data" / "Rararodar"; }
  fs::path history() const { return data() / "history.json"; }

  static std::string item_id(int number) {
    char id[40];
    std::snprintf(id, sizeof id, "5b1e0c9a-0000-4000-8000-%012d", number);
    return id;
  }

  // 2,000 texts of 30 KB, item 0 the newest, and a limit that keeps them all.
  void write_large_history() {
    fs::create_directories(data());
    fs::permissions(data(), fs::perms::owner_all);
    std::ofstream(data() / "settings.json") << nlohmann::json{{"MaxHistoryItems", kItems}}.dump();
    nlohmann::json items = nlohmann::json::array();
    char stamp[32];
    for (int number = 0; number < kItems; ++number) {
      std::snprintf(stamp, sizeof stamp, "2024-05-01T%02d:%02d:%02d.000", 23 - number / 3600, 59 - number / 60 % 60,
                    59 - number % 60);
      std::string text = "item " + std::to_string(number) + " ";
      for (int word = 0; text.size() < 30 * 1024; ++word) text += std::to_string(number * 31 + word) + " ";
      nlohmann::json data = {{"DataType", 1}, {"FilePathsData", nullptr}, {"Formats", 1}, {"HtmlData", nullptr},
                             {"ImageFilePath", nullptr}, {"TextData", std::move(text)}};
      items.push_back({{"Id", item_id(number)}, {"Timestamp", stamp}, {"TransformationName", "クリップボード取得"},
                       {"OriginalDataType", 1}, {"OriginalClipboardData", std::move(data)},
                       {"ResultDataType", nullptr}, {"ResultClipboardData", nullptr}, {"IsPinned", false}});
    }
    std::ofstream(history(), std::ios::binary) << items.dump(2);
  }

  bool row_shown(const std::string& id) {
    const auto row = control_rect("history-row-" + id);
    return row && row->visible;
  }
};

TEST_F(HistoryListJourney, ADeletedRowLeavesTheScreenIsSavedWithoutItAndItsUndoBringsItBack) {
  write_large_history();
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); }, 30s)) << "no window";
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  // Below the copy made before the start (the oldest item trimmed for it), item 0 and item 1.
  ASSERT_TRUE(wait_for([&] { return row_shown(item_id(0)) && row_shown(item_id(1)); }, 30s));
  const auto rows_text = [](int rows) { return "履歴: " + std::to_string(rows) + "件"; };
  ASSERT_TRUE(wait_for([&] { return control_text("history-state") == rows_text(kItems); }, 30s))
      << control_text("history-state");
  for (int row = 0; row < 4 && control_text("history-selected-state") != item_id(0); ++row) {
    const std::string selected = control_text("history-selected-state");
    press("Down");
    (void)wait_for([&] { return control_text("history-selected-state") != selected; }, 5s);
  }
  ASSERT_EQ(control_text("history-selected-state"), item_id(0));

  press("Delete");
  ASSERT_TRUE(wait_for([&] { return control_rect("history-confirm-accept").has_value(); })) << "no confirmation";
  ASSERT_TRUE(wait_for_focus("history-confirm-cancel")) << "the confirmation never took the keys";
  press("Tab");
  press("space");
  ASSERT_TRUE(wait_for([&] { return !row_shown(item_id(0)); }, 20s)) << "the deleted row is still shown";
  EXPECT_TRUE(row_shown(item_id(1)));
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == rows_text(kItems - 1); }))
      << control_text("history-state");
  EXPECT_TRUE(wait_for([&] { return control_text("status-text") == "履歴を削除しました。"; }, 20s))
      << control_text("status-text");
  // It says so once history.json is written without the row.
  EXPECT_EQ(test::read_file_text(history()).find(item_id(0)), std::string::npos) << "the delete was not saved";
  EXPECT_FALSE(row_shown(item_id(0))) << "the row came back once the delete was written";
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-large-row-deleted.png").string()});

  press("ctrl+z");
  EXPECT_TRUE(wait_for([&] { return row_shown(item_id(0)); }, 20s)) << "the undo did not bring the row back";
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == rows_text(kItems); }))
      << control_text("history-state");
}

}  // namespace
}  // namespace rararodar
