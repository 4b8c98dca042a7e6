// Random sequences of what a user does on the history page of the real program (scroll by the wheel and the
// keys, select, copy with the window shown or hidden, pin and unpin by the p key and the row menu, delete,
// clear, undo, search, turn to another page and back, hide for a moment or past the let-go, lose the row the view
// was kept at while hidden, show by the history hotkey, the main hotkey or the tray icon and the navigation, the
// palette or the tray menu), each show checked against a plain model of the list: its rows in view in order and
// drawn whole with their glyphs, none missing and no blank band, the selected row in view where the user left it
// (the page at its top once that row went), nothing drawn over the drag bar and the keys in the search field.
//
// RARARODAR_PAGE_SEED=n runs sequence n alone, printing its steps when it fails; RARARODAR_PAGE_SEQUENCES
// (default 4) and RARARODAR_PAGE_STEPS (default 14) set the budget of a longer run, from
// RARARODAR_PAGE_FIRST_SEED (default 1). The let-go is shortened to 1.5 s for the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/journeys/history_page_view.h"

namespace rararodar {
namespace {

std::uint64_t environment_number(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

std::string lowered(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

constexpr int kStartRows = 40;
// The test's MaxHistoryItems: below the rows written, so that every copy trims the oldest unpinned row.
constexpr std::size_t kMaxRows = 32;
const std::vector<std::string> kWords = {"amber", "cobalt", "olive"};

// The list as the user made it: every row with its pin, newest first; the search; the selected row; where the
// keys are.
struct PageModel {
  struct Row {
    std::string id;
    std::string text;
    bool pinned = false;
    int age = 0;  // higher is newer
  };
  std::vector<Row> rows;
  std::vector<Row> undoable;     // what the last delete or clear took
  std::set<std::string> undone;  // the rows an undo brought back
  std::string search;
  std::string selected;
  bool keys_in_search = true;
  int newest_age = kStartRows;

  // The ids the list shows: the rows the search matches, the pinned ones first, each part newest first.
  std::vector<std::string> listed() const {
    std::vector<const Row*> shown;
    for (const auto& row : rows) {
      if (lowered(row.text).find(lowered(search)) != std::string::npos) shown.push_back(&row);
    }
    std::ranges::stable_sort(
        shown, [](const Row* a, const Row* b) { return a->pinned != b->pinned ? a->pinned : a->age > b->age; });
    std::vector<std::string> ids;
    for (const Row* row : shown) ids.push_back(row->id);
    return ids;
  }
  Row* find(const std::string& id) {
    const auto at = std::ranges::find(rows, id, &Row::id);
    return at == rows.end() ? nullptr : &*at;
  }
  // A copy goes first; past the limit the oldest unpinned rows go.
  void copied(const std::string& id, const std::string& text) {
    rows.insert(rows.begin(), {id, text, false, ++newest_age});
    undoable.clear();
    while (rows.size() > kMaxRows) {
      const auto oldest = std::ranges::find_if(rows.rbegin(), rows.rend(), [](const Row& row) { return !row.pinned; });
      if (oldest == rows.rend()) break;
      rows.erase(std::next(oldest).base());
    }
  }
  // How many copies push the row `id` out past the limit; none when it stays (pinned, or not held).
  std::optional<int> copies_that_trim(const std::string& id) const {
    PageModel after = *this;
    if (after.find(id) == nullptr) return std::nullopt;
    for (int copies = 1; copies <= static_cast<int>(kMaxRows); ++copies) {
      after.copied("trim " + std::to_string(copies), "");
      if (after.find(id) == nullptr) return copies;
    }
    return std::nullopt;
  }
  void toggle_pin(const std::string& id) {
    if (Row* row = find(id)) row->pinned = !row->pinned;
    undoable.clear();
  }
  void remove(const std::function<bool(const Row&)>& taken) {
    undoable.clear();
    std::erase_if(rows, [&](const Row& row) {
      const bool removed = taken(row);
      if (removed) undoable.push_back(row);
      return removed;
    });
  }
  void undo() {
    for (const auto& row : undoable) undone.insert(row.id);
    rows.insert(rows.end(), undoable.begin(), undoable.end());
    std::ranges::sort(rows, [](const Row& a, const Row& b) { return a.age > b.age; });
    undoable.clear();
  }
  // Up, Down, Home and End move the selection through the listed rows; Down from the search field takes the
  // keys to the list and selects the first row.
  void move(const std::string& key) {
    const auto ids = listed();
    if (ids.empty()) return;
    const int count = static_cast<int>(ids.size());
    const auto at = std::ranges::find(ids, selected);
    const int current = at == ids.end() ? -1 : static_cast<int>(at - ids.begin());
    int next = current;
    if (key == "Down" && keys_in_search) {
      next = 0;
      keys_in_search = false;
    } else if (key == "Down") {
      next = current < 0 ? 0 : current < count - 1 ? current + 1 : 0;
    } else if (key == "Up") {
      next = (current > 0 ? current : count) - 1;
    } else if (key == "Home") {
      next = 0;
    } else if (key == "End") {
      next = count - 1;
    } else {
      return;
    }
    selected = ids[static_cast<std::size_t>(next)];
  }
};

// Where the list's view is expected once the page shows: as the hide left it, anywhere (the list changed
// meanwhile), or at its top (turned to from another page, which builds it anew).
enum class Place { as_left, anywhere, at_top };
// The roads by which a user shows the page.
enum class Road { history_hotkey, main_hotkey_and_turn, palette, tray_icon_and_turn, tray_menu };

class HistoryPageModel : public HistoryPageJourney {
 protected:
  void SetUp() override {
    ::setenv("RARARODAR_TEST_LET_GO_MS", "1500", 1);
    ASSERT_NO_FATAL_FAILURE(HistoryPageJourney::SetUp());
    if (!x11_tray_running()) tray_ = start_child({"trayer", "--edge", "top", "--align", "right"});
    ASSERT_TRUE(wait_for([] { return x11_tray_running(); }, 20s)) << "the tray did not come up";
  }
  void TearDown() override {
    HistoryPageJourney::TearDown();
    ::unsetenv("RARARODAR_TEST_LET_GO_MS");
  }

  // Runs sequence `seed` of `steps` steps on a fresh program; false at the first fault.
  bool run_sequence(std::uint64_t seed, std::uint64_t steps) {
    seed_ = seed;
    random_.seed(seed);
    model_ = PageModel{};
    log_.clear();
    faults_.clear();
    copies_ = 0;
    shown_ = false;
    if (!start_fresh()) return false;
    log("a fresh start over " + std::to_string(kStartRows) + " rows and a copy");
    for (std::uint64_t step = 0; step < steps && faults_.empty(); ++step) {
      if (!shown_) {
        hide_and_show(false);
      } else {
        shown_step();
      }
    }
    return faults_.empty();
  }

  std::string report() const {
    std::string text = "seed " + std::to_string(seed_) + " (RARARODAR_PAGE_SEED=" + std::to_string(seed_) + ")\n";
    for (std::size_t i = 0; i < log_.size(); ++i) text += "  " + std::to_string(i + 1) + ". " + log_[i] + "\n";
    for (const auto& fault : faults_) text += "  FAULT: " + fault + "\n";
    return text;
  }

 private:
  std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }
  void log(std::string step) { log_.push_back(std::move(step)); }
  void fault(std::string what) { faults_.push_back(std::move(what)); }
  void fault(const std::string& what, const PageView& view) { fault(what + "\n      " + describe(view)); }

  bool start_fresh() {
    if (program_ > 0) stop_child(program_);
    program_ = -1;
    std::error_code ignored;
    std::filesystem::remove_all(home_.path() / "data" / "Rararodar", ignored);
    std::filesystem::remove(control_socket(), ignored);
    write_history(kStartRows, kWords);
    std::ofstream(home_.path() / "data" / "Rararodar" / "settings.json")
        << nlohmann::json{{"MaxHistoryItems", kMaxRows}}.dump();
    program_ = start_child({RARARODAR_EXECUTABLE});
    if (!wait_for_started()) fault("the program did not start");
    // The start records what the clipboard holds (an earlier sequence's copy): the model starts from the
    // history once a copy of this sequence is stored after it.
    if (faults_.empty() && !copy_text("start of sequence " + std::to_string(seed_)))
      fault("the first copy was not stored");
    const auto ids = stored_ids();
    const auto texts = stored_history_texts().value_or(std::vector<std::string>{});
    for (std::size_t i = 0; i < ids.size() && i < texts.size(); ++i) {
      model_.rows.push_back({ids[i], texts[i], false, static_cast<int>(ids.size() - i)});
    }
    model_.newest_age = static_cast<int>(ids.size());
    return faults_.empty();
  }

  // The page once it lists what the model does; a fault when it lists something else.
  PageView listed_view() {
    const auto ids = model_.listed();
    PageView view = settled_view(ids);
    if (view.status != status_of(ids.size())) {
      const auto stored = stored_history_texts().value_or(std::vector<std::string>{});
      fault("the list holds \"" + view.status + "\", not " + status_of(ids.size()) + "; the store holds " +
                std::to_string(stored.size()) + " rows, the newest \"" + (stored.empty() ? "" : stored.front()) + "\"",
            view);
    }
    return view;
  }
  // After a step whose selection and keys the model leaves to the program: they are as the page shows them.
  void take_selection_from(const PageView& view) {
    model_.selected = view.selected;
    model_.keys_in_search = view.search_has_keys;
  }
  // A row whole in view other than the selected one and clear of the notice the page shows over the list's
  // bottom (a click there closes the notice), or none.
  std::optional<ShownRow> row_to_point_at(const PageView& view) {
    const auto notice = control_rect("notification_toast");
    const auto under_notice = [&](const ScreenRect& row) {
      return notice && notice->visible && row.y < notice->rect.y + notice->rect.height &&
             row.y + row.height > notice->rect.y;
    };
    std::vector<ShownRow> rows;
    for (const auto& row : view.rows) {
      if (whole_in_view(view, row.id) && row.id != model_.selected && !under_notice(row.rect)) rows.push_back(row);
    }
    if (rows.empty()) return std::nullopt;
    return rows[pick(rows.size())];
  }
  void click_at(Point at) {
    (void)run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "sleep", "0.2", "click", "1"});
    rest_pointer_off_the_window();
  }
  bool shown_control(const std::string& name) {
    const auto control = control_rect(name);
    return control && control->visible;
  }
  // Clicks the confirmation's 実行 once it asks.
  bool accept_confirmation() {
    if (!wait_for([&] { return shown_control("history-confirm-accept"); }, 20s)) return false;
    const auto accept = control_rect("history-confirm-accept");
    click_at(accept->rect.centre());
    return wait_for([&] { return !shown_control("history-confirm-accept"); }, 20s);
  }
  bool copy_text(const std::string& text) {
    if (!test::xclip_copy(text)) return false;
    const auto stored_first = [&] {
      const auto texts = stored_history_texts();
      return texts && !texts->empty() && texts->front() == text;
    };
    return wait_for(stored_first, 20s);
  }
  void copy_step(const std::string& when) {
    const std::string text =
        kWords[pick(kWords.size())] + " copy " + std::to_string(seed_) + "-" + std::to_string(++copies_);
    log("copy \"" + text + "\" by xclip " + when);
    if (!copy_text(text)) return fault("the copy was not stored");
    model_.copied(stored_ids().front(), text);
  }

  void shown_step() {
    const std::size_t roll = pick(100);
    if (roll < 25) return hide_and_show(true);
    const PageView view = listed_view();
    if (!faults_.empty()) return;
    if (roll < 33) return wheel_step(view);
    if (roll < 47) return key_step();
    if (roll < 53) return click_row_step(view);
    if (roll < 58) {
      copy_step("with the window shown");
      if (faults_.empty()) take_selection_from(listed_view());
      return;
    }
    if (roll < 64) return pin_by_key_step();
    if (roll < 69) return pin_by_menu_step(view);
    if (roll < 74) return delete_step();
    if (roll < 77) return clear_step();
    if (roll < 81) return undo_step();
    if (roll < 89) return search_step();
    return page_change_step();
  }

  void wheel_step(const PageView& view) {
    const int notches = 1 + static_cast<int>(pick(6));
    const bool down = pick(3) != 0;
    log("wheel " + std::to_string(notches) + (down ? " down" : " up"));
    const Point over = view.list.centre();
    (void)run({"xdotool", "mousemove", std::to_string(over.x), std::to_string(over.y), "sleep", "0.2", "click",
               "--repeat", std::to_string(notches), "--delay", "60", down ? "5" : "4"});
    rest_pointer_off_the_window();
  }
  void key_step() {
    static const std::vector<std::string> keys = {"Down", "Down", "Up", "Home", "End", "Next", "Prior"};
    const std::string key = keys[pick(keys.size())];
    const int times = key == "Down" || key == "Up" ? 1 + static_cast<int>(pick(6)) : 1;
    log("press " + key + (times > 1 ? " x" + std::to_string(times) : ""));
    for (int i = 0; i < times; ++i) {
      press(key);
      model_.move(key);
    }
    // Page Up and Page Down scroll the view; what they do to the selection is the page's.
    if (key == "Next" || key == "Prior") take_selection_from(listed_view());
  }
  void click_row_step(const PageView& view) {
    const auto row = row_to_point_at(view);
    if (!row) return key_step();
    log("click row " + row->id);
    const auto content = control_rect("history-content-" + row->id);
    if (!content) return fault("row " + row->id + " has no content area");
    click_at(content->rect.centre());
    model_.selected = row->id;
    model_.keys_in_search = false;
  }
  void pin_by_key_step() {
    if (model_.keys_in_search || model_.selected.empty()) return key_step();
    const bool pinned = model_.find(model_.selected)->pinned;
    log(std::string(pinned ? "unpin" : "pin") + " the selected row " + model_.selected + " by p");
    press("p");
    const std::string id = model_.selected;
    model_.toggle_pin(id);
    if (!wait_for([&] { return stored_pins().contains(id) != pinned; }, 20s)) return fault("p changed no pin");
    take_selection_from(listed_view());
  }
  void pin_by_menu_step(const PageView& view) {
    const auto row = row_to_point_at(view);
    if (!row) return key_step();
    const bool pinned = model_.find(row->id)->pinned;
    log(std::string(pinned ? "unpin" : "pin") + " row " + row->id + " by its menu");
    const auto menu = control_rect("history-menu-" + row->id);
    if (!menu) return fault("row " + row->id + " has no menu button");
    click_at(menu->rect.centre());
    if (!wait_for([&] { return shown_control("context-menu-tertiary"); }, 20s))
      return fault("the row menu did not open");
    click_at(control_rect("context-menu-tertiary")->rect.centre());
    model_.toggle_pin(row->id);
    if (!wait_for([&] { return stored_pins().contains(row->id) != pinned; }, 20s)) {
      return fault("the menu changed no pin");
    }
    (void)wait_for([&] { return !shown_control("row-context-menu"); }, 20s);
    take_selection_from(listed_view());
  }
  void delete_step() {
    if (model_.keys_in_search || model_.selected.empty()) return key_step();
    log("delete the selected row " + model_.selected + " (Delete, 実行)");
    press("Delete");
    if (!accept_confirmation()) return fault("the delete asked nothing or its dialog stayed");
    const std::string id = model_.selected;
    model_.remove([&](const PageModel::Row& row) { return row.id == id; });
    take_selection_from(listed_view());
  }
  void clear_step() {
    log("clear the unpinned rows");
    const auto clear = control_rect("history-clear-request");
    if (!clear || !clear->visible) return fault("no clear button");
    click_at(clear->rect.centre());
    if (!accept_confirmation()) return fault("the clear asked nothing or its dialog stayed");
    model_.remove([](const PageModel::Row& row) { return !row.pinned; });
    take_selection_from(listed_view());
  }
  void undo_step() {
    if (model_.undoable.empty()) return key_step();
    log("undo by Ctrl+Z");
    press("ctrl+z");
    model_.undo();
    take_selection_from(listed_view());
  }
  void search_step() {
    static const std::vector<std::string> searches = {"amber", "olive", "row 2", "copy", "zzz", "", ""};
    const std::string search = searches[pick(searches.size())];
    log(search.empty() ? "empty the search field" : "search \"" + search + "\"");
    const auto field = control_rect("search-input");
    if (!field || !field->visible) return fault("no search field");
    click_at(field->rect.centre());
    press("ctrl+a");
    if (search.empty()) {
      press("BackSpace");
    } else {
      (void)run({"xdotool", "type", "--delay", "30", search});
    }
    if (!wait_for([&] { return control_text("search-input") == search; }, 20s)) {
      return fault("the search field holds \"" + control_text("search-input") + "\"");
    }
    model_.search = search;
    model_.keys_in_search = true;
    take_selection_from(listed_view());
  }
  void page_change_step() {
    log("turn to the home page and back by the navigation");
    const PageView left = listed_view();
    if (!turn_by_navigation("home-button")) return;
    if (!wait_for([&] { return !shown_control("history-list"); }, 20s)) return fault("the home page did not show");
    if (!turn_by_navigation("history-button")) return;
    check_shown_page(left, Place::at_top, false);
  }
  bool turn_by_navigation(const std::string& button) {
    if (!wait_for([&] { return shown_control(button); }, 20s)) {
      fault("no " + button);
      return false;
    }
    click_at(control_rect(button)->rect.centre());
    return true;
  }

  // Hides (when shown) for a moment or past the let-go, maybe changes the list meanwhile, and shows the page
  // again.
  void hide_and_show(bool hide) {
    PageView left;
    Place place = hide ? Place::as_left : Place::anywhere;
    if (hide) {
      left = listed_view();
      if (!faults_.empty()) return;
      if (left.selected != model_.selected) {
        return fault("before the hide, the selected row told to assistive technology is not " + model_.selected, left);
      }
      const bool long_hide = pick(2) == 0;
      log(long_hide ? "Escape, hidden past the let-go" : "Escape, hidden a moment");
      const int let_goes = let_go_count();
      press("Escape");
      if (!wait_for([&] { return !window_shown(); }, 20s)) return fault("Escape did not hide the window");
      shown_ = false;
      if (long_hide && !wait_for([&] { return let_go_count() > let_goes; }, 60s)) return fault("no let-go");
      place = hidden_change(left);
    }
    if (!faults_.empty()) return;
    const Road road = show_page();
    if (road == Road::main_hotkey_and_turn || road == Road::tray_icon_and_turn) place = Place::at_top;
    // The history hotkey and the tray menu's 履歴 give the search field the keys.
    if (faults_.empty()) check_shown_page(left, place, road == Road::history_hotkey || road == Road::tray_menu);
  }
  // What changes the list while the window is hidden, and where the page then shows: a copy, or the row the
  // view was kept at (the selected one, else the one that began the view) removed by copies that trim it past
  // the limit or by another program that writes history.json without it; most hides change nothing. A page whose
  // kept row went starts at its top.
  Place hidden_change(const PageView& left) {
    const std::size_t roll = pick(6);
    if (roll > 3 || left.rows.empty()) return Place::as_left;
    const std::string kept = left.selected.empty() ? left.rows.front().id : left.selected;
    const auto copies = model_.copies_that_trim(kept);
    if (roll < 2) {
      copy_step("with the window hidden");
    } else if (roll == 2 && copies && *copies <= 8) {
      log(std::to_string(*copies) + " copies with the window hidden, to trim the kept row " + kept);
      for (int copy = 0; copy < *copies && faults_.empty(); ++copy) copy_step("with the window hidden");
    } else if (!stored_ids().empty() && stored_ids().front() != kept && !model_.undone.contains(kept)) {
      // The store takes in a history.json written elsewhere at its next write, which a copy makes. It keeps a
      // row the file lacks that is newer than every row the file holds as it held it (the newest cannot go
      // so), and a row it removed itself and brought back by an undo.
      log("another program writes history.json without the kept row " + kept);
      if (!write_history_without(kept)) {
        fault("history.json could not be rewritten");
        return Place::anywhere;
      }
      model_.remove([&](const PageModel::Row& row) { return row.id == kept; });
      copy_step("with the window hidden");
      const auto gone = [&] {
        const auto ids = stored_ids();
        return std::ranges::find(ids, kept) == ids.end();
      };
      if (faults_.empty() && !wait_for(gone, 20s)) {
        fault("the program kept row " + kept + " that another program removed");
      }
    } else {
      return Place::as_left;
    }
    return model_.find(kept) == nullptr ? Place::at_top : Place::anywhere;
  }
  // Writes history.json as another program does: a whole new file put in its place.
  bool write_history_without(const std::string& id) {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : stored_items()) {
      if (item.value("Id", "") != id) items.push_back(item);
    }
    const auto history = home_.path() / "data" / "Rararodar" / "history.json";
    const auto written = home_.path() / "history.json.elsewhere";
    std::ofstream(written, std::ios::binary) << items.dump(2);
    std::error_code error;
    std::filesystem::rename(written, history, error);
    return !error;
  }
  // Shows the page by one of the roads a user takes. A road that breaks is a fault.
  Road show_page() {
    const std::size_t road = pick(5);
    if (road == 0) {
      log("show by the history hotkey Ctrl+Shift+Alt+V");
      press("ctrl+shift+alt+v");
    } else if (road == 1 || road == 3) {
      log(road == 1 ? "show by the main hotkey Ctrl+Shift+V, then the navigation's history button"
                    : "show by a click on the tray icon, then the navigation's history button");
      if (road == 1) {
        press("ctrl+shift+v");
      } else {
        click_tray_icon(1);
      }
      if (!wait_for([&] { return window_shown(); }, 20s)) fault("the road to the home page showed nothing");
      if (faults_.empty()) (void)turn_by_navigation("history-button");
    } else if (road == 2) {
      log("show by the palette: Ctrl+Shift+P, 履歴画面, Return");
      press("ctrl+shift+p");
      if (!wait_for_focus(kPaletteField)) {
        fault("the palette's field never had the focus");
      } else if (!type_palette_query("履歴画面")) {
        fault("the palette's field shows \"" + control_text(kPaletteField) + "\"");
      }
      press("Return");
    } else {
      log("show by the tray menu's 履歴");
      choose_in_tray_menu(1);
    }
    if (faults_.empty() && !wait_for([&] { return window_shown(); }, 20s)) fault("the page was not shown");
    if (faults_.empty() && !wait_for_program_window_active()) fault("the shown window never became active");
    shown_ = faults_.empty();
    static constexpr Road roads[] = {Road::history_hotkey, Road::main_hotkey_and_turn, Road::palette,
                                     Road::tray_icon_and_turn, Road::tray_menu};
    return roads[road];
  }
  void click_tray_icon(int button) {
    const auto icon = control_rect("tray-icon");
    if (!icon || !icon->visible) return fault("no tray icon");
    const Point at = icon->rect.centre();
    (void)run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "sleep", "0.2", "click",
               std::to_string(button)});
    // The icon's tooltip would come up over the screen the checks read; an open menu stays open.
    if (button == 1) rest_pointer_off_the_window();
  }
  // Opens the tray icon's menu by a right click and clicks its entry `entry` (from 0) of 変換, 履歴, 定型文, 設定,
  // 終了. The menu is the program's window that was not shown before the click.
  void choose_in_tray_menu(int entry) {
    const auto shown_windows = [&] {
      auto found = run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_)});
      return found && found->exit_status == 0 ? found->output : std::string();
    };
    const std::string before = "\n" + shown_windows();
    std::string menu;
    for (int attempt = 0; attempt < 3 && menu.empty() && faults_.empty(); ++attempt) {
      click_tray_icon(3);
      (void)wait_for(
          [&] {
            std::istringstream now(shown_windows());
            for (std::string id; std::getline(now, id);) {
              if (!id.empty() && before.find("\n" + id + "\n") == std::string::npos) menu = id;
            }
            return !menu.empty();
          },
          5s);
    }
    if (menu.empty()) return fault("the tray icon's menu did not open");
    auto geometry = run({"xdotool", "getwindowgeometry", "--shell", menu});
    if (!geometry || geometry->exit_status != 0) return fault("the tray icon's menu has no geometry");
    const auto value = [&](const std::string& key) {
      const auto at = geometry->output.find(key + "=");
      return at == std::string::npos ? 0 : std::atoi(geometry->output.c_str() + at + key.size() + 1);
    };
    constexpr int kEntries = 5;
    const int height = value("HEIGHT");
    const Point at{value("X") + value("WIDTH") / 2, value("Y") + height * (2 * entry + 1) / (2 * kEntries)};
    click_at(at);
  }

  // The page just shown against the model; `left` is the page as the hide or the turn left it.
  void check_shown_page(const PageView& left, Place place, bool keys_to_search) {
    const auto ids = model_.listed();
    if (keys_to_search && !wait_for([&] { return control_rect("search-input").value_or(ControlRect{}).focus; }, 20s)) {
      fault("the search field does not hold the keys but " + focused_control_path());
    }
    const PageView view = listed_view();
    if (!faults_.empty()) return;
    for (const auto& broken : row_faults(view, ids)) fault(broken, view);
    if (!model_.selected.empty() && std::ranges::find(ids, model_.selected) == ids.end()) {
      model_.selected.clear();  // searched away: the page may keep it or not
    }
    if (view.selected != model_.selected && !model_.selected.empty()) {
      fault("the selected row told to assistive technology is \"" + view.selected + "\", not " + model_.selected, view);
    }
    if (!model_.selected.empty() && !whole_in_view(view, model_.selected))
      fault("the selected row is out of view", view);
    // A selected row the user scrolled out of view comes back into it: the view moves then.
    const bool left_in_place = left.selected.empty() || whole_in_view(left, left.selected);
    if (place == Place::as_left && left_in_place && view.rows != left.rows) {
      fault("the list came back elsewhere; left: " + describe(left), view);
    }
    // A page turned to starts at its top, moved down only as far as the selected row needs.
    if (place == Place::at_top && !ids.empty() && !view.rows.empty() && view.rows.front().id != ids.front()) {
      std::string last_whole;
      for (const auto& row : view.rows) {
        if (whole_in_view(view, row.id)) last_whole = row.id;
      }
      if (model_.selected.empty() || last_whole != model_.selected) fault("the page turned to is not at its top", view);
    }
    for (const auto& paint : paint_faults(view, model_.selected, "history-page-seed-" + std::to_string(seed_)))
      fault(paint);
    take_selection_from(view);
  }

  std::uint64_t seed_ = 0;
  std::mt19937_64 random_;
  PageModel model_;
  std::vector<std::string> log_;
  std::vector<std::string> faults_;
  int copies_ = 0;
  bool shown_ = false;
};

TEST_F(HistoryPageModel, RandomSequencesShowThePageAsTheUserLeftIt) {
  const std::uint64_t alone = environment_number("RARARODAR_PAGE_SEED", 0);
  const std::uint64_t first = alone != 0 ? alone : environment_number("RARARODAR_PAGE_FIRST_SEED", 1);
  const std::uint64_t count = alone != 0 ? 1 : environment_number("RARARODAR_PAGE_SEQUENCES", 4);
  const std::uint64_t steps = environment_number("RARARODAR_PAGE_STEPS", 14);
  std::uint64_t failures = 0;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    if (!run_sequence(seed, steps)) {
      ++failures;
      ADD_FAILURE() << report();
    }
  }
  std::printf("history page model: %llu sequences of %llu steps, %llu failures\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(steps),
              static_cast<unsigned long long>(failures));
}

}  // namespace
}  // namespace rararodar
