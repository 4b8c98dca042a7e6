#pragma once

// The real program brought up over a test's data folder and driven through its settings page: the window
// shown at a fixed size, the palette, the settings page opened until a control is shown, the confirm button
// of a centred dialog, message boxes found by title, the settings file read back, and screenshots.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"

namespace rararodar {

class SettingsJourney : public ProgramJourney {
 protected:
  std::filesystem::path data() const { return home_.path() / "data" / "Rararodar"; }
  nlohmann::json settings_file() const {
    std::ifstream in(data() / "settings.json");
    auto parsed = nlohmann::json::parse(in, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
  }
  bool setting_is(const std::string& key, const nlohmann::json& value) const {
    const auto file = settings_file();
    return file.contains(key) && file[key] == value;
  }

  // The window's size by default is tall enough that the AI section down to the Smart Actions switch fits
  // without scrolling.
  void start_and_show(int width = 1000, int height = 1060) {
    program_ = start_child({RARARODAR_EXECUTABLE});
    ASSERT_TRUE(wait_for_started()) << "the program did not start";
    press("ctrl+shift+v");
    ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
    window_ = first_line(program_window_ids(true));
    (void)run({"xdotool", "windowsize", "--sync", window_, std::to_string(width), std::to_string(height)});
    (void)run({"xdotool", "windowmove", "--sync", window_, "0", "0"});
    ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  }
  // Keys go to the active window: the program's, once the window manager has given it the focus.
  void activate() {
    (void)run({"xdotool", "windowactivate", "--sync", window_});
    (void)wait_for([&] {
      auto active = run({"xdotool", "getactivewindow"});
      return active && active->exit_status == 0 && first_line(active->output) == window_;
    }, 20s);
  }
  void palette(const std::string& query) {
    activate();
    press("ctrl+shift+p");
    // Its field must hold the focus before the first key: a key typed earlier is lost.
    (void)wait_for_focus(kPaletteField);
    // A query the field never showed still ends in Return: the callers look for what it should have opened.
    (void)type_palette_query(query);
    press("Return");
    (void)wait_for([&] { return !shown(kPaletteField); }, 10s);  // what Return ran closed the palette
  }
  // Opens the settings page until the control named `name` is shown: from the navigation's button where it is
  // drawn, else from the palette. Typed text can lose its first character on a loaded machine ("定" alone finds
  // the snippets page), and the first keys can come before the palette's field has the focus.
  void open_settings_showing(const std::string& name) {
    const auto shown = [&] {
      const auto control = control_rect(name);
      return control && control->visible;
    };
    for (int attempt = 0; attempt < 3 && !shown(); ++attempt) {
      if (attempt > 0) come_back();
      const auto button = control_rect("settings-button");
      if (button && button->visible) {
        click_control("settings-button");
      } else {
        palette("設定");
      }
      (void)wait_for(shown, 15s);  // the first page built on a cold machine takes a while
    }
  }
  // Closes what a lost key left open; with nothing open the window hides, and the hotkey shows it again.
  void come_back() {
    press("Escape");
    (void)wait_for([&] { return !window_shown(); }, 3s);  // it stays shown when the key closed something
    if (!window_shown()) press("ctrl+shift+v");
    (void)wait_for([&] { return window_shown(); });
  }
  std::filesystem::path shot(const std::string& name) {
    const auto file = screenshot_folder() / name;
    (void)run({"import", "-window", "root", file.string()});
    return file;
  }
  // Whether the control named `name` is shown; whether it is and the keys go to it or to one inside it.
  bool shown(const std::string& name) {
    const auto control = control_rect(name);
    return control && control->visible;
  }
  bool has_keys(const std::string& name) {
    const auto control = control_rect(name);
    return control && control->visible && control->focus;
  }
  bool gets_keys(const std::string& name) { return wait_for([&] { return has_keys(name); }, 5s); }
  // Presses `key` until the control named `name` has the keys, at most `limit` times.
  bool press_until(const std::string& key, const std::string& name, int limit = 120) {
    for (int step = 0; step < limit && !has_keys(name); ++step) {
      // One key at a time: a key sent before the last one moved the focus would go past the control.
      const std::string before = focused_control_path();
      press(key);
      (void)wait_for([&] { return focused_control_path() != before; }, 2s);
    }
    return has_keys(name);
  }
  bool tab_to(const std::string& name, int limit = 120) { return press_until("Tab", name, limit); }
  // Opens the settings page with the palette, keys only.
  void open_settings_by_keys(const std::string& showing) {
    for (int attempt = 0; attempt < 3 && !shown(showing); ++attempt) {
      if (attempt > 0) come_back();
      palette("設定");
      (void)wait_for([&] { return shown(showing); }, 15s);
    }
    ASSERT_TRUE(shown(showing)) << "the settings page did not open: " << shot("settings-not-open.png");
  }
  // Clicks the primary button of a dialog panel centred in the main window, the panel at most
  // `panel_height_limit` high, the button `button_width` wide with its right edge 30 px in from the panel's.
  void click_dialog_confirm(int panel_height_limit, int button_width) {
    auto geometry = run({"xdotool", "getwindowgeometry", "--shell", window_});
    ASSERT_TRUE(geometry && geometry->exit_status == 0);
    const auto value = [&](const std::string& key) {
      const auto at = geometry->output.find(key + "=");
      return at == std::string::npos ? -1 : std::stoi(geometry->output.substr(at + key.size() + 1));
    };
    const int width = value("WIDTH"), height = value("HEIGHT");
    const int panel_width = std::min(width - 32, 680), panel_height = std::min(height - 32, panel_height_limit);
    const int x = value("X") + (width - panel_width) / 2 + panel_width - 30 - button_width / 2;
    const int y = value("Y") + (height - panel_height) / 2 + panel_height - 46;
    // Without --sync: a pointer already resting there would wait for a motion that never comes.
    (void)run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(300ms);
    (void)run({"xdotool", "click", "1"});
    std::this_thread::sleep_for(500ms);
  }
  // Turns the advanced macro mode on from the settings page: the warning is agreed to and the mode is saved
  // with its consent. Call inside ASSERT_NO_FATAL_FAILURE.
  void turn_advanced_mode_on() {
    open_settings_showing("settings-advanced-macro-toggle");
    ASSERT_NO_FATAL_FAILURE(click_control("settings-advanced-macro-toggle"));
    std::string box;
    ASSERT_TRUE(wait_for([&] { return !(box = visible_window("上級者モードを有効化")).empty(); }))
        << "the warning did not ask to turn the mode on: " << shot("advanced-no-warning.png");
    shot("advanced-warning.png");
    (void)run({"xdotool", "windowactivate", "--sync", box});
    press("shift+Tab");  // from the preselected Cancel to OK
    press("space");
    ASSERT_TRUE(wait_for([&] { return setting_is("AdvancedMacroProcessExecutionEnabled", true); }))
        << shot("advanced-not-saved.png");
    EXPECT_NE(settings_file().value("AdvancedMacroProcessGlobalConsent", ""), "") << "no consent stored with the mode";
    shot("advanced-on.png");
  }
  // Copies a 1x1 PNG, shows the window and runs the palette's 画像ファイルとして保存 on it: the save dialog opens.
  // The program has started. Call inside ASSERT_NO_FATAL_FAILURE.
  void ask_to_save_a_copied_image() {
    static const char kPixel[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
        "\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01"
        "\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    ASSERT_NO_FATAL_FAILURE(copy_and_wait(std::string_view(kPixel, sizeof(kPixel) - 1), "image/png"));
    press("ctrl+shift+v");
    ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
    window_ = first_line(program_window_ids(true));
    ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
    palette("画像ファイルとして保存");
  }
  // The id of the program's visible window titled `title` (a message box), empty when there is none.
  std::string visible_window(const std::string& title) {
    auto found = run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program_), "--name",
                      "^" + title + "$"});
    return found && found->exit_status == 0 ? first_line(found->output) : "";
  }

  std::string window_;
};

}  // namespace rararodar
