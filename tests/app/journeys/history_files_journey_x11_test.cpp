// The history files changed by someone else while the program runs or before it starts: another program
// rewriting history.json (a sync or backup tool, an editor) costs no copy, a damaged file is set aside and
// said on screen, and a symbolic link in the data folder is named on screen. A copy made to a large history
// outlives the program killed at once, and is in history.json once the program ends; a delete and its undo on
// it come in the order asked, and a delete asked as the program ends is saved. An older history.json written
// back, also while the program is stopped, brings no deleted row back and loses no copy made since, a row edited
// elsewhere keeps its edit, a merged list keeps the item limit, and a copy at the document limit pushes the oldest
// rows out or is refused on the status line. Long rows go back to the clipboard whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"
#include "support/small_disk.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HistoryFilesJourney : public ProgramJourney {
 protected:
  fs::path data() const { return home_.path() / "data" / "Rararodar"; }
  fs::path history() const { return data() / "history.json"; }

  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // The text of the history page's notice once it shows one.
  std::string history_notice() {
    press("ctrl+shift+alt+v");
    std::string text;
    (void)wait_for([&] {
      const auto answer = nlohmann::json::parse(ask_socket(control_socket(), "history-notice"), nullptr, false);
      if (!answer.is_object() || !answer.value("visible", false)) return false;
      text = answer.value("text", "");
      return !text.empty();
    });
    return text;
  }

  // A text item as another program writes it.
  static nlohmann::json text_item(const std::string& id, std::string text, int number, bool pinned = false) {
    nlohmann::json data = {{"DataType", 1}, {"FilePathsData", nullptr}, {"Formats", 1}, {"HtmlData", nullptr},
                           {"ImageFilePath", nullptr}, {"TextData", std::move(text)}};
    return {{"Id", id}, {"Timestamp", "2024-05-01T12:34:56.789"}, {"TransformationName", "クリップボード取得"},
            {"OriginalDataType", 1}, {"OriginalClipboardData", std::move(data)}, {"ResultDataType", nullptr},
            {"ResultClipboardData", nullptr}, {"IsPinned", pinned},
            {"ContentHash", std::string(63, '0') + std::to_string(number % 10)}, {"ContentHashVersion", 2}};
  }

  // `count` items of `item_bytes` each, "item <number>" first in each text.
  void write_history(int count, size_t item_bytes, bool pinned = false) {
    fs::create_directories(data());
    fs::permissions(data(), fs::perms::owner_all);
    nlohmann::json items = nlohmann::json::array();
    for (int number = 0; number < count; ++number) {
      items.push_back(text_item(large_history_id(number), "item " + std::to_string(number) + std::string(item_bytes, 'x'),
                                number, pinned));
    }
    write(history(), items.dump(2));
  }
  // About 10 MB in 60 items, within the default item limit: a change to it goes through the journal.
  void write_large_history() { write_history(kLargeHistoryItems, 160'000); }
  static constexpr int kLargeHistoryItems = 60;
  static std::string large_history_id(int number) {
    char id[40];
    std::snprintf(id, sizeof id, "5b1e0c9a-0000-4000-8000-%012d", number);
    return id;
  }

  // Deletes the selected row of the history page through its confirmation, with the keys; gives the row's id.
  std::string delete_selected_row() {
    const std::string id = control_text("history-selected-state");
    press("Delete");
    EXPECT_TRUE(wait_for([&] { return control_rect("history-confirm-accept").has_value(); })) << "no confirmation";
    EXPECT_TRUE(wait_for_focus("history-confirm-cancel")) << "the confirmation never took the keys";
    press("Tab");
    press("space");
    EXPECT_TRUE(wait_for([&] { return !control_rect("history-confirm-accept").has_value(); })) << "still asking";
    return id;
  }

  // The status line's text once it holds `part`; what it holds otherwise.
  std::string status_holding(const std::string& part, std::chrono::milliseconds timeout = 10s) {
    std::string text;
    (void)wait_for([&] {
      text = control_text("status-text");
      return text.find(part) != std::string::npos;
    }, timeout);
    return text;
  }
  static constexpr const char* kMergedMessage = "を書き換えていたため、読み直してこのプログラムの履歴とまとめました。";

  // Whether the tray's balloon came to hold `part`, and what it held.
  std::pair<bool, std::string> balloon_holding(const std::string& part) {
    std::string text;
    const bool shown = wait_for([&] {
      const auto balloon = control_rect("tray-balloon");
      text = balloon ? control_text("tray-balloon") : "";
      return text.find(part) != std::string::npos;
    }, 20s);
    return {shown, text};
  }

  // Ends the program as the desktop ends it, and starts it again.
  void restart_program() {
    stop_child(program_);
    program_ = -1;
    ASSERT_NO_FATAL_FAILURE(start_program());
  }

  void start_program() {
    const std::string before = "before " + home_.path().string();
    const bool first_start = !fs::exists(history());
    program_ = start_child({RARARODAR_EXECUTABLE});
    // The capture road starts with the event loop, a moment after the window exists.
    ASSERT_TRUE(wait_for_started()) << "the program did not start";
    // What the clipboard held is read once the road runs: a copy made before then would take its place.
    if (first_start && test::xclip_paste() == before) {
      ASSERT_TRUE(wait_for([&] {
        const auto texts = stored_history_texts();
        return texts && std::ranges::count(*texts, before) == 1;
      })) << "what the clipboard held at the start was not stored";
    }
  }
};

TEST_F(HistoryFilesJourney, AnotherProgramRewritingTheHistoryCostsNoCopy) {
  // Whatever an earlier run left on the clipboard must not equal a copy of this one.
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_TRUE(test::xclip_copy("first copy"));
  // What the clipboard held when the program started is stored first: it stays below the copies made here.
  std::vector<std::string> before;
  ASSERT_TRUE(wait_for([&] {
    auto texts = stored_history_texts();
    if (!texts || texts->empty() || texts->front() != "first copy") return false;
    before.assign(texts->begin() + 1, texts->end());
    return true;
  })) << test::read_file_text(history());
  const auto stored = [&](std::vector<std::string> texts) {
    texts.insert(texts.end(), before.begin(), before.end());
    return stored_history_texts() == texts;
  };

  // Same items, other bytes: what a sync tool or an editor's save leaves.
  write(history(), nlohmann::json::parse(test::read_file_text(history())).dump());
  ASSERT_TRUE(test::xclip_copy("second copy"));
  EXPECT_TRUE(wait_for([&] { return stored({"second copy", "first copy"}); })) << test::read_file_text(history());

  // An older copy put back by a backup tool lacks the second copy: it is kept all the same.
  auto items = nlohmann::json::parse(test::read_file_text(history()));
  items.erase(items.begin());
  write(history(), items.dump(1));
  ASSERT_TRUE(test::xclip_copy("third copy"));
  EXPECT_TRUE(wait_for([&] { return stored({"third copy", "second copy", "first copy"}); }))
      << test::read_file_text(history());

  // A file no reader takes is set aside, never overwritten, and the user is told where it went.
  write(history(), "[{\"Id\": ");
  ASSERT_TRUE(test::xclip_copy("fourth copy"));
  EXPECT_TRUE(wait_for([&] { return stored({"fourth copy", "third copy", "second copy", "first copy"}); }))
      << test::read_file_text(history());
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(data())) {
    if (entry.path().filename().string().starts_with("history.json.corrupt.")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::read_file_text(aside[0]), "[{\"Id\": ");
  const std::string notice = history_notice();
  EXPECT_NE(notice.find(aside[0].string()), std::string::npos) << notice;
  EXPECT_NE(notice.find("退避"), std::string::npos) << notice;

  // A link put in place of the document is refused, and the user reads which file it is; once it is a file
  // again the next copy is saved and the notice goes.
  const std::string document = test::read_file_text(history());
  write(home_.path() / "elsewhere.json", document);
  fs::remove(history());
  fs::create_symlink(home_.path() / "elsewhere.json", history());
  ASSERT_TRUE(test::xclip_copy("fifth copy"));
  std::string refused;
  EXPECT_TRUE(wait_for([&] {
    refused = history_notice();
    return refused.find("シンボリックリンク") != std::string::npos;
  })) << refused;
  EXPECT_NE(refused.find(history().string()), std::string::npos) << refused;
  EXPECT_EQ(test::read_file_text(home_.path() / "elsewhere.json"), document);
  fs::remove(history());
  write(history(), document);
  ASSERT_TRUE(test::xclip_copy("sixth copy"));
  EXPECT_TRUE(wait_for([&] { return stored({"sixth copy", "fourth copy", "third copy", "second copy", "first copy"}); }))
      << test::read_file_text(history());
  EXPECT_TRUE(wait_for([&] {
    const auto shown = control_rect("history-notice");
    return shown && !shown->visible;
  })) << "the notice stays after the history is saved again";
}

// Each link is refused, and the user reads which one it is and what to do, on the history page.
TEST_F(HistoryFilesJourney, ALinkInTheDataFolderIsNamedOnScreen) {
  fs::create_directories(data());
  fs::permissions(data(), fs::perms::owner_all);
  const fs::path elsewhere = home_.path() / "elsewhere";
  fs::create_directories(elsewhere / "folder");
  write(elsewhere / "file.json", "[]");
  for (const std::string name : {"Images", "history.json", "history.json.bak"}) {
    SCOPED_TRACE(name);
    const fs::path link = data() / name;
    fs::remove_all(data() / "Images");
    fs::create_symlink(name == "Images" ? elsewhere / "folder" : elsewhere / "file.json", link);
    ASSERT_NO_FATAL_FAILURE(start_program());
    const std::string notice = history_notice();
    EXPECT_NE(notice.find(link.string() + " はシンボリックリンクです。"), std::string::npos) << notice;
    EXPECT_NE(notice.find(name == "Images" ? "通常のフォルダー" : "通常のファイル"), std::string::npos) << notice;
    EXPECT_TRUE(fs::is_symlink(link)) << "a link is never replaced";
    EXPECT_EQ(test::read_file_text(elsewhere / "file.json"), "[]");
    stop_child(program_);
    program_ = -1;
    fs::remove(link);
  }
}

// Another program's lone surrogate escape in one item of 200 costs nothing: every item is listed.
TEST_F(HistoryFilesJourney, ALoneSurrogateInOneItemSpoilsNoneOfTheOthers) {
  fs::create_directories(data());
  fs::permissions(data(), fs::perms::owner_all);
  nlohmann::json items = nlohmann::json::array();
  for (int number = 0; number < 200; ++number) {
    nlohmann::json data = {{"DataType", 1},       {"FilePathsData", nullptr}, {"Formats", 1}, {"HtmlData", nullptr},
                           {"ImageFilePath", nullptr}, {"TextData", "item " + std::to_string(number)}};
    items.push_back({{"Id", large_history_id(number)}, {"Timestamp", "2024-05-01T12:34:56.789"},
                     {"TransformationName", "クリップボード取得"}, {"OriginalDataType", 1},
                     {"OriginalClipboardData", std::move(data)}, {"ResultDataType", nullptr},
                     {"ResultClipboardData", nullptr}, {"IsPinned", false}});
  }
  std::string text = items.dump(2);
  text.replace(text.find("\"item 100\""), 10, "\"item \\ud800100\"");
  write(history(), text);
  write(data() / "history.json.bak", text);
  write(data() / "settings.json", nlohmann::json{{"MaxHistoryItems", 1000}}.dump());
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  press("ctrl+shift+alt+v");
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == "履歴: 201件"; }, 20s))
      << control_text("history-state");
  EXPECT_TRUE(control_rect("history-row-" + large_history_id(0)).has_value());
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-lone-surrogate.png").string()});
  for (const auto& entry : fs::directory_iterator(data())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("history.json.corrupt.")) << entry.path();
  }
}

// The rows hold no item texts: resting the pointer on one asks the history for the text its tooltip shows, and a
// copy made since is asked for the same way.
TEST_F(HistoryFilesJourney, ARowsTooltipShowsItsItemsTextAlsoForANewCopy) {
  write_history(3, 20);
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("a new copy\nwith its second line"));
  press("ctrl+shift+alt+v");
  const auto tooltip_after_resting_on = [&](const std::string& control) {
    std::optional<ControlRect> row;
    scroll_into_view(control, row);
    if (!row) return std::string("no row ") + control;
    (void)run({"xdotool", "mousemove", "5", "5"});
    (void)wait_for([&] { return control_text("history_tooltip_content_text").empty(); });
    const Point at = row->rect.centre();
    (void)run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y)});
    std::string text;
    (void)wait_for([&] { return !(text = control_text("history_tooltip_content_text")).empty(); });
    return text;
  };
  const std::string older = tooltip_after_resting_on("history-content-" + large_history_id(1));
  EXPECT_NE(older.find("item 1" + std::string(20, 'x')), std::string::npos) << older;
  const std::string newest = nlohmann::json::parse(test::read_file_text(history()), nullptr, false)[0].value("Id", "");
  const std::string copied = tooltip_after_resting_on("history-content-" + newest);
  EXPECT_NE(copied.find("a new copy\nwith its second line"), std::string::npos) << copied;
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-row-tooltip.png").string()});
}

// The history holds long texts compact in memory: by keys, a long row read from history.json and a long copy made
// while the program runs go back to the clipboard whole, and history.json keeps both whole.
TEST_F(HistoryFilesJourney, LongRowsGoBackToTheClipboardWhole) {
  const auto long_text = [](const std::string& word) {
    std::string text;
    for (int line = 0; text.size() < 20'000; ++line) {
      text += word + " 行 " + std::to_string(line) + ":\tthe notes of " + std::to_string(line * 37) + "\n";
    }
    return text;
  };
  const std::string stored = long_text("stored 資料");
  const std::string copied = long_text("copied 会議");
  fs::create_directories(data());
  fs::permissions(data(), fs::perms::owner_all);
  write(history(), nlohmann::json::array({text_item(large_history_id(1), stored, 1)}).dump(2));
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait(copied));
  // Selects the row of `id` by keys and copies it with Return.
  const auto copy_row_back = [&](const std::string& id, const std::string& text) {
    press("ctrl+shift+alt+v");
    EXPECT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
    EXPECT_TRUE(wait_for_keys()) << "the window did not take the keys";
    press("Home");
    select_history_row(id);
    (void)run({"import", "-window", "root", (screenshot_folder() / ("history-long-row-" + id + ".png")).string()});
    press("Return");
    return wait_for([&] { return test::xclip_paste() == std::optional<std::string>(text); });
  };
  const auto id_of_stored = [&](const std::string& text) {
    for (const auto& item : nlohmann::json::parse(test::read_file_text(history()), nullptr, false)) {
      if (item["OriginalClipboardData"].value("TextData", "") == text) return item.value("Id", "");
    }
    return std::string("none");
  };
  // The file's row: the history was read and compacted by now.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(copy_row_back(large_history_id(1), stored)) << test::xclip_paste().value_or("<nothing>").substr(0, 80);
  EXPECT_TRUE(copy_row_back(id_of_stored(copied), copied)) << test::xclip_paste().value_or("<nothing>").substr(0, 80);
  const auto texts = stored_history_texts();
  ASSERT_TRUE(texts);
  EXPECT_NE(std::ranges::find(*texts, stored), texts->end());
  EXPECT_NE(std::ranges::find(*texts, copied), texts->end());
}

// A copy the full disk refused is told while the window stays hidden, naming the disk: in the tray's balloon, and
// on a desktop without a tray host as a desktop notification (where it told no one). Once there is room the
// next copy is saved.
TEST_F(HistoryFilesJourney, ACopyTheFullDiskRefusedIsToldWhileTheWindowStaysHidden) {
  fs::create_directories(data());
  test::SmallDisk disk(data(), 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  ASSERT_FALSE(x11_tray_running());
  const std::string refused = "クリップボードの更新を保存できませんでした。ディスクの空き容量がありません。";
  const auto stored_first = [&](const std::string& text) {
    return wait_for([&] {
      const auto texts = stored_history_texts();
      return texts && !texts->empty() && texts->front() == text;
    });
  };
  for (const bool tray : {false, true}) {
    SCOPED_TRACE(tray ? "a tray" : "no tray");
    if (tray) {
      tray_ = start_child({"trayer", "--edge", "top", "--align", "right"});
      ASSERT_TRUE(wait_for([] { return x11_tray_running(); })) << "no tray";
    }
    ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
    ASSERT_NO_FATAL_FAILURE(start_program());
    const std::string saved = std::string("saved copy, ") + (tray ? "a tray" : "no tray");
    ASSERT_TRUE(test::xclip_copy(saved));
    ASSERT_TRUE(stored_first(saved));

    ASSERT_TRUE(disk.fill());
    // Larger than a page, so no room left in a file's last block can take it.
    ASSERT_TRUE(test::xclip_copy("refused copy " + std::string(64 * 1024, 'x')));
    if (tray) {
      const auto [shown, text] = balloon_holding(refused);
      EXPECT_TRUE(shown) << text;
      (void)run({"import", "-window", "root", (screenshot_folder() / "full-disk-copy-tray-balloon.png").string()});
    } else {
      // Once, after the start's own notice, with the hotkey that shows the window.
      const std::string notice = "Rararodar\t" + refused + "\nCtrl + Shift + V で画面を表示できます。\n";
      EXPECT_TRUE(wait_for([&] { return test::read_file_text(notices_log()).ends_with(notice); }, 20s))
          << test::read_file_text(notices_log());
      std::this_thread::sleep_for(1s);  // proves that it is told once
      const std::string log = test::read_file_text(notices_log());
      EXPECT_EQ(log.find(refused), log.rfind(refused)) << log;
    }
    EXPECT_FALSE(window_shown()) << "the window was never asked for";

    fs::remove(disk.path() / "filler");
    const std::string after = std::string("copy after room was made, ") + (tray ? "a tray" : "no tray");
    ASSERT_TRUE(test::xclip_copy(after));
    EXPECT_TRUE(stored_first(after));
    stop_child(program_);
    program_ = -1;
  }
}

// On a desktop without a tray host, a history notice came to no one while the window stayed hidden: it is a
// desktop notification, told once while it stands.
TEST_F(HistoryFilesJourney, WithoutATrayAHistoryNoticeIsADesktopNotificationOnce) {
  ASSERT_FALSE(x11_tray_running());
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("first copy"));
  const std::string document = test::read_file_text(history());
  write(home_.path() / "elsewhere.json", document);
  fs::remove(history());
  fs::create_symlink(home_.path() / "elsewhere.json", history());
  const std::string notice = "履歴を保存できません。" + history().string() + " はシンボリックリンクです。";
  const auto told_times = [&] {
    const std::string log = test::read_file_text(notices_log());
    int times = 0;
    for (auto at = log.find(notice); at != std::string::npos; at = log.find(notice, at + 1)) ++times;
    return times;
  };
  // Each refused copy finds the link again; the notice that stands is not told again.
  for (const char* copy : {"second copy", "third copy"}) {
    ASSERT_TRUE(test::xclip_copy(copy));
    EXPECT_TRUE(wait_for([&] { return told_times() > 0; }, 20s)) << test::read_file_text(notices_log());
    std::this_thread::sleep_for(1s);  // proves that it is told once
  }
  const std::string log = test::read_file_text(notices_log());
  EXPECT_EQ(told_times(), 1) << log;
  // With the hotkey that shows the window.
  EXPECT_NE(log.find("次のコピーから保存されます。\nCtrl + Shift + V で画面を表示できます。\n"), std::string::npos) << log;
  EXPECT_FALSE(window_shown()) << "the window was never asked for";
}

// A user who never opens the window reads on the tray what keeps the history from being saved, or what was
// set aside at the start: once in the balloon, and in the icon's tooltip while it lasts.
TEST_F(HistoryFilesJourney, HistoryNoticesReachTheTrayWhileTheWindowStaysHidden) {
  if (!x11_tray_running()) tray_ = start_child({"trayer", "--edge", "top", "--align", "right"});
  ASSERT_TRUE(wait_for([] { return x11_tray_running(); })) << "no tray";
  fs::create_directories(data());
  fs::permissions(data(), fs::perms::owner_all);
  const auto balloon_text = [&](const std::string& part) { return balloon_holding(part); };
  // The pointer leaves the icon until no tooltip is shown, then rests on it until its tooltip shows; each new
  // move would start the tooltip's wait again.
  const auto tooltip_text = [&] {
    std::string text;
    (void)run({"xdotool", "mousemove", "500", "500"});
    (void)wait_for([&] { return control_text("tooltip").empty(); });
    (void)wait_for([&] {
      const auto icon = control_rect("tray-icon");
      if (!icon) return false;
      const Point at = icon->rect.centre();
      (void)run({"xdotool", "mousemove", std::to_string(at.x - 1), std::to_string(at.y), "sleep", "0.2", "mousemove",
                 std::to_string(at.x), std::to_string(at.y)});
      return wait_for([&] { return !(text = control_text("tooltip")).empty(); }, 4s);
    }, 20s);
    return text;
  };

  {
    SCOPED_TRACE("a link in place of Images");
    fs::create_directories(home_.path() / "elsewhere");
    const fs::path link = data() / "Images";
    fs::create_symlink(home_.path() / "elsewhere", link);
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto [shown, text] = balloon_text(link.string() + " はシンボリックリンクです。");
    EXPECT_TRUE(shown) << text;
    EXPECT_NE(text.find("で画面を表示できます。"), std::string::npos) << text;
    (void)run({"import", "-window", "root", (screenshot_folder() / "history-link-tray-balloon.png").string()});
    const std::string tooltip = tooltip_text();
    EXPECT_TRUE(tooltip.starts_with("Rararodar\n")) << tooltip;
    EXPECT_NE(tooltip.find(link.string() + " はシンボリックリンクです。"), std::string::npos) << tooltip;
    (void)run({"import", "-window", "root", (screenshot_folder() / "history-link-tray-tooltip.png").string()});
    EXPECT_FALSE(window_shown()) << "the window was never asked for";
    stop_child(program_);
    program_ = -1;
    fs::remove(link);
  }
  {
    SCOPED_TRACE("a link put in place of history.json while the program runs");
    ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_TRUE(test::xclip_copy("first copy"));
    ASSERT_TRUE(wait_for([&] {
      const auto texts = stored_history_texts();
      return texts && !texts->empty() && texts->front() == "first copy";
    })) << test::read_file_text(history());
    const std::string document = test::read_file_text(history());
    write(home_.path() / "elsewhere.json", document);
    fs::remove(history());
    fs::create_symlink(home_.path() / "elsewhere.json", history());
    ASSERT_TRUE(test::xclip_copy("second copy"));
    const auto [shown, text] = balloon_text("履歴を保存できません。" + history().string() + " はシンボリックリンクです。");
    EXPECT_TRUE(shown) << text;
    EXPECT_NE(tooltip_text().find(history().string() + " はシンボリックリンクです。"), std::string::npos);
    // Once the link is a file again, the next copy is saved and the tooltip names the program only.
    fs::remove(history());
    write(history(), document);
    ASSERT_TRUE(test::xclip_copy("third copy"));
    EXPECT_TRUE(wait_for([&] {
      const auto texts = stored_history_texts();
      return texts && !texts->empty() && texts->front() == "third copy";
    })) << test::read_file_text(history());
    EXPECT_TRUE(wait_for([&] { return tooltip_text() == "Rararodar"; }, 20s));
    EXPECT_FALSE(window_shown());
    stop_child(program_);
    program_ = -1;
    for (const auto& entry : fs::directory_iterator(data())) fs::remove_all(entry.path());
  }
  {
    SCOPED_TRACE("a damaged history.json set aside at the start");
    write(history(), "[{\"Id\": ");
    write(data() / "history.json.bak", "[]");
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto [shown, text] = balloon_text("退避しました。");
    EXPECT_TRUE(shown) << text;
    EXPECT_NE(text.find("history.json を読めなかったため、"), std::string::npos) << text;
    EXPECT_NE(text.find("履歴は空から始まります。"), std::string::npos) << text;
    (void)run({"import", "-window", "root", (screenshot_folder() / "history-set-aside-tray-balloon.png").string()});
    EXPECT_FALSE(window_shown());
    const std::string notice = history_notice();
    EXPECT_NE(notice.find((data() / "history.json.corrupt.").string()), std::string::npos) << notice;
  }
}

// A large history takes a copy into its journal beside history.json, which goes into history.json later: a
// program killed meanwhile has the copy again at its next start, and one that ends writes it in first.
TEST_F(HistoryFilesJourney, ACopyToALargeHistoryOutlivesAKillAndIsInHistoryJsonAtTheEnd) {
  write_large_history();
  const fs::path journal = data() / "history.json.journal";
  const auto journal_holds = [&](const std::string& text) {
    return fs::exists(journal) && test::read_file_text(journal).find(text) != std::string::npos;
  };
  const std::string copied = "kept through a kill " + home_.path().string();
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_TRUE(test::xclip_copy(copied));
  ASSERT_TRUE(wait_for([&] { return journal_holds(copied); })) << "the copy is not in the journal";
  ::kill(program_, SIGKILL);
  ::waitpid(program_, nullptr, 0);
  program_ = -1;

  ASSERT_TRUE(test::xclip_copy("between " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  // The journal left by the killed program goes into history.json once the history is left alone.
  EXPECT_TRUE(wait_for([&] {
    auto texts = stored_history_texts();
    return texts && std::ranges::find(*texts, copied) != texts->end() && !fs::exists(journal);
  }, 30s)) << "the copy made before the kill is not in history.json";

  const std::string last = "written at the end " + home_.path().string();
  ASSERT_TRUE(test::xclip_copy(last));
  ASSERT_TRUE(wait_for([&] { return journal_holds(last); })) << "the copy is not in the journal";
  stop_child(program_);
  program_ = -1;
  const auto texts = stored_history_texts();
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->front(), last);
  EXPECT_FALSE(fs::exists(journal));
}

// Deleting a row of a large history and undoing it with the keys: the undo asked while the delete may still be
// running undoes that delete, a copy made meanwhile is kept, and a delete asked just before the program is ended
// is in history.json once it has ended, with its safety and undo copies readable.
TEST_F(HistoryFilesJourney, ADeleteOnALargeHistoryIsUndoneInOrderAndTheEndWaitsForTheNextOne) {
  write_large_history();
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  const auto rows_shown = [&](int rows) {
    return wait_for([&] { return control_text("history-state") == "履歴: " + std::to_string(rows) + "件"; }, 20s);
  };
  ASSERT_TRUE(rows_shown(kLargeHistoryItems + 1)) << control_text("history-state");

  ASSERT_NO_FATAL_FAILURE(select_history_row(large_history_id(0)));
  (void)delete_selected_row();
  const std::string copied = "copied meanwhile " + home_.path().string();
  ASSERT_TRUE(test::xclip_copy(copied));
  press("ctrl+z");
  // Undone after the delete, the row is back beside the copy; undone before it, the delete would have the last
  // word. (The status line is not looked at: the copy's own status may come after the undo's.)
  EXPECT_TRUE(rows_shown(kLargeHistoryItems + 2)) << control_text("history-state");
  EXPECT_TRUE(wait_for([&] { return control_rect("history-row-" + large_history_id(0)).has_value(); }))
      << "the deleted row did not come back";
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-delete-undone.png").string()});

  // The row of the sixth stored item, below the two copies and the first five.
  ASSERT_NO_FATAL_FAILURE(select_history_row(large_history_id(5)));
  const std::string deleted = delete_selected_row();
  ASSERT_EQ(deleted, large_history_id(5));
  stop_child(program_);
  program_ = -1;
  const auto texts = stored_history_texts();
  ASSERT_TRUE(texts) << "history.json is not a list";
  EXPECT_EQ(texts->size(), static_cast<size_t>(kLargeHistoryItems + 1));
  EXPECT_NE(std::ranges::find(*texts, copied), texts->end());
  EXPECT_EQ(test::read_file_text(history()).find(deleted), std::string::npos) << deleted << " is still saved";
  EXPECT_NE(test::read_file_text(history()).find(large_history_id(0)), std::string::npos) << "the undo was lost";
  for (const char* copy : {"history.json.bak", "history.json.undo"}) {
    EXPECT_TRUE(nlohmann::json::parse(test::read_file_text(data() / copy), nullptr, false).is_array()) << copy;
  }
}

// Another program keeps a copy of history.json (a backup or sync tool) and writes it back, with a row it added,
// after the user deleted a row: the deleted row stays deleted, the added one is kept, and the status line says
// once that history.json was changed elsewhere and merged.
TEST_F(HistoryFilesJourney, ARowDeletedBeforeAnOlderHistoryIsWrittenBackStaysDeleted) {
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (const char* text : {"one", "two", "three"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  auto older = nlohmann::json::parse(test::read_file_text(history()));
  const std::string deleted = older[1]["Id"];
  older.insert(older.begin(), text_item("0d0e6b55-9a1c-4c2e-8f3a-5d7e2b1a4c90", "added elsewhere", 7));

  // The copy made before the start is kept when the start finds it still offered, which a loaded machine may
  // not: the list shows what history.json holds.
  const std::string stored_rows = "履歴: " + std::to_string(older.size() - 1) + "件";

  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for([&] { return control_text("history-state") == stored_rows; })) << control_text("history-state");
  select_history_row(deleted);
  ASSERT_EQ(delete_selected_row(), deleted);
  // The delete is over once it says so: history.json is written a moment before, and an outcome still on its
  // way would come after the merge's message.
  ASSERT_TRUE(wait_for([&] { return control_text("status-text") == "履歴を削除しました。"; }, 20s))
      << control_text("status-text");
  ASSERT_EQ(test::read_file_text(history()).find(deleted), std::string::npos) << "the delete was not saved";

  write(history(), older.dump(2));
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("four"));
  auto texts = stored_history_texts();
  ASSERT_TRUE(texts);
  EXPECT_EQ(std::ranges::count(*texts, "two"), 0) << "the deleted row came back";
  EXPECT_EQ(std::ranges::count(*texts, "added elsewhere"), 1) << "what the other program added was lost";
  EXPECT_EQ(texts->size(), older.size()) << "the older history with its added row, less the deleted, and four";
  EXPECT_TRUE(wait_for([&] { return control_rect("history-row-" + deleted) == std::nullopt; })) << "listed again";
  const std::string status = status_holding(kMergedMessage);
  EXPECT_NE(status.find("history.json"), std::string::npos) << status;
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-merged-without-the-deleted-row.png").string()});

  // Said once: the next copy finds history.json as it was written, and says only that it was saved.
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("five"));
  EXPECT_EQ(status_holding("履歴へ保存しました"), "クリップボードのテキストを履歴へ保存しました。");
}

// Five copies; a backup tool keeps a copy of history.json. The user deletes a password copied by mistake, then
// another row, and the program is restarted; the tool writes its copy back. At the next copy neither deleted row
// is back, on screen or on disk, and neither after another restart.
TEST_F(HistoryFilesJourney, RowsDeletedBeforeARestartStayDeletedWhenAnOlderHistoryIsWrittenBack) {
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (const char* text : {"one", "password 7Hq!x", "three", "four", "five"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  const std::string kept_by_the_tool = test::read_file_text(history());
  const auto items = nlohmann::json::parse(kept_by_the_tool);
  const auto id_of = [&](const std::string& text) {
    for (const auto& item : items) {
      if (item["OriginalClipboardData"].value("TextData", "") == text) return item["Id"].get<std::string>();
    }
    return std::string();
  };
  const std::string password = id_of("password 7Hq!x");
  const std::string three = id_of("three");

  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for([&] { return control_text("history-state") == "履歴: 6件"; })) << control_text("history-state");
  for (const std::string& id : {password, three}) {
    ASSERT_NO_FATAL_FAILURE(select_history_row(id));
    ASSERT_EQ(delete_selected_row(), id);
    ASSERT_TRUE(wait_for([&] { return test::read_file_text(history()).find(id) == std::string::npos; }));
  }
  // After each restart the tool writes its copy back and a copy follows: neither deleted row is back.
  const auto written_back_then_copied = [&](const std::string& copy, size_t rows) {
    ASSERT_NO_FATAL_FAILURE(restart_program());
    write(history(), kept_by_the_tool);
    ASSERT_NO_FATAL_FAILURE(copy_and_wait(copy));
    const auto stored = stored_history_texts();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::ranges::count(*stored, "password 7Hq!x"), 0) << "the deleted password came back";
    EXPECT_EQ(std::ranges::count(*stored, "three"), 0) << "the row deleted second came back";
    EXPECT_EQ(stored->size(), rows) << test::read_file_text(history());
  };
  ASSERT_NO_FATAL_FAILURE(written_back_then_copied("six", 5));
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == "履歴: 5件"; })) << control_text("history-state");
  EXPECT_FALSE(control_rect("history-row-" + password).has_value()) << "the password is listed again";
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-deleted-rows-stay-after-a-restart.png").string()});
  ASSERT_NO_FATAL_FAILURE(written_back_then_copied("seven", 6));
}

// While the program runs, the user removes a secret copied by mistake from history.json by hand (another program
// in the test's place). The next copy keeps it removed, on disk and on screen, says once that history.json was
// changed elsewhere, and the row stays away after a restart.
TEST_F(HistoryFilesJourney, ARowAnotherProgramRemovedIsNotWrittenBack) {
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (const char* text : {"one", "secret 9Zp#w", "three"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for([&] { return control_text("history-state") == "履歴: 4件"; })) << control_text("history-state");

  auto items = nlohmann::json::parse(test::read_file_text(history()));
  std::string secret;
  for (auto item = items.begin(); item != items.end(); ++item) {
    if ((*item)["OriginalClipboardData"].value("TextData", "") != "secret 9Zp#w") continue;
    secret = (*item)["Id"];
    items.erase(item);
    break;
  }
  ASSERT_FALSE(secret.empty());
  write(history(), items.dump(2));

  ASSERT_NO_FATAL_FAILURE(copy_and_wait("four"));
  const auto stored = stored_history_texts();
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::ranges::count(*stored, "secret 9Zp#w"), 0) << "the removed secret was written back";
  EXPECT_EQ(stored->size(), 4u) << test::read_file_text(history());
  EXPECT_TRUE(wait_for([&] { return !control_rect("history-row-" + secret).has_value(); })) << "still listed";
  const std::string status = status_holding(kMergedMessage);
  EXPECT_NE(status.find("history.json"), std::string::npos) << status;
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-row-removed-elsewhere.png").string()});
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("five"));
  EXPECT_EQ(status_holding("履歴へ保存しました"), "クリップボードのテキストを履歴へ保存しました。") << "told twice";

  ASSERT_NO_FATAL_FAILURE(restart_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("six"));
  EXPECT_EQ(test::read_file_text(history()).find(secret), std::string::npos) << "the secret is back after a restart";
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == "履歴: 6件"; })) << control_text("history-state");
}

// Three copies; a restore tool keeps a copy of history.json. The user deletes a password copied by mistake and
// copies twice more; the program is stopped, and the tool writes its older copy back with a row it added. The next
// start takes it in: the password stays deleted and the copies made since stay, on disk and on screen, the added
// row is listed, and the merge is said once.
TEST_F(HistoryFilesJourney, AnOlderHistoryWrittenBackWhileStoppedIsTakenInAtTheStart) {
  // The start says it in the tray's balloon: the window is hidden then.
  if (!x11_tray_running()) tray_ = start_child({"trayer", "--edge", "top", "--align", "right"});
  ASSERT_TRUE(wait_for([] { return x11_tray_running(); })) << "no tray";
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (const char* text : {"one", "password 7Hq!x", "three"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  auto older = nlohmann::json::parse(test::read_file_text(history()));
  std::string password;
  for (const auto& item : older) {
    if (item["OriginalClipboardData"].value("TextData", "") == "password 7Hq!x") password = item["Id"];
  }
  ASSERT_FALSE(password.empty());
  const std::string added = "0d0e6b55-9a1c-4c2e-8f3a-5d7e2b1a4c93";
  older.insert(older.begin(), text_item(added, "added by the restore", 7));

  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(select_history_row(password));
  ASSERT_EQ(delete_selected_row(), password);
  ASSERT_TRUE(wait_for([&] { return test::read_file_text(history()).find(password) == std::string::npos; }));
  for (const char* text : {"four", "five"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));

  stop_child(program_);
  program_ = -1;
  write(history(), older.dump(2));
  ASSERT_NO_FATAL_FAILURE(start_program());
  // The older copy's rows, less the deleted one, with the two copies made since.
  const size_t rows = older.size() - 1 + 2;
  std::optional<std::vector<std::string>> stored;
  EXPECT_TRUE(wait_for([&] {
    stored = stored_history_texts();
    return stored && stored->size() == rows;
  })) << test::read_file_text(history());
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::ranges::count(*stored, "password 7Hq!x"), 0) << "the deleted password came back";
  for (const char* text : {"four", "five", "added by the restore"}) {
    EXPECT_EQ(std::ranges::count(*stored, text), 1) << text << " is not kept";
  }
  std::string balloon;
  EXPECT_TRUE(wait_for([&] {
    balloon = control_rect("tray-balloon") ? control_text("tray-balloon") : "";
    return balloon.find(kMergedMessage) != std::string::npos;
  }, 20s)) << balloon;
  EXPECT_NE(balloon.find("history.json"), std::string::npos) << balloon;
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-restored-while-stopped-balloon.png").string()});
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  const std::string listed = "履歴: " + std::to_string(rows) + "件";
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == listed; })) << control_text("history-state");
  EXPECT_TRUE(control_rect("history-row-" + added).has_value()) << "the restored row is not listed";
  EXPECT_FALSE(control_rect("history-row-" + password).has_value()) << "the password is listed again";
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-restored-while-stopped.png").string()});

  // Said once: the next copy finds history.json as the start wrote it.
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("six"));
  EXPECT_EQ(status_holding("履歴へ保存しました"), "クリップボードのテキストを履歴へ保存しました。");
}

// Copies made since an older history.json was written back while the program was stopped, when the file that
// told of them is lost too: a large history (its changes go through the journal) without the record of the last
// write, a small one without its safety copy. The undo copy the delete left holds them: the start keeps them, the
// deleted row stays out, and a second start shows the same.
TEST_F(HistoryFilesJourney, CopiesMadeSinceAnOlderHistoryOutliveTheRecordOrSafetyCopyLostBesideIt) {
  struct Case {
    const char* name;
    bool large;
    const char* lost;
  };
  const Case cases[] = {{"a large history without history.json.written", true, "history.json.written"},
                        {"a small history without history.json.bak", false, "history.json.bak"}};
  const auto saved = [&](const std::string& text) {
    for (const char* name : {"history.json", "history.json.journal"}) {
      if (test::read_file_text(data() / name).find(text) != std::string::npos) return true;
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    if (c.large) write_large_history();
    const std::string tag = std::string(c.large ? "large " : "small ") + home_.path().string() + " ";
    ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_TRUE(test::xclip_copy(tag + "one"));
    ASSERT_TRUE(wait_for([&] { return saved(tag + "one"); }, 20s));
    stop_child(program_);
    program_ = -1;
    const std::string older = test::read_file_text(history());

    ASSERT_NO_FATAL_FAILURE(start_program());
    for (const char* text : {"two", "three"}) {
      ASSERT_TRUE(test::xclip_copy(tag + text));
      ASSERT_TRUE(wait_for([&] { return saved(tag + text); }, 20s)) << text;
    }
    ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
    press("Down");
    ASSERT_TRUE(wait_for([&] { return !control_text("history-selected-state").empty(); })) << "no row selected";
    (void)delete_selected_row();
    press("Escape");
    // A start takes what the clipboard holds as a copy: not the deleted text.
    ASSERT_TRUE(test::xclip_copy(tag + "after the delete"));
    ASSERT_TRUE(wait_for([&] { return saved(tag + "after the delete"); }, 20s));
    stop_child(program_);
    program_ = -1;
    const auto texts_of = [&] { return stored_history_texts().value_or(std::vector<std::string>()); };
    const auto saved_texts = texts_of();
    ASSERT_EQ(std::ranges::count(saved_texts, tag + "three"), 0) << "the newest row was not the one deleted";
    ASSERT_EQ(std::ranges::count(saved_texts, tag + "two"), 1);

    write(history(), older);
    fs::remove(data() / c.lost);
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start == 0 ? "the first start" : "a second start");
      ASSERT_NO_FATAL_FAILURE(start_program());
      EXPECT_TRUE(wait_for([&] { return std::ranges::count(texts_of(), tag + "two") == 1; }, 20s))
          << "the copy made since is lost";
      const auto texts = texts_of();
      EXPECT_EQ(std::ranges::count(texts, tag + "one"), 1);
      EXPECT_EQ(std::ranges::count(texts, tag + "three"), 0) << "the deleted row came back";
      ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+alt+v"));
      EXPECT_TRUE(wait_for([&] { return control_rect("history-row-" + stored_history_id(tag + "two")).has_value(); }))
          << "the copy made since is not listed";
      (void)run({"import", "-window", "root",
                 (screenshot_folder() / ("history-copies-since-" + std::string(c.large ? "large" : "small") +
                                         std::to_string(start) + ".png")).string()});
      press("Escape");
      stop_child(program_);
      program_ = -1;
    }
  }
}

// While the program runs, the user redacts a secret in history.json by hand (another program in the test's place),
// and pins that row in the program. The next copy keeps the row as the user wrote it, pinned, on disk and on
// screen: the old text is not written back.
TEST_F(HistoryFilesJourney, ARowAnotherProgramEditedKeepsItsEdit) {
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (const char* text : {"one", "secret pw 123", "three"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  auto items = nlohmann::json::parse(test::read_file_text(history()));
  std::string secret;
  for (auto& item : items) {
    if (item["OriginalClipboardData"].value("TextData", "") != "secret pw 123") continue;
    secret = item["Id"];
    item["OriginalClipboardData"]["TextData"] = "[redacted]";
  }
  ASSERT_FALSE(secret.empty());
  write(history(), items.dump(2));

  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(select_history_row(secret));
  press("p");
  const auto pinned_in_file = [&] {
    const auto written = nlohmann::json::parse(test::read_file_text(history()), nullptr, false);
    if (!written.is_array()) return false;
    return std::ranges::any_of(written, [&](const nlohmann::json& item) {
      return item.value("Id", "") == secret && item.value("IsPinned", false);
    });
  };
  EXPECT_TRUE(wait_for(pinned_in_file)) << test::read_file_text(history());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("four"));
  const std::string written = test::read_file_text(history());
  EXPECT_EQ(written.find("secret pw 123"), std::string::npos) << "the old text was written back";
  EXPECT_NE(written.find("[redacted]"), std::string::npos) << written;
  EXPECT_TRUE(pinned_in_file()) << "the pin made in the program was lost";
  EXPECT_TRUE(wait_for([&] { return control_text("history-preview-text-" + secret) == "[redacted]"; }))
      << control_text("history-preview-text-" + secret);
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-row-edited-elsewhere.png").string()});
}

// With MaxHistoryItems 3 another program adds two rows to a full history.json: the list written at the next copy
// holds three, the oldest gone first, and the copy after it drops only the oldest of those.
TEST_F(HistoryFilesJourney, AHistoryMergedFromAnotherProgramKeepsTheItemLimit) {
  fs::create_directories(data());
  fs::permissions(data(), fs::perms::owner_all);
  write(data() / "settings.json", nlohmann::json{{"MaxHistoryItems", 3}}.dump());
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (const char* text : {"one", "two"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  auto items = nlohmann::json::parse(test::read_file_text(history()));
  ASSERT_EQ(items.size(), 3u);
  items.insert(items.begin(), text_item("0d0e6b55-9a1c-4c2e-8f3a-5d7e2b1a4c91", "added 1", 1));
  items.insert(items.begin(), text_item("0d0e6b55-9a1c-4c2e-8f3a-5d7e2b1a4c92", "added 2", 2));
  write(history(), items.dump(2));

  ASSERT_NO_FATAL_FAILURE(copy_and_wait("three"));
  const auto merged = stored_history_texts();
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->size(), 3u) << test::read_file_text(history());
  EXPECT_EQ(std::ranges::count(*merged, "one"), 0) << "the oldest stayed";
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == "履歴: 3件"; })) << control_text("history-state");
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-merged-within-the-limit.png").string()});

  ASSERT_NO_FATAL_FAILURE(copy_and_wait("four"));
  EXPECT_EQ(stored_history_texts(), (std::vector<std::string>{"four", (*merged)[0], (*merged)[1]}));
}

// At the 64 MiB document limit a copy pushes out the oldest unpinned rows until it fits; beside pinned rows that
// fill the document, a copy too large is not kept, and the status line says why.
TEST_F(HistoryFilesJourney, ACopyAtTheDocumentLimitIsKeptOrRefusedOnScreen) {
  constexpr int kItems = 16;  // of 4 MB: the document holds them and a small copy, not one more of 4 MB
  const std::string large = "a large copy " + std::string(4'000'000, 'l');
  const auto holds_large = [&](const std::vector<std::string>& texts) {
    return std::ranges::count_if(texts, [](const std::string& text) { return text.starts_with("a large copy "); });
  };
  write_history(kItems, 4'000'000);
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_TRUE(test::xclip_copy(large));
  std::optional<std::vector<std::string>> texts;
  EXPECT_TRUE(wait_for([&] {
    texts = stored_history_texts();
    return texts && !texts->empty() && texts->front().starts_with("a large copy ");
  }, 60s)) << "the copy is not first in history.json";
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->size(), static_cast<size_t>(kItems + 1));  // the copy and the one before it in, the oldest out
  EXPECT_TRUE(std::ranges::none_of(*texts, [](const std::string& text) { return text.starts_with("item 15x"); }));
  EXPECT_TRUE(std::ranges::any_of(*texts, [](const std::string& text) { return text.starts_with("item 14x"); }));
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == "履歴: 17件"; })) << control_text("history-state");
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-copy-pushed-out-the-oldest.png").string()});
  stop_child(program_);
  program_ = -1;

  // A history of its own, not an older copy of the one the program wrote: its record and removals go too (its
  // rows reuse the Ids of the rows trimmed above, which the removals name).
  fs::remove(data() / "history.json.written");
  fs::remove(data() / "history.json.removed");
  write_history(kItems, 4'000'000, true);
  const std::string pinned = test::read_file_text(history());
  ASSERT_TRUE(test::xclip_copy("between " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(test::xclip_copy(large));
  const std::string status = status_holding("大きすぎて", 60s);
  EXPECT_NE(status.find("64 MiB"), std::string::npos) << status;
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-copy-too-large.png").string()});
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("small " + home_.path().string()));
  texts = stored_history_texts();
  ASSERT_TRUE(texts);
  EXPECT_EQ(holds_large(*texts), 0) << "a copy that cannot fit was kept";
  EXPECT_EQ(texts->size(), static_cast<size_t>(kItems + 2));  // every pinned row, "between" and the small copy
}

std::vector<std::string> sorted(std::vector<std::string> texts) {
  std::ranges::sort(texts);
  return texts;
}

// The user deletes a row (the undo copy keeps it) and copies again; while the program is stopped a cleaner
// deletes history.json.bak and the user redacts one row of history.json by hand. The start keeps every row of
// the file, the edit included, on disk and in the list.
TEST_F(HistoryFilesJourney, AHistoryEditedWhileStoppedWithoutItsSafetyCopyLosesNoRow) {
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (const char* text : {"one", "two", "three"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  std::string one;
  for (const auto& item : nlohmann::json::parse(test::read_file_text(history()))) {
    if (item["OriginalClipboardData"].value("TextData", "") == "one") one = item["Id"];
  }
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(select_history_row(one));
  ASSERT_EQ(delete_selected_row(), one);
  ASSERT_TRUE(wait_for([&] { return test::read_file_text(history()).find(one) == std::string::npos; }));
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("four"));
  stop_child(program_);
  program_ = -1;

  ASSERT_TRUE(fs::exists(data() / "history.json.undo"));
  fs::remove(data() / "history.json.bak");
  auto items = nlohmann::json::parse(test::read_file_text(history()));
  ASSERT_EQ(items[2]["OriginalClipboardData"]["TextData"], "two");
  items[2]["OriginalClipboardData"]["TextData"] = "[redacted]";
  write(history(), items.dump(2));
  const auto restored = stored_history_texts();
  ASSERT_TRUE(restored);

  ASSERT_NO_FATAL_FAILURE(start_program());
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  const std::string listed = "履歴: " + std::to_string(restored->size()) + "件";
  EXPECT_TRUE(wait_for([&] { return control_text("history-state") == listed; })) << control_text("history-state");
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-edited-without-safety-copy.png").string()});
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("five"));
  auto expected = *restored;
  expected.push_back("five");
  EXPECT_EQ(sorted(stored_history_texts().value_or(std::vector<std::string>{})), sorted(expected))
      << test::read_file_text(history());
}

// A user restores settings.json (MaxHistoryItems 3000) and a 500-row history.json from a backup into a folder
// where the program started once with the default limit: all 500 rows are kept.
TEST_F(HistoryFilesJourney, AHistoryOf500RowsRestoredWithALimitOf3000KeepsThemAll) {
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("one"));
  stop_child(program_);
  program_ = -1;

  write(data() / "settings.json", nlohmann::json{{"MaxHistoryItems", 3000}}.dump());
  write_history(500, 100);
  ASSERT_NO_FATAL_FAILURE(start_program());
  const auto restored_rows = [&] {
    const auto texts = stored_history_texts().value_or(std::vector<std::string>{});
    return std::ranges::count_if(texts, [](const std::string& text) { return text.starts_with("item "); });
  };
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("two"));
  EXPECT_EQ(restored_rows(), 500) << "restored rows were cut";
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  // The list shows what history.json holds: the restored rows, the copy, and what the store kept of its own.
  const size_t rows = stored_history_texts().value_or(std::vector<std::string>{}).size();
  EXPECT_GE(rows, 501u);
  std::string state;
  EXPECT_TRUE(wait_for([&] {
    state = control_text("history-state");
    return state == "履歴: " + std::to_string(rows) + "件";
  })) << state;
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-restored-500-rows.png").string()});
}

// A backup tool keeps history.json; the user then pins a row; the tool writes its copy back while the program
// is stopped. The pin made since holds at the start, on disk and in the list.
TEST_F(HistoryFilesJourney, AnOlderHistoryWrittenBackUndoesNoPinMadeSince) {
  ASSERT_TRUE(test::xclip_copy("before " + home_.path().string()));
  ASSERT_NO_FATAL_FAILURE(start_program());
  for (const char* text : {"one", "two", "three"}) ASSERT_NO_FATAL_FAILURE(copy_and_wait(text));
  const std::string older = test::read_file_text(history());
  std::string two;
  for (const auto& item : nlohmann::json::parse(older)) {
    if (item["OriginalClipboardData"].value("TextData", "") == "two") two = item["Id"];
  }
  ASSERT_FALSE(two.empty());
  const auto pinned_in_file = [&] {
    const auto written = nlohmann::json::parse(test::read_file_text(history()), nullptr, false);
    return written.is_array() && std::ranges::any_of(written, [&](const nlohmann::json& item) {
             return item.value("Id", "") == two && item.value("IsPinned", false);
           });
  };

  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(select_history_row(two));
  press("p");
  ASSERT_TRUE(wait_for(pinned_in_file)) << test::read_file_text(history());
  stop_child(program_);
  program_ = -1;

  write(history(), older);
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("four"));
  EXPECT_TRUE(pinned_in_file()) << "the pin made since the copy was taken is undone";
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(select_history_row(two));
  (void)run({"import", "-window", "root", (screenshot_folder() / "history-pin-kept-over-older-copy.png").string()});
}

}  // namespace
}  // namespace rararodar
