// The whole program on a real display: it stays resident with its window hidden, lists what other
// programs copy, copies a history row back with the keyboard (and pastes it where the focus was), runs a
// transformation from the palette, and answers its hotkeys and a second start; settings changed in its
// page take effect at once; a stored macro runs from the palette, and its ui.message is answered in its window.
// A fresh account, with no ~/.local/share yet, starts it as well.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/fake_provider_server.h"
#include "macro/definitions/custom_ai_command_store.h"
#include "macro/definitions/native_macro_store.h"
#include "app/journeys/program_journey.h"
#include "platform/x11/x11_paste_desktop.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

class ProgramEndToEnd : public ProgramJourney {};

std::string autostart_exec_line(const std::filesystem::path& entry) {
  std::ifstream in(entry);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Exec=")) return line;
  }
  return "";
}

TEST_F(ProgramEndToEnd, StaysResidentListsCopiesAndAnswersHotkeysAndASecondStart) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for_started()) << "the program did not start";
  // Started resident: the window exists but is not shown.
  EXPECT_FALSE(window_shown());

  for (const char* text : {"first copy", "second copy", "third copy"}) {
    ASSERT_TRUE(test::xclip_copy(text));
    ASSERT_TRUE(wait_for_history_text(text)) << text << " was not recorded";
  }

  // The history hotkey opens the history page with the search field focused; the first Down selects the
  // first row and moves to the list. Rows are newest first, so the second copy is row 1.
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for_focus("search-input")) << "the history's search field never had the focus";
  ASSERT_NO_FATAL_FAILURE(select_history_row(stored_history_id("second copy")));
  press("Return");
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("second copy"); }))
      << test::xclip_paste().value_or("<nothing>");
  // A copied row hides the window again.
  EXPECT_TRUE(wait_for([&] { return !window_shown(); }));

  // The main hotkey shows it; closing it only hides it.
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  // The window carries the program's mark as its icon. It is set when the window is made, before the first
  // map, and stays; asked of the window by its id, since a loaded machine may hide it again meanwhile.
  const std::string window = first_line(program_window_ids(false));
  std::string icon_shown;
  EXPECT_TRUE(wait_for([&] {
    const auto icon = run({"xprop", "-id", window, "_NET_WM_ICON"});
    icon_shown = icon ? icon->output : "";
    return icon_shown.find("Icon (32 x 32)") != std::string::npos;
  })) << "window " << window << ": " << icon_shown.substr(0, 200);
  ASSERT_TRUE(wait_for_program_window_active());
  press("alt+F4");  // the window manager asks the window to close
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }));
  EXPECT_EQ(::waitpid(program_, nullptr, WNOHANG), 0) << "the program ended instead of hiding";

  // A second start hands over to the running one, which shows its window.
  auto second = run({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->exit_status, 0);
  EXPECT_TRUE(wait_for([&] { return window_shown(); })) << "the second start showed nothing";
  EXPECT_EQ(::waitpid(program_, nullptr, WNOHANG), 0);
}

// A fresh account: HOME is an empty folder with no .local, and no XDG_DATA_HOME says otherwise.
TEST_F(ProgramEndToEnd, StartsForAFreshAccountAndMakesItsPrivateDataFolder) {
  namespace fs = std::filesystem;
  const fs::path home = home_.path() / "fresh-home";
  fs::create_directory(home);
  const char* earlier = std::getenv("HOME");
  const std::optional<std::string> earlier_home = earlier ? std::optional<std::string>(earlier) : std::nullopt;
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("LOCALAPPDATA");
  program_ = start_child({RARARODAR_EXECUTABLE});
  if (earlier_home) {
    ::setenv("HOME", earlier_home->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }

  ASSERT_TRUE(wait_for_started()) << "the program did not start";
  EXPECT_EQ(::waitpid(program_, nullptr, WNOHANG), 0) << "the program ended";
  EXPECT_TRUE(fs::is_regular_file(home / ".local" / "share" / "Rararodar" / "settings.json"));
  for (const fs::path& folder :
       {home / ".local", home / ".local" / "share", home / ".local" / "share" / "Rararodar"}) {
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
  }
}

TEST_F(ProgramEndToEnd, WithAutoPasteOnACopiedRowLandsInTheTerminalThatHadTheFocus) {
  const auto data = home_.path() / "data" / "Rararodar";
  std::filesystem::create_directories(data);
  std::filesystem::permissions(data, std::filesystem::perms::owner_all);
  std::ofstream(data / "settings.json") << R"({"AutoPasteEnabled": true})";
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";

  const auto received = home_.path() / "received.txt";
  ASSERT_NO_FATAL_FAILURE(start_reading_terminal(received));

  ASSERT_TRUE(test::xclip_copy("an older copy\n"));
  ASSERT_TRUE(wait_for_history_text("an older copy")) << "the first copy was not recorded";
  ASSERT_TRUE(test::xclip_copy("pasted into the terminal\n"));
  ASSERT_TRUE(wait_for_history_text("pasted into the terminal")) << "the second copy was not recorded";

  // The history hotkey remembers the terminal as the paste target; Enter on the newest row copies it back,
  // hides the window and pastes into the terminal.
  press("ctrl+shift+alt+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the history hotkey showed nothing";
  ASSERT_TRUE(wait_for_focus("search-input")) << "the history's search field never had the focus";
  press("Down");
  press("Return");
  EXPECT_TRUE(wait_for([&] { return test::read_file_text(received) == "pasted into the terminal"; }))
      << "the terminal received: " << test::read_file_text(received);
}

TEST_F(ProgramEndToEnd, HtmlWithTextShowsBothFormatsAndATransformationPublishesItsResultOnce) {
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  auto peer = X11TestPeer::start();
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(peer->own_clipboard({{"text/html", "<b>bold</b> words"}, {"UTF8_STRING", "bold words"}}));
  ASSERT_TRUE(wait_for_history_text("bold words")) << "the copy was not recorded";

  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  ASSERT_TRUE(wait_for_keys()) << "the window did not take the keys";
  // The page shows a "text" and an "HTML" format choice: a screenshot for a look, when asked for.
  if (const char* shots = std::getenv("RARARODAR_SCREENSHOT_DIR")) {
    (void)run({"import", "-window", "root", (std::filesystem::path(shots) / "home-html-and-text.png").string()});
  }

  // The palette finds the upper-case transformation by name and runs it on the copied text.
  press("ctrl+shift+p");
  ASSERT_TRUE(wait_for_focus(kPaletteField)) << "the palette's field never had the focus";
  ASSERT_TRUE(type_palette_query("UPPER")) << "the palette's field shows \"" << control_text(kPaletteField) << "\"";
  press("Return");
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("BOLD_WORDS"); }))
      << test::xclip_paste().value_or("<nothing>");
  EXPECT_TRUE(wait_for_history_text("BOLD_WORDS")) << "the result was not recorded";
  std::this_thread::sleep_for(1s);  // proves that the result is not recorded a second time
  const std::string history = test::read_file_text(home_.path() / "data" / "Rararodar" / "history.json");
  const auto items = nlohmann::json::parse(history, nullptr, false);
  ASSERT_TRUE(items.is_array()) << history;
  int results = 0;
  for (const auto& item : items) {
    for (const char* side : {"OriginalClipboardData", "ResultClipboardData"}) {
      const auto& data = item[side];
      if (data.is_object() && data["TextData"] == "BOLD_WORDS") ++results;
    }
  }
  EXPECT_EQ(results, 1) << "the published result is recorded once\n" << history;
}

TEST_F(ProgramEndToEnd, ASavedMacroRunsFromThePaletteAndPutsItsResultOnTheClipboard) {
  const auto folder = home_.path() / "data" / "Rararodar";
  std::filesystem::create_directories(folder);
  auto store = NativeMacroStore::load(folder);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->add({"zebra", "Zebra Loud", "", "return input.toUpperCase()", {"Text"}, "Text", true}));

  // The palette finds the macro by its name; the run goes through the script worker process.
  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "quiet words"));
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("QUIET WORDS"); }, 20s))
      << test::xclip_paste().value_or("<nothing>");
}

TEST_F(ProgramEndToEnd, AMacroMessageShowsItsWindowAndTheAnswerReachesTheScript) {
  const auto folder = home_.path() / "data" / "Rararodar";
  std::filesystem::create_directories(folder);
  auto store = NativeMacroStore::load(folder);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->add({"zebra-ask", "Zebra Ask", "", "return ui.message('Proceed?', 'Question', 'okCancel')",
                          {"Text"}, "Text", true}));

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "anything"));

  std::string message_window;
  ASSERT_TRUE(wait_for(
      [&] {
        auto found = run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program_), "--name",
                          "^Rararodar Macro Message$"});
        message_window = found && found->exit_status == 0 ? first_line(found->output) : "";
        return !message_window.empty();
      },
      20s))
      << "the message window never showed";
  (void)run({"xdotool", "windowactivate", "--sync", message_window});
  ASSERT_TRUE(wait_for([&] {
    const auto active = run({"xdotool", "getactivewindow"});
    return active && first_line(active->output) == message_window && control_rect("focused-control").has_value();
  }, 20s)) << "the message window never took the keys";
  press("Escape");  // the window's cancel
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("cancel"); }, 20s))
      << test::xclip_paste().value_or("<nothing>");
  EXPECT_TRUE(wait_for(
      [&] {
        auto found = run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program_), "--name",
                          "^Rararodar Macro Message$"});
        return !found || found->exit_status != 0 || found->output.empty();
      },
      10s))
      << "the answered window stays";
}

// The controls are found by their names wherever the screen's size puts the window.
TEST_F(ProgramEndToEnd, SettingsTakeEffectAtOnceHotkeyThemeAndStartWithTheSession) {
  if (!x11_tray_running()) tray_ = start_child({"trayer", "--edge", "top", "--align", "right"});
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for_started()) << "the program did not start";
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-jump-general"));

  // Theme Dark repaints the window dark: the empty end of the page's section bar shows the page's background,
  // light before the change.
  const auto bar = control_rect("settings-navigation");
  ASSERT_TRUE(bar.has_value());
  const Point background{bar->rect.x + bar->rect.width - 4, bar->rect.centre().y};
  const auto shot = screenshot_folder() / "settings-theme-dark.png";
  (void)run({"import", "-window", "root", shot.string()});
  ASSERT_GT(pixel_brightness(shot, background), 0xC0) << "not the light page background: " << shot;
  ASSERT_NO_FATAL_FAILURE(click_control("settings-theme-selector"));
  press("Down");
  press("Down");
  press("Return");
  EXPECT_TRUE(wait_for([&] {
    (void)run({"import", "-window", "root", shot.string()});
    return pixel_brightness(shot, background) < 0x40;
  })) << "the page background stayed light: " << shot;

  // Start with the session: on writes the entry, off removes it (each after the save settles).
  const auto entry = home_.path() / "config" / "autostart" / "rararodar.desktop";
  ASSERT_NO_FATAL_FAILURE(click_control("settings-auto-start"));
  EXPECT_TRUE(wait_for([&] { return std::filesystem::exists(entry); })) << "no autostart entry";
  EXPECT_EQ(autostart_exec_line(entry), "Exec=\"" + std::filesystem::canonical(RARARODAR_EXECUTABLE).string() + "\"");
  ASSERT_NO_FATAL_FAILURE(click_control("settings-auto-start"));
  EXPECT_TRUE(wait_for([&] { return !std::filesystem::exists(entry); })) << "the autostart entry stayed";

  // A new main hotkey: recorded in the page, grabbed once saved; the old combination does nothing.
  ASSERT_NO_FATAL_FAILURE(click_control("settings-hotkey-record"));
  press("ctrl+alt+k");
  const auto settings = home_.path() / "data" / "Rararodar" / "settings.json";
  const auto saved = [&] { return test::read_file_text(settings).find("\"UiHotKey\": \"Ctrl+Alt+K\""); };
  ASSERT_TRUE(wait_for([&] { return saved() != std::string::npos; }, 20s)) << test::read_file_text(settings);

  press("alt+F4");
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }));
  press("ctrl+shift+v");
  std::this_thread::sleep_for(1500ms);  // proves that the old combination shows nothing
  EXPECT_FALSE(window_shown()) << "the old main hotkey still shows the window";
  press("ctrl+alt+k");
  EXPECT_TRUE(wait_for([&] { return window_shown(); })) << "the new main hotkey showed nothing";
}

// The clone the program once ran from is gone: its start points the session's entry at itself again, and so
// does a later settings change when the entry went stale meanwhile.
TEST_F(ProgramEndToEnd, AStartAndASettingsChangeRewriteAnAutoStartEntryWhoseProgramIsGone) {
  const auto data = home_.path() / "data" / "Rararodar";
  std::filesystem::create_directories(data);
  std::filesystem::permissions(data, std::filesystem::perms::owner_all);
  std::ofstream(data / "settings.json") << R"({"AutoStart": true})";
  const auto entry = home_.path() / "config" / "autostart" / "rararodar.desktop";
  std::filesystem::create_directories(entry.parent_path());
  const std::string gone = "Exec=\"" + (home_.path() / "deleted-clone" / "rararodar").string() + "\"";
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Rararodar\n" << gone << "\nTerminal=false\n";

  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  const std::string running = "Exec=\"" + std::filesystem::canonical(RARARODAR_EXECUTABLE).string() + "\"";
  EXPECT_TRUE(wait_for([&] { return autostart_exec_line(entry) == running; })) << autostart_exec_line(entry);
  // Once this program is gone too, a session skips the entry rather than running nothing at every login.
  EXPECT_NE(test::read_file_text(entry).find("\nTryExec=" + std::filesystem::canonical(RARARODAR_EXECUTABLE).string() +
                                             "\n"),
            std::string::npos)
      << test::read_file_text(entry);
  auto validated = run({"desktop-file-validate", entry.string()});
  ASSERT_TRUE(validated);
  EXPECT_EQ(validated->exit_status, 0);
  EXPECT_EQ(validated->output, "");

  std::ofstream(entry, std::ios::trunc) << "[Desktop Entry]\nType=Application\nName=Rararodar\n" << gone
                                        << "\nTerminal=false\n";
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-jump-general"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-theme-selector"));
  press("Down");
  press("Return");
  EXPECT_TRUE(wait_for([&] { return autostart_exec_line(entry) == running; })) << autostart_exec_line(entry);
}

// A stored custom AI command run from the palette on a copied text, with a fake Ollama on loopback: the
// consent question comes first and nothing is sent; after agreeing, the fake's answer is on the clipboard.
TEST_F(ProgramEndToEnd, ACustomAiCommandAsksForConsentAndThenCopiesTheProvidersAnswer) {
  test::FakeProviderServer ollama;
  ollama.answer(test::http_answer(200, R"({"model":"llama3","response":"the fake's answer","done":true})"));
  const auto data = home_.path() / "data" / "Rararodar";
  std::filesystem::create_directories(data);
  std::filesystem::permissions(data, std::filesystem::perms::owner_all);
  std::ofstream(data / "settings.json") << R"({"SelectedAIProvider": "Ollama", "OllamaModelId": "llama3", )"
                                        << R"("OllamaBaseUrl": ")" << ollama.base_url() << R"("})";
  {
    auto store = CustomAiCommandStore::open(data / "custom-ai-commands.json");
    ASSERT_TRUE(store.has_value());
    ASSERT_TRUE(store->add({"echo-command", "Echo reply", "", "Bot", "Answer to: {0}", "Text", "Text", true}));
  }
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  ASSERT_NO_FATAL_FAILURE(run_from_palette("Echo reply", "copied text"));
  EXPECT_TRUE(wait_for([&] { return control_rect("ai-consent-confirm").has_value(); }, 20s)) << "no consent question";
  EXPECT_EQ(ollama.connections(), 0) << "nothing is sent before the consent";
  if (const char* shots = std::getenv("RARARODAR_SCREENSHOT_DIR")) {
    (void)run({"import", "-window", "root", (std::filesystem::path(shots) / "custom-ai-consent.png").string()});
  }

  ASSERT_NO_FATAL_FAILURE(click_control("ai-consent-confirm"));

  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("the fake's answer"); }))
      << test::xclip_paste().value_or("<nothing>");
  ASSERT_EQ(ollama.requests().size(), 1u);
  EXPECT_NE(ollama.requests()[0].find("Answer to: copied text"), std::string::npos);
}

}  // namespace
}  // namespace rararodar
