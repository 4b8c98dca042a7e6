// What the running program does where it used to stop short: the screen-capture command starts the
// desktop's region tool and takes the image it copies, the quick action card follows its switches as soon
// as they are saved, auto-paste reaches a window that names no owner, a copied web address gets its
// suggestion, and a started installer ends the program in order. RARARODAR_SCREENSHOT_DIR keeps the
// screenshots for a look.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "app/journeys/program_journey.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A 1x1 red PNG.
constexpr unsigned char kRedPixelPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
    0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
    0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class RunningProgramJourney : public ProgramJourney {
 protected:
  void TearDown() override {
    stop_child(reader_);
    ProgramJourney::TearDown();
  }
  pid_t reader_ = -1;
  void start_program() {
    program_ = start_child({RARARODAR_EXECUTABLE});
    ASSERT_TRUE(wait_for_started()) << "the program did not start";
  }
  void show_window() {
    press("ctrl+shift+v");
    ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
    ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  }
  void screenshot(const std::string& name) {
    (void)run({"import", "-window", "root", (screenshot_folder() / (name + ".png")).string()});
  }
  static std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool quick_action_card_shown() {
    // --all: the program's window and named so, not either (the main window is the program's as well).
    auto found = run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program_), "--name",
                      "^Rararodar Quick Action$"});
    return found && found->exit_status == 0 && !found->output.empty();
  }
};

TEST_F(RunningProgramJourney, ScreenCaptureStartsTheRegionToolAndTakesTheImageItCopies) {
  // The stand-in region tool: it records how it was started and copies a PNG, as a user's selection would.
  const fs::path tools = home_.path() / "tools";
  fs::create_directories(tools);
  const fs::path png = home_.path() / "clip.png";
  std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(kRedPixelPng), sizeof kRedPixelPng);
  const fs::path started = home_.path() / "tool-arguments";
  const fs::path copier = home_.path() / "copier-pid";  // the xclip that serves the copy, ended below
  const fs::path tool = tools / "gnome-screenshot";
  std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << started.string() << "'\n"
                      << "(sleep 1; exec xclip -quiet -selection clipboard -t image/png -i '" << png.string()
                      << "') >/dev/null 2>&1 &\necho $! > '" << copier.string() << "'\n";
  fs::permissions(tool, fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(start_program());
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("before the capture"));

  ASSERT_NO_FATAL_FAILURE(show_window());
  // A loaded machine can take the first keys before the palette's field has the focus: try the way in again.
  const auto palette_shown = [&] {
    const auto field = control_rect("command-palette-search");
    return field && field->visible;
  };
  for (int attempt = 0; attempt < 3 && !fs::exists(started); ++attempt) {
    if (attempt > 0) {
      press("Escape");
      (void)wait_for([&] { return !palette_shown(); });
      if (!window_shown()) {
        ASSERT_NO_FATAL_FAILURE(show_window());
      }
    }
    press("ctrl+shift+p");
    if (!wait_for_focus(kPaletteField)) continue;
    if (!type_palette_query("画面キャプチャ開始")) continue;
    press("Return");
    (void)wait_for([&] { return fs::exists(started); });
  }
  ASSERT_TRUE(fs::exists(started)) << "the region tool was never started";
  EXPECT_EQ(read_text(started), "--area\n--clipboard\n");

  // The image it copied is the capture's: it is in the history, and the page says it was taken.
  const fs::path data = home_.path() / "data" / "Rararodar";
  const auto image_kept = [&] {
    std::error_code error;
    return fs::exists(data / "Images", error) && !fs::is_empty(data / "Images", error);
  };
  EXPECT_TRUE(wait_for(image_kept)) << read_text(data / "history.json");
  (void)wait_for([&] { return !control_text("notification_message").empty(); }, 10s);  // for the screenshot
  screenshot("screen-capture-taken");
  // Only while it is still the xclip: once it lost the clipboard and ended, its number may be another
  // process's on a busy machine.
  if (const std::string copier_pid = read_text(copier); !copier_pid.empty()) {
    const pid_t pid = std::stoi(copier_pid);
    if (read_text("/proc/" + std::to_string(pid) + "/cmdline").starts_with("xclip")) ::kill(pid, SIGTERM);
  }
}

// The card is off by default. Turned on for texts on the settings page, the very next copy made in
// another program gets its card, without a restart; turned off again, the next copy gets none.
TEST_F(RunningProgramJourney, TheQuickActionCardFollowsItsSwitchesAsSoonAsTheyAreSaved) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  const fs::path settings = home_.path() / "data" / "Rararodar" / "settings.json";
  ASSERT_NO_FATAL_FAILURE(show_window());
  ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-widget-enabled"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-widget-text"));
  ASSERT_TRUE(wait_for([&] {
    const std::string text = read_text(settings);
    return text.find("\"EnableFloatingWidget\": true") != std::string::npos &&
           text.find("\"ShowFloatingWidgetForText\": true") != std::string::npos;
  })) << read_text(settings);
  press("alt+F4");
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }));

  std::this_thread::sleep_for(1500ms);  // the program's 100 ms focus watch sees its window lose the focus
  ASSERT_TRUE(test::xclip_copy("a copy that gets its card"));
  const bool shown = wait_for([&] { return quick_action_card_shown(); });
  screenshot("quick-action-card-live");
  ASSERT_TRUE(shown) << "the first copy after the save got no card";

  // Off again: the card of the last copy goes with its time, and the next copy gets none.
  ASSERT_NO_FATAL_FAILURE(show_window());
  ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-widget-enabled"));
  ASSERT_TRUE(wait_for([&] { return read_text(settings).find("\"EnableFloatingWidget\": false") != std::string::npos; }));
  press("alt+F4");
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }));
  ASSERT_TRUE(wait_for([&] { return !quick_action_card_shown(); }, 15s));
  std::this_thread::sleep_for(1500ms);  // the program's 100 ms focus watch sees its window lose the focus
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("a copy that gets no card"));
  std::this_thread::sleep_for(2s);  // proves that no card follows the stored copy
  EXPECT_FALSE(quick_action_card_shown()) << "the card still shows after it was turned off";
}

// A copy made inside our own window gets no card over it; the next copy, made while another program's window
// has the focus, gets one.
TEST_F(RunningProgramJourney, ACopyMadeInOurOwnWindowGetsNoQuickActionCard) {
  const fs::path data = home_.path() / "data" / "Rararodar";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_all);
  std::ofstream(data / "settings.json") << R"({"EnableFloatingWidget": true, "ShowFloatingWidgetForText": true})";
  // An empty clipboard at the start: what it held would get a card of its own when the program reads it.
  peer_ = X11TestPeer::start();
  ASSERT_NE(peer_, nullptr);
  ASSERT_TRUE(peer_->own_clipboard({{"UTF8_STRING", "gone before the start"}}));
  peer_.reset();
  ASSERT_NO_FATAL_FAILURE(start_program());
  std::this_thread::sleep_for(1s);  // proves that no card comes at the start
  ASSERT_FALSE(quick_action_card_shown()) << "a card showed at the start";

  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for_focus("search-input")) << "the search field never had the keys";
  (void)run({"xdotool", "type", "--delay", "30", "copied in our window"});
  press("ctrl+a");
  press("ctrl+c");
  ASSERT_TRUE(wait_for([] { return test::xclip_paste() == "copied in our window"; })) << "the search text was not copied";
  ASSERT_TRUE(wait_for([&] { return read_text(data / "history.json").find("copied in our window") != std::string::npos; }))
      << "the copy did not reach the history";
  std::this_thread::sleep_for(2s);  // proves that no card follows the stored copy
  screenshot("quick-action-own-window");
  EXPECT_FALSE(quick_action_card_shown()) << "a copy made in our own window got a card over it";

  ASSERT_NO_FATAL_FAILURE(start_reading_terminal(home_.path() / "received.txt"));
  std::this_thread::sleep_for(1500ms);  // the program's 100 ms focus watch sees the terminal take the focus
  ASSERT_TRUE(test::xclip_copy("copied in another program"));
  const bool shown = wait_for([&] { return quick_action_card_shown(); });
  screenshot("quick-action-other-window");
  EXPECT_TRUE(shown) << "a copy made in another program got no card";
}

// A Tk window sets no _NET_WM_PID. Pressed over it, the history hotkey still remembers it, and a row copied
// with auto-paste on lands there.
TEST_F(RunningProgramJourney, AutoPasteReachesAWindowThatNamesNoOwner) {
  const fs::path data = home_.path() / "data" / "Rararodar";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_all);
  std::ofstream(data / "settings.json") << R"({"AutoPasteEnabled": true})";
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("an older copy"));
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("pasted where no owner is named"));

  const fs::path received = home_.path() / "received.txt";
  const fs::path script = home_.path() / "reader.tcl";
  std::ofstream(script) << "wm title . {no owner}\nentry .e\npack .e\nfocus .e\n"
                        << "bind .e <Control-v> {set f [open {" << received.string()
                        << "} w]; puts -nonewline $f [clipboard get]; close $f; break}\n";
  reader_ = start_child({"wish", script.string()});
  std::string reader_window;
  ASSERT_TRUE(wait_for([&] {
    auto found = run({"xdotool", "search", "--onlyvisible", "--name", "^no owner$"});
    if (!found || found->exit_status != 0 || found->output.empty()) return false;
    reader_window = found->output.substr(0, found->output.find('\n'));
    return true;
  })) << "the Tk window did not come up";
  auto pid = run({"xprop", "-id", reader_window, "_NET_WM_PID"});
  ASSERT_TRUE(pid && pid->output.find("not found") != std::string::npos) << (pid ? pid->output : "");
  (void)run({"xdotool", "windowactivate", "--sync", reader_window});
  ASSERT_TRUE(wait_for([&] {
    const auto active = run({"xdotool", "getactivewindow"});
    return active && first_line(active->output) == reader_window;
  })) << "the Tk window never became active";

  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  press("Down");
  press("Return");
  EXPECT_TRUE(wait_for([&] { return read_text(received) == "pasted where no owner is named"; }))
      << "the Tk window received: " << read_text(received);
}

// A copied web address is recognised: its transformation leads the home page's list as the suggested row,
// coloured as suggestions are, above the rows that suit any text.
TEST_F(RunningProgramJourney, ACopiedWebAddressLeadsTheListWithItsOpenTransformation) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("https://example.com/x"));
  ASSERT_NO_FATAL_FAILURE(show_window());
  std::optional<ControlRect> open, plain;
  ASSERT_TRUE(wait_for([&] {
    open = control_rect("transform-choice-text.url.open");
    plain = control_rect("transform-choice-text.base64.encode");  // neither suggested nor selected
    return open && open->visible && plain && plain->visible;
  })) << "the home page lists no open row";
  EXPECT_LT(open->rect.y, plain->rect.y) << "the suggested row does not lead";
  const fs::path shot = screenshot_folder() / "url-suggestion.png";
  (void)run({"import", "-window", "root", shot.string()});
  const auto inside = [](const ControlRect& row) { return Point{row.rect.x + row.rect.width / 2, row.rect.y + 4}; };
  EXPECT_LT(pixel_brightness(shot, inside(*open)), 0xA0) << "the open row is not shown as suggested: " << shot;
  EXPECT_GT(pixel_brightness(shot, inside(*plain)), 0xC0) << shot;
}

// An update staged from a local folder: the check verifies it, the page says so in Japanese, and the
// install hands the package to the desktop's opener (a stand-in here) and ends the program in order: its
// endpoint is gone and it exits with status 0.
// Copies in quick succession while the history page is open: its list and count follow every one, in order,
// however many of them the UI thread is handed at once.
TEST_F(RunningProgramJourney, ABurstOfCopiesIsListedWholeAndInOrderOnTheOpenHistoryPage) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  const auto listed_items = [&] {
    const std::string state = control_text("history-state");
    constexpr std::string_view lead = "履歴: ";
    return state.starts_with(lead) ? std::atoi(state.c_str() + lead.size()) : 0;
  };
  // What was on the clipboard at the start may be listed too: counted from a copy of our own.
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("before the burst"));
  const auto stored_items = [&] { return static_cast<int>(stored_history_texts().value_or(std::vector<std::string>{}).size()); };
  ASSERT_TRUE(wait_for([&] { return listed_items() > 0 && listed_items() == stored_items(); }))
      << control_text("history-state");
  const int before = listed_items();
  constexpr int copies = 20;
  for (int n = 1; n <= copies; ++n) {
    ASSERT_TRUE(test::xclip_copy("burst " + std::to_string(n)));
    std::this_thread::sleep_for(30ms);  // a burst: faster than the program lists them one by one
  }
  ASSERT_TRUE(wait_for([&] { return listed_items() == before + copies; }, 20s)) << control_text("history-state");
  screenshot("burst-listed");
  // Rows are newest first: the first Down selects the newest, the last one reaches the oldest.
  for (int n = 0; n < copies; ++n) press("Down");
  press("Return");
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("burst 1"); }))
      << test::xclip_paste().value_or("<nothing>");
}

TEST_F(RunningProgramJourney, AStartedInstallerEndsTheProgramInOrder) {
  const fs::path updates = home_.path() / "updates";
  fs::create_directories(updates);
  std::ofstream(updates / "Rararodar.Installer.deb") << "a package for the journey";
  auto digest = run({"sha256sum", (updates / "Rararodar.Installer.deb").string()});
  ASSERT_TRUE(digest && digest->output.size() >= 64);
  std::ofstream(updates / "autoupdate.xml")
      << "<item><version>99.0.0</version><url>https://releases.rararodar.invalid/rararodar/rararodar/releases/"
         "download/v99.0.0/Rararodar.Installer.deb</url><checksum algorithm=\"SHA256\">"
      << digest->output.substr(0, 64) << "</checksum></item>";
  const fs::path tools = home_.path() / "tools";
  fs::create_directories(tools);
  const fs::path opened = home_.path() / "opened";
  std::ofstream(tools / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
  fs::permissions(tools / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
  ::setenv("RARARODAR_TEST_UPDATE_FOLDER", updates.c_str(), 1);
  // The staged package stays for the installer: it is staged under the test's own folder.
  const fs::path temporary = home_.path() / "tmp";
  fs::create_directories(temporary);
  const char* outer_temporary = std::getenv("TMPDIR");
  const std::string kept_temporary = outer_temporary ? outer_temporary : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(start_program());
  ::setenv("PATH", path.c_str(), 1);
  ::unsetenv("RARARODAR_TEST_UPDATE_FOLDER");
  if (outer_temporary) {
    ::setenv("TMPDIR", kept_temporary.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  const auto sockets = [&] {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home_.path() / "run")) count += entry.is_socket();
    return count;
  };
  ASSERT_GT(sockets(), 0) << "the program has no endpoint";

  ASSERT_NO_FATAL_FAILURE(show_window());
  ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-open-update"));
  ASSERT_TRUE(wait_for([&] {
    auto install = control_rect("update-install");
    return install && install->visible && install->enabled;
  }, 20s)) << "the staged update was not offered";
  screenshot("update-ready");
  ASSERT_NO_FATAL_FAILURE(click_control("update-install"));

  int status = -1;
  ASSERT_TRUE(wait_for([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, 30s))
      << "the program kept running after the installer started";
  program_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(read_text(opened).starts_with(temporary.string())) << read_text(opened);
  EXPECT_TRUE(read_text(opened).ends_with("/Rararodar.Installer.deb")) << read_text(opened);
  EXPECT_EQ(sockets(), 0) << "the endpoint was left behind";
}

}  // namespace
}  // namespace rararodar
