#pragma once

// The real program on the test display, for journey tests: its own data, runtime and config folders,
// a window manager, and helpers to start it, type into it, find its window and take screenshots.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/x11_paste_desktop.h"
#include "support/temp_folder.h"
#include "support/window_manager.h"
#include "support/x11_test_peer.h"
#include "support/xclip_runner.h"

namespace rararodar {

using namespace std::chrono_literals;

inline bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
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

inline pid_t start_child(const std::vector<std::string>& argv) {
  pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> args;
    for (const auto& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return child;
}

inline void stop_child(pid_t child) {
  if (child <= 0) return;
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}

struct Point {
  int x, y;
};

class ProgramJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    std::filesystem::create_directories(home_.path() / "data");
    std::filesystem::create_directories(home_.path() / "run");
    std::filesystem::permissions(home_.path() / "run", std::filesystem::perms::owner_all);
    // The program's own folders, far from the user's: its data, its lock and its endpoint.
    ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home_.path() / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    window_manager_.emplace([] { return x11_window_manager_running(""); });
    ASSERT_TRUE(window_manager_->ready());
  }

  void TearDown() override {
    stop_child(program_);
    stop_child(tray_);
    window_manager_.reset();
  }

  std::string program_window_ids(bool only_visible) {
    std::vector<std::string> argv{"xdotool", "search", "--all"};  // both conditions, not either
    if (only_visible) argv.push_back("--onlyvisible");
    argv.insert(argv.end(), {"--pid", std::to_string(program_), "--name", "^Rararodar Native$"});
    auto found = run(argv);
    return found && found->exit_status == 0 ? found->output : "";
  }
  bool window_shown() { return !program_window_ids(true).empty(); }
  // Starts the program over a copied text, shows its window and runs what the palette finds for `query`.
  void run_from_palette(const std::string& query, const std::string& copied) {
    program_ = start_child({RARARODAR_EXECUTABLE});
    ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
    peer_ = X11TestPeer::start();
    ASSERT_NE(peer_, nullptr);
    ASSERT_TRUE(peer_->own_clipboard({{"UTF8_STRING", copied}}));
    std::this_thread::sleep_for(800ms);
    press("ctrl+shift+v");
    ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
    std::this_thread::sleep_for(800ms);
    press("ctrl+shift+p");
    std::this_thread::sleep_for(500ms);
    (void)run({"xdotool", "type", "--delay", "30", query});
    std::this_thread::sleep_for(300ms);
    press("Return");
  }
  static std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }
  void click(const std::string& window, Point at) {
    (void)run({"xdotool", "mousemove", "--window", window, std::to_string(at.x), std::to_string(at.y), "click", "1"});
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
  std::unique_ptr<X11TestPeer> peer_;
};

}  // namespace rararodar
