#pragma once

// The history page of the real program as a user sees it: which rows are in its list's view and where, which
// row is selected, whether each row's pin and menu glyphs are drawn in their own rectangles and whether
// anything is drawn where no row is. For the journeys and the random sequences of the history page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"

namespace rararodar {

// A screenshot of the whole screen, read once for its pixels.
class ScreenPixels {
 public:
  static std::optional<ScreenPixels> take(const std::filesystem::path& path) {
    const auto taken = run({"import", "-window", "root", "-depth", "8", "ppm:" + path.string()});
    if (!taken || taken->exit_status != 0) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    if (!(in >> magic >> width >> height >> depth) || magic != "P6" || depth != 255 || width <= 0 || height <= 0) {
      return std::nullopt;
    }
    in.get();  // the one blank after the header
    ScreenPixels pixels;
    pixels.width_ = width;
    pixels.height_ = height;
    pixels.rgb_.assign(std::istreambuf_iterator<char>(in), {});
    if (pixels.rgb_.size() < static_cast<std::size_t>(width) * height * 3) return std::nullopt;
    return pixels;
  }

  // How many colours the pixels inside `rect` have: 1 for a plain fill, more where a glyph is drawn.
  std::size_t colours_in(const ScreenRect& rect) const {
    std::set<std::tuple<char, char, char>> colours;
    for (int y = std::max(0, rect.y); y < std::min(height_, rect.y + rect.height); ++y) {
      for (int x = std::max(0, rect.x); x < std::min(width_, rect.x + rect.width); ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
        colours.emplace(rgb_[at], rgb_[at + 1], rgb_[at + 2]);
      }
    }
    return colours.size();
  }
  // The pixel at `at`, as 0xRRGGBB; 0 outside the screen.
  int rgb_at(Point at) const {
    if (at.x < 0 || at.y < 0 || at.x >= width_ || at.y >= height_) return 0;
    const std::size_t i = (static_cast<std::size_t>(at.y) * width_ + at.x) * 3;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(rgb_[i + k]); };
    return byte(0) << 16 | byte(1) << 8 | byte(2);
  }

 private:
  int width_ = 0, height_ = 0;
  std::string rgb_;
};

// `rect` less `margin` pixels on every side: what a button holds inside its frame.
inline ScreenRect inside(const ScreenRect& rect, int margin) {
  return {rect.x + margin, rect.y + margin, rect.width - 2 * margin, rect.height - 2 * margin};
}

inline std::string text_of(const ScreenRect& rect) {
  std::ostringstream out;
  out << rect;
  return out.str();
}

// One row the list shows, where it is on the screen.
struct ShownRow {
  std::string id;
  ScreenRect rect;
  bool operator==(const ShownRow&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const ShownRow& row) { return out << row.id << "@" << row.rect.y; }

// What the history page shows now.
struct PageView {
  ScreenRect list;               // the list's view
  std::vector<ShownRow> rows;    // the rows in the list's view, top first
  std::string selected;          // the selected row's id as the page tells assistive technology, empty for none
  std::string status;            // the page's hidden status text: "N history item(s)"
  bool search_has_keys = false;  // the search field holds the keys
  bool operator==(const PageView&) const = default;
};

inline std::string describe(const PageView& view) {
  std::ostringstream out;
  out << "list " << view.list << ", selected \"" << view.selected << "\", " << view.status
      << (view.search_has_keys ? ", keys in the search field" : ", keys elsewhere") << ", rows in view:";
  for (const auto& row : view.rows) out << " " << row.id << "@" << row.rect.y;
  return out.str();
}

class HistoryPageJourney : public ProgramJourney {
 protected:
  // The status text (in Japanese, as the page tells it) of a list of `count` rows.
  static std::string status_of(std::size_t count) {
    return count == 0 ? "一致する履歴はありません。" : "履歴: " + std::to_string(count) + "件";
  }

  // What the page shows of the rows `ids` (the ones the list should hold, in their order).
  PageView read_view(const std::vector<std::string>& ids) {
    PageView view;
    if (const auto list = control_rect("history-list")) view.list = list->rect;
    for (const auto& id : ids) {
      const auto row = control_rect("history-row-" + id);
      if (!row || !row->visible) continue;
      const bool overlaps =
          row->rect.y < view.list.y + view.list.height && row->rect.y + row->rect.height > view.list.y;
      if (overlaps) view.rows.push_back({id, row->rect});
    }
    std::ranges::sort(view.rows, {}, [](const ShownRow& row) { return row.rect.y; });
    view.selected = control_text("history-selected-state");
    view.status = control_text("history-state");
    const auto field = control_rect("search-input");
    view.search_has_keys = field && field->visible && field->focus;
    return view;
  }

  // The page once it holds `ids` and stays as it is; the last view read when it does not within the limit.
  PageView settled_view(const std::vector<std::string>& ids, std::chrono::milliseconds limit = 20s) {
    PageView view;
    const auto settled = [&] {
      view = read_view(ids);
      if (view.status != status_of(ids.size())) return false;
      std::this_thread::sleep_for(150ms);
      const PageView again = read_view(ids);
      const bool same = again == view;
      view = again;
      return same;
    };
    (void)wait_for(settled, limit);
    return view;
  }

  // Where the rows in view break from a list that holds `ids` in that order, drawn top down from its first row
  // with no gap: none when they do not.
  static std::vector<std::string> row_faults(const PageView& view, const std::vector<std::string>& ids) {
    std::vector<std::string> faults;
    if (ids.empty()) return faults;
    if (view.rows.empty()) return {"no row in view of a list of " + std::to_string(ids.size())};
    const auto first = std::ranges::find(ids, view.rows.front().id);
    const auto index_of_first = static_cast<std::size_t>(first - ids.begin());
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
      const std::size_t index = index_of_first + i;
      if (index >= ids.size() || ids[index] != view.rows[i].id) {
        faults.push_back("row " + std::to_string(i + 1) + " in view is " + view.rows[i].id + ", not " +
                         (index < ids.size() ? ids[index] : std::string("past the list's end")));
        return faults;
      }
      if (i > 0 && view.rows[i].rect.y != view.rows[i - 1].rect.y + view.rows[i - 1].rect.height) {
        faults.push_back("row " + view.rows[i].id + " is not right below the row above it");
      }
    }
    if (view.rows.front().rect.y > view.list.y) {
      faults.push_back("a blank band of " + std::to_string(view.rows.front().rect.y - view.list.y) +
                       " px above the first row in view");
    }
    const ShownRow& last = view.rows.back();
    if (last.id != ids.back() && last.rect.y + last.rect.height < view.list.y + view.list.height) {
      faults.push_back("a blank band below row " + last.id + " with rows left below it");
    }
    return faults;
  }

  static bool whole_in_view(const PageView& view, const std::string& id) {
    return std::ranges::any_of(view.rows, [&](const ShownRow& row) {
      return row.id == id && row.rect.y >= view.list.y &&
             row.rect.y + row.rect.height <= view.list.y + view.list.height;
    });
  }

  // The row drawn with the selection's fill, told by the fill left of its pin button: the one row whole in view
  // whose fill differs from the others'; empty when none does, nothing when that cannot be told (two rows or
  // fewer).
  static std::optional<std::string> drawn_selection(const PageView& view, const ScreenPixels& shot) {
    std::vector<std::pair<std::string, int>> fills;
    for (const auto& row : view.rows) {
      if (whole_in_view(view, row.id)) fills.emplace_back(row.id, shot.rgb_at({row.rect.x + 2, row.rect.centre().y}));
    }
    if (fills.size() < 3) return std::nullopt;
    const auto count_of = [&](int fill) {
      return std::ranges::count(fills, fill, &std::pair<std::string, int>::second);
    };
    const int usual = std::ranges::max(fills, {}, [&](const auto& row) { return count_of(row.second); }).second;
    std::string differing;
    for (const auto& [id, fill] : fills) {
      if (fill != usual) differing += (differing.empty() ? "" : " and ") + id;
    }
    return differing;
  }

  // Where the screen shows a row whole without its pin or menu glyph, the selection's fill on another row than
  // `selected` (when that is whole in view) or a glyph in the drag bar's empty left part: none when all is drawn
  // where it belongs.
  std::vector<std::string> paint_faults(const PageView& view, const std::string& selected,
                                        const std::string& shot_name) {
    const auto shot = ScreenPixels::take(screenshot_folder() / (shot_name + ".ppm"));
    if (!shot) return {"no screenshot"};
    std::vector<std::string> faults;
    if (const auto drawn = drawn_selection(view, *shot); drawn && whole_in_view(view, selected) && *drawn != selected) {
      faults.push_back("the row drawn selected is \"" + *drawn + "\", not " + selected);
    }
    for (const auto& row : view.rows) {
      if (!whole_in_view(view, row.id)) continue;
      for (const char* button : {"history-pin-", "history-menu-"}) {
        const auto control = control_rect(button + row.id);
        if (!control || !control->visible) {
          faults.push_back(std::string(button) + row.id + " is not shown");
        } else if (shot->colours_in(inside(control->rect, 3)) < 3) {
          faults.push_back(std::string(button) + row.id + " draws no glyph at " + text_of(control->rect));
        }
      }
    }
    const auto bar = control_rect("window-drag-bar");
    const auto grip = control_rect("drag_bar_grip");
    if (!bar || !grip) {
      faults.push_back("no drag bar");
      return faults;
    }
    const ScreenRect corner{bar->rect.x + 2, bar->rect.y + 2, std::min(120, grip->rect.x - bar->rect.x - 8),
                            bar->rect.height - 4};
    if (shot->colours_in(corner) != 1) {
      faults.push_back("something is drawn in the window's top-left corner " + text_of(corner));
    }
    return faults;
  }

  // The stored history items, newest first; none while history.json cannot be read.
  nlohmann::json stored_items() {
    auto items = nlohmann::json::parse(test::read_file_text(home_.path() / "data" / "Rararodar" / "history.json"),
                                       nullptr, false);
    return items.is_array() ? items : nlohmann::json::array();
  }
  std::vector<std::string> stored_ids() {
    std::vector<std::string> ids;
    for (const auto& item : stored_items()) ids.push_back(item.value("Id", ""));
    return ids;
  }
  std::set<std::string> stored_pins() {
    std::set<std::string> pinned;
    for (const auto& item : stored_items()) {
      if (item.value("IsPinned", false)) pinned.insert(item.value("Id", ""));
    }
    return pinned;
  }

  // A history of `count` texts written before the start, the first the newest: "<word> row <n>", the word
  // cycling through `words`. Their ids are history_id(n).
  static std::string history_id(int number) {
    char id[40];
    std::snprintf(id, sizeof id, "7c2d5e10-0000-4000-8000-%012d", number);
    return id;
  }
  void write_history(int count, const std::vector<std::string>& words) {
    const auto data = home_.path() / "data" / "Rararodar";
    std::filesystem::create_directories(data);
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    nlohmann::json items = nlohmann::json::array();
    char stamp[32];
    for (int number = 0; number < count; ++number) {
      std::snprintf(stamp, sizeof stamp, "2024-05-01T12:%02d:%02d.000", 59 - number / 60, 59 - number % 60);
      nlohmann::json text = {
          {"DataType", 1},
          {"FilePathsData", nullptr},
          {"Formats", 1},
          {"HtmlData", nullptr},
          {"ImageFilePath", nullptr},
          {"TextData", words[static_cast<std::size_t>(number) % words.size()] + " row " + std::to_string(number)}};
      items.push_back({{"Id", history_id(number)},
                       {"Timestamp", stamp},
                       {"TransformationName", "クリップボード取得"},
                       {"OriginalDataType", 1},
                       {"OriginalClipboardData", std::move(text)},
                       {"ResultDataType", nullptr},
                       {"ResultClipboardData", nullptr},
                       {"IsPinned", false}});
    }
    std::ofstream(data / "history.json", std::ios::binary) << items.dump(2);
  }

  // Starts the program over the history written and waits until it answers.
  void start_program() {
    program_ = start_child({RARARODAR_EXECUTABLE});
    ASSERT_TRUE(wait_for_started()) << "the program did not start";
  }
  // Escape, and the window is hidden.
  void hide_with_escape() {
    press("Escape");
    ASSERT_TRUE(wait_for([&] { return !window_shown(); })) << "Escape did not hide the window";
  }
  int let_go_count() { return std::atoi(control_text("let-go-count").c_str()); }
  // Escape, and the window stays hidden until its let-go has run.
  void hide_past_the_let_go() {
    const int before = let_go_count();
    ASSERT_NO_FATAL_FAILURE(hide_with_escape());
    ASSERT_TRUE(wait_for([&] { return let_go_count() > before; }, 60s)) << "the hidden window's let-go never ran";
  }
  void rest_pointer_off_the_window() { (void)run({"xdotool", "mousemove", "0", "1079"}); }
};

}  // namespace rararodar
