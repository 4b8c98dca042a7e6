#pragma once

// The real program on the test display, for journey tests: its own data, runtime and config folders,
// a window manager, and helpers to start it, type into it, find its window and its controls (by
// objectName, through the test build's control socket), click them and take screenshots.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/x11/x11_paste_desktop.h"
#include "support/child_program.h"
#include "support/private_session_bus.h"
#include "support/socket_line.h"
#include "support/temp_folder.h"
#include "support/window_manager.h"
#include "platform/x11/x11_test_peer.h"
#include "support/xclip_runner.h"

namespace rararodar {

using namespace std::chrono_literals;

// Generous by default: a loaded machine takes seconds for what a quiet one does at once.
inline bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

inline std::optional<test::ProgramOutcome> run(const std::vector<std::string>& argv) {
  return test::run_program(argv, "", true, 10s);
}

inline void press(const std::string& keys) { (void)run({"xdotool", "key", "--clearmodifiers", keys}); }

// `errors`, when given, receives what the child writes to its standard error.
inline pid_t start_child(const std::vector<std::string>& argv, const std::filesystem::path& errors = {}) {
  pid_t child = ::fork();
  if (child == 0) {
    if (!errors.empty()) {
      const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (file >= 0) ::dup2(file, STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const auto& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return child;
}

inline void stop_child(pid_t child) { test::end_child(child, "a journey's child"); }

struct Point {
  int x, y;
};

// A rectangle on the screen, in its pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  Point centre() const { return {x + width / 2, y + height / 2}; }
  bool contains(Point at) const { return at.x >= x && at.x < x + width && at.y >= y && at.y < y + height; }
  bool operator==(const ScreenRect&) const = default;
};

// Where the program has a named control: its rectangle, the part of the screen it can be seen through
// (its window cut by the scrolling views around it), and whether it is shown and enabled.
struct ControlRect {
  ScreenRect rect;
  ScreenRect view;
  bool visible = false;
  bool enabled = false;
  std::optional<bool> checked;  // for check boxes, switches and other checkable controls
  bool focus = false;  // the keys go to the control or to one inside it
  bool in_view() const { return visible && view.contains(rect.centre()); }
  bool operator==(const ControlRect&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
  return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}
inline std::ostream& operator<<(std::ostream& out, const ControlRect& c) {
  return out << c.rect << " seen through " << c.view << (c.visible ? "" : ", hidden") << (c.enabled ? "" : ", disabled");
}

using test::ask_socket;

class ProgramJourney : public ::testing::Test {
 protected:
  static constexpr const char* kPaletteField = "command-palette-search";

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    std::filesystem::create_directories(home_.path() / "data");
    std::filesystem::create_directories(home_.path() / "run");
    std::filesystem::permissions(home_.path() / "run", std::filesystem::perms::owner_all);
    // The program's own folders, far from the user's: its data, its lock and its endpoint.
    ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home_.path() / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
    // Where the test build of the program answers where its controls are.
    ::setenv("RARARODAR_TEST_CONTROL_SOCKET", control_socket().c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    // A desktop's notification server: a start without a tray host tells its notice there and keeps its window
    // hidden, as on most desktops.
    session_bus_ = test::PrivateSessionBus::start(home_.path() / "bus");
    ASSERT_NE(session_bus_, nullptr) << "dbus-daemon did not start";
    ASSERT_TRUE(session_bus_->serve_notifications(
        RARARODAR_BINARY_DIR "/tests/support/rararodar_test_notification_server", notices_log()))
        << "the notification server did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session_bus_->address().c_str(), 1);
    window_manager_.emplace([] { return x11_window_manager_running(""); });
    ASSERT_TRUE(window_manager_->ready());
  }

  void TearDown() override {
    stop_child(terminal_);
    stop_child(program_);
    stop_child(tray_);
    window_manager_.reset();
    session_bus_.reset();
  }

  std::string program_window_ids(bool only_visible) {
    std::vector<std::string> argv{"xdotool", "search", "--all"};  // both conditions, not either
    if (only_visible) argv.push_back("--onlyvisible");
    argv.insert(argv.end(), {"--pid", std::to_string(program_), "--name", "^Rararodar Native$"});
    auto found = run(argv);
    return found && found->exit_status == 0 ? found->output : "";
  }
  bool window_shown() { return !program_window_ids(true).empty(); }
  // Starts the program (unless the test already did) over a copied text, shows its window and runs what the
  // palette finds for `query`.
  void run_from_palette(const std::string& query, const std::string& copied) {
    if (program_ <= 0) program_ = start_child({RARARODAR_EXECUTABLE});
    ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
    peer_ = X11TestPeer::start();
    ASSERT_NE(peer_, nullptr);
    ASSERT_TRUE(peer_->own_clipboard({{"UTF8_STRING", copied}}));
    ASSERT_TRUE(wait_for_history_text(copied)) << "the copy was not recorded";
    press("ctrl+shift+v");
    ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
    ASSERT_TRUE(wait_for_program_window_active()) << "the window never became active";
    press("ctrl+shift+p");
    // Its field must hold the focus before the first key: a key typed earlier is lost.
    ASSERT_TRUE(wait_for_focus(kPaletteField)) << "the palette's field never had the focus";
    ASSERT_TRUE(type_palette_query(query)) << "the palette's field shows \"" << control_text(kPaletteField) << "\"";
    press("Return");
  }
  // Types `query` into the open command palette until its field shows just that. A loaded machine can take
  // the first keys before the field has the focus, and xdotool types a character that is not on the keyboard
  // by lending it a key for a moment: a program that reads the key after the loan has ended loses the
  // character. So the query goes in one character at a time, each read back from the field, and whatever the
  // field shows that the query does not have is taken out again.
  bool type_palette_query(const std::string& query) {
    const auto field_shown = [&] {
      const auto field = control_rect(kPaletteField);
      return field && field->visible;
    };
    if (!wait_for(field_shown, 20s)) return false;
    press("ctrl+a");  // the palette may still hold the last search
    for (std::size_t step = 0; step < 4 * query.size() + 20; ++step) {
      const std::string shown = control_text(kPaletteField);
      // The field's edit rebuilds the results before it returns: a field that shows the query has its list.
      if (shown == query) return true;
      if (query.starts_with(shown)) {
        (void)run({"xdotool", "type", "--delay", "30", query.substr(shown.size(), utf8_length(query[shown.size()]))});
      } else {
        press("BackSpace");
      }
      (void)wait_for([&] { return control_text(kPaletteField) != shown; }, 2s);
    }
    return false;
  }
  // The length of the UTF-8 character that starts with `lead`.
  static std::size_t utf8_length(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  }
  // A terminal that pastes the clipboard on Ctrl+V and writes the first line it reads to `received`; it
  // has the focus when this returns. Its process id is `terminal_`, ended with the test.
  void start_reading_terminal(const std::filesystem::path& received) {
    const std::string reader = "IFS= read -r line; printf %s \"$line\" > '" + received.string() + "'";
    terminal_ = start_child({"xterm", "-xrm", "XTerm*VT100.translations: #override Ctrl <Key>V: "
                             "insert-selection(CLIPBOARD)", "-e", "sh", "-c", reader});
    std::string terminal_window;
    ASSERT_TRUE(wait_for([&] {
      auto found = run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(terminal_)});
      if (!found || found->exit_status != 0 || found->output.empty()) return false;
      terminal_window = found->output.substr(0, found->output.find('\n'));
      return true;
    })) << "the terminal did not come up";
    (void)run({"xdotool", "windowactivate", "--sync", terminal_window});
  }
  static std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }
  void click(const std::string& window, Point at) {
    (void)run({"xdotool", "mousemove", "--window", window, std::to_string(at.x), std::to_string(at.y), "click", "1"});
    std::this_thread::sleep_for(400ms);
  }
  std::filesystem::path control_socket() const { return home_.path() / "controls"; }
  // Each desktop notification the program sent, one "summary<TAB>body" line each.
  std::filesystem::path notices_log() const { return home_.path() / "notices.log"; }
  // Where the program has the control named `name` (its objectName) now; nothing while the program does
  // not answer or has no such control.
  std::optional<ControlRect> control_rect(const std::string& name) {
    const auto answer = nlohmann::json::parse(ask_socket(control_socket(), name), nullptr, false);
    if (!answer.is_object() || answer.value("found", false) != true) return std::nullopt;
    const auto rect_of = [](const nlohmann::json& value) {
      return ScreenRect{value.value("x", 0), value.value("y", 0), value.value("width", 0), value.value("height", 0)};
    };
    std::optional<bool> checked;
    if (answer.contains("checked") && answer["checked"].is_boolean()) checked = answer["checked"].get<bool>();
    return ControlRect{rect_of(answer), rect_of(answer.value("view", nlohmann::json::object())),
                       answer.value("visible", false), answer.value("enabled", false), checked,
                       answer.value("focus", false)};
  }
  // The text the control named `name` shows now; empty when it has none or is not there.
  // Waits until the control named `name` is shown and holds the keys: a key sent earlier goes elsewhere.
  bool wait_for_focus(const std::string& name, std::chrono::milliseconds limit = 20s) {
    return wait_for([&] {
      const auto control = control_rect(name);
      return control && control->visible && control->focus;
    }, limit);
  }
  // Waits until the window manager has made the program's shown window the active one, which gets the keys.
  bool wait_for_program_window_active(std::chrono::milliseconds limit = 20s) {
    return wait_for([&] {
      const auto active = run({"xdotool", "getactivewindow"});
      const std::string shown = first_line(program_window_ids(true));
      return active && active->exit_status == 0 && !shown.empty() && first_line(active->output) == shown;
    }, limit);
  }
  // Waits until the program has stored a history item holding `text`.
  bool wait_for_history_text(const std::string& text, std::chrono::milliseconds limit = 20s) {
    const auto history = home_.path() / "data" / "Rararodar" / "history.json";
    return wait_for([&] { return test::read_file_text(history).find(text) != std::string::npos; }, limit);
  }
  // The texts of the stored history items, newest first; nothing while history.json cannot be read.
  std::optional<std::vector<std::string>> stored_history_texts() {
    const auto history = home_.path() / "data" / "Rararodar" / "history.json";
    const auto items = nlohmann::json::parse(test::read_file_text(history), nullptr, false);
    if (!items.is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& item : items) {
      const auto data = item.value("OriginalClipboardData", nlohmann::json::object());
      const auto text = data.is_object() ? data.value("TextData", nlohmann::json()) : nlohmann::json();
      texts.push_back(text.is_string() ? text.get<std::string>() : "");  // an image or files: no text
    }
    return texts;
  }
  // Presses `hotkey` and waits until the window is shown and takes the keys. Call inside ASSERT_NO_FATAL_FAILURE.
  void show_with(const std::string& hotkey) {
    press(hotkey);
    ASSERT_TRUE(wait_for([&] { return window_shown(); })) << hotkey << " showed nothing";
    ASSERT_TRUE(wait_for_keys()) << hotkey << " left the keys elsewhere";
  }
  // The id of the newest stored history item holding exactly `text`; empty when none does.
  std::string stored_history_id(const std::string& text) {
    const auto history = home_.path() / "data" / "Rararodar" / "history.json";
    const auto items = nlohmann::json::parse(test::read_file_text(history), nullptr, false);
    if (!items.is_array()) return "";
    for (const auto& item : items) {
      const auto data = item.value("OriginalClipboardData", nlohmann::json::object());
      if (data.is_object() && data.value("TextData", nlohmann::json()) == text) return item.value("Id", "");
    }
    return "";
  }
  // Moves the history page's selection to the row of `id` with the arrow keys, once that row is listed. One key
  // at a time, each waited for: a key pressed before the last one moved the selection overshoots, and one
  // pressed before the rows came moves nothing. Call inside ASSERT_NO_FATAL_FAILURE.
  void select_history_row(const std::string& id) {
    ASSERT_FALSE(id.empty()) << "no such stored row";
    ASSERT_TRUE(wait_for([&] { return control_rect("history-row-" + id).has_value(); })) << "row " << id << " is not listed";
    for (const char* key : {"Down", "Up"}) {
      for (int row = 0; row < 12 && control_text("history-selected-state") != id; ++row) {
        const std::string before = control_text("history-selected-state");
        press(key);
        if (!wait_for([&] { return control_text("history-selected-state") != before; }, 5s)) break;  // the end
      }
    }
    ASSERT_EQ(control_text("history-selected-state"), id) << "the row cannot be selected";
  }
  // Copies `text` with xclip and waits until the program has stored it as its newest history item. Call
  // inside ASSERT_NO_FATAL_FAILURE.
  void copy_and_wait(const std::string& text) {
    ASSERT_TRUE(test::xclip_copy(text));
    ASSERT_TRUE(wait_for([&] {
      const auto texts = stored_history_texts();
      return texts && !texts->empty() && texts->front() == text;
    }, 20s)) << text << " is not stored first";
  }
  // Copies `data` as `target` (an image, a page) and waits until the program has stored a new newest item.
  // Call inside ASSERT_NO_FATAL_FAILURE.
  void copy_and_wait(std::string_view data, const std::string& target) {
    const auto history = home_.path() / "data" / "Rararodar" / "history.json";
    const auto newest_id = [&] {
      const auto items = nlohmann::json::parse(test::read_file_text(history), nullptr, false);
      return items.is_array() && !items.empty() ? items[0].value("Id", "") : std::string();
    };
    const std::string before = newest_id();
    ASSERT_TRUE(test::xclip_copy(data, target));
    ASSERT_TRUE(wait_for([&] { return newest_id() != before; }, 20s)) << "the " << target << " copy is not stored";
  }
  // Types `text` into the control that holds the keys and waits until it shows the text.
  bool type_into_focus(const std::string& text) {
    (void)run({"xdotool", "type", "--delay", "30", text});
    return wait_for([&] { return control_text("focused-control").find(text) != std::string::npos; }, 20s);
  }
  // Waits until the started program has its window and its UI thread answers. Its capture starts a moment
  // later: copy_and_wait waits for that.
  bool wait_for_started(std::chrono::milliseconds limit = 20s) {
    return wait_for([&] { return !program_window_ids(false).empty(); }, limit) &&
           wait_for([&] { return !ask_socket(control_socket(), "focused-control").empty(); }, limit);
  }
  // The object path of the control that holds the keys (for failure messages); empty when none does.
  std::string focused_control_path() {
    const auto answer = nlohmann::json::parse(ask_socket(control_socket(), "focused-control"), nullptr, false);
    return answer.is_object() ? answer.value("object_path", "") : "";
  }
  // Waits until the program's shown window is the active one and one of its controls holds the keys: keys
  // sent before that go elsewhere.
  bool wait_for_keys(std::chrono::milliseconds limit = 20s) {
    return wait_for_program_window_active(limit) &&
           wait_for([&] { return control_rect("focused-control").has_value(); }, limit);
  }
  std::string control_text(const std::string& name) {
    const auto answer = nlohmann::json::parse(ask_socket(control_socket(), name), nullptr, false);
    if (!answer.is_object() || answer.value("found", false) != true) return "";
    return answer.value("text", "");
  }
  // Where the control named `name` is once it is shown and stays in one place; nothing when it is not so
  // within `limit`.
  std::optional<ControlRect> settled_control(const std::string& name, std::chrono::milliseconds limit = 10s) {
    std::optional<ControlRect> control;
    const auto settled = [&] {
      auto first = control_rect(name);
      if (!first || !first->visible) return false;
      std::this_thread::sleep_for(150ms);
      control = control_rect(name);
      return control == first;
    };
    return wait_for(settled, limit) ? control : std::nullopt;
  }
  // Waits for the control to be shown and to stay in one place, and wheels the view around it until it can
  // be seen; `control` is where it is then. Call inside ASSERT_NO_FATAL_FAILURE.
  void scroll_into_view(const std::string& name, std::optional<ControlRect>& control) {
    // A page built for the first time on a loaded machine can take a while.
    control = settled_control(name, 20s);
    ASSERT_TRUE(control) << "\"" << name << "\" is not shown";
    // The first wheel notch after the pointer arrives can be taken as the wheel's starting point and move
    // nothing; three notches that move nothing mean the view is at its end.
    for (int notch = 0, unmoved = 0; notch < 100 && unmoved < 3 && !control->in_view(); ++notch) {
      ASSERT_FALSE(control->view.width <= 0 || control->view.height <= 0) << "\"" << name << "\" has no view";
      const Point over = control->view.centre();
      const bool below = control->rect.centre().y >= over.y;
      (void)run({"xdotool", "mousemove", std::to_string(over.x), std::to_string(over.y), "click", below ? "5" : "4"});
      const ControlRect before = *control;
      control = settled_control(name);
      ASSERT_TRUE(control) << "\"" << name << "\" went away while scrolling";
      unmoved = *control == before ? unmoved + 1 : 0;
    }
    ASSERT_TRUE(control->in_view()) << "\"" << name << "\" could not be scrolled into view: " << *control;
  }
  // Scrolls the control into view and clicks its centre with `button` as a user would. Call inside
  // ASSERT_NO_FATAL_FAILURE.
  void click_control(const std::string& name, int button = 1) {
    std::optional<ControlRect> control;
    ASSERT_NO_FATAL_FAILURE(scroll_into_view(name, control));
    ASSERT_TRUE(control->enabled) << "\"" << name << "\" is disabled: " << *control;
    const Point at = control->rect.centre();
    // The pointer rests a moment before the click, so the control has seen it arrive. (No --sync: it waits
    // for a move that never comes when the pointer is already there.)
    (void)run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "sleep", "0.2", "click",
               std::to_string(button)});
    std::this_thread::sleep_for(400ms);
  }
  // Screenshots go where RARARODAR_SCREENSHOT_DIR says, so they can be looked at after the run.
  std::filesystem::path screenshot_folder() {
    const char* folder = std::getenv("RARARODAR_SCREENSHOT_DIR");
    return folder ? std::filesystem::path(folder) : home_.path();
  }
  // The mean of the red, green and blue of one pixel (0-255); 255 when the image cannot be read.
  static int pixel_brightness(const std::filesystem::path& image, Point at) {
    auto pixel = run({"convert", image.string(), "-crop",
                      "1x1+" + std::to_string(at.x) + "+" + std::to_string(at.y), "-depth", "8", "txt:-"});
    if (!pixel || pixel->exit_status != 0) return 255;
    const auto hash = pixel->output.find('#', pixel->output.find('\n'));
    if (hash == std::string::npos || hash + 7 > pixel->output.size()) return 255;
    const int rgb = std::stoi(pixel->output.substr(hash + 1, 6), nullptr, 16);
    return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3;
  }
  static bool x11_tray_running() {
    auto owner = run({"xdotool", "search", "--name", "^panel$"});
    return owner && owner->exit_status == 0 && !owner->output.empty();
  }

  test::TempFolder home_{"program-journey"};
  std::optional<test::WindowManager> window_manager_;
  pid_t tray_ = -1;
  pid_t program_ = -1;
  pid_t terminal_ = -1;
  std::unique_ptr<X11TestPeer> peer_;
  std::unique_ptr<test::PrivateSessionBus> session_bus_;
};

}  // namespace rararodar
