// The real program's services behind a macro's host calls: a saved macro run from the palette opens its
// page through the desktop opener (a stand-in on PATH records what it was handed), and an exit while a
// dialog or a message waits for the user closes it and ends the program in order.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ai/consent_store.h"
#include "ai/fake_provider_server.h"
#include "ai/provider_configuration.h"
#include "app/journeys/settings_journey.h"
#include "macro/definitions/native_macro_store.h"

namespace rararodar {
namespace {

class MacroServicesJourney : public SettingsJourney {
 protected:
  void TearDown() override {
    ProgramJourney::TearDown();
    if (!saved_path_.empty()) ::setenv("PATH", saved_path_.c_str(), 1);
  }
  // The desktop opener the program finds first: it writes its one argument to `opened`.
  void put_opener_on_path() {
    const auto bin = home_.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto opener = bin / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened().string() << ".part'\nmv '"
                          << opened().string() << ".part' '" << opened().string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    ::setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
  }
  std::filesystem::path opened() { return home_.path() / "opened.txt"; }
  // The program's shown window that is neither its main one nor its tray icon (a file dialog or a macro's
  // message window); empty when there is none.
  std::string file_dialog_window() {
    auto found = run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_)});
    if (!found || found->exit_status != 0) return "";
    std::string dialog;
    for (std::string rest = found->output; !rest.empty();) {
      const std::string id = rest.substr(0, rest.find('\n'));
      rest = rest.find('\n') == std::string::npos ? "" : rest.substr(rest.find('\n') + 1);
      auto name = run({"xdotool", "getwindowname", id});
      if (name && name->output.rfind("Rararodar Native", 0) != 0 && name->output != "Rararodar\n" && !id.empty()) {
        dialog = id;
      }
    }
    return dialog;
  }
  // The window that holds the keyboard focus, as xdotool names windows; empty when it cannot be read.
  static std::string focused_window() {
    auto focus = run({"xdotool", "getwindowfocus", "-f"});
    if (!focus || focus->exit_status != 0) return "";
    return focus->output.substr(0, focus->output.find('\n'));
  }
  static constexpr const char* kStopSays =
      "管理対象の処理へ緊急停止を要求しました。起動済み外部アプリは継続する場合があります。"
      "同意・保存済み承認は変更していません。";
  // Clicks the emergency stop, shown in view, where the run's toast leaves it uncovered (at the bottom of the
  // window the toast can lie over the stop's middle), as a hand does: the button is held a moment. The click
  // activates the main window while the folder dialog holds the keys; the click must still land.
  void click_stop_beside_the_toast() {
    const auto stop = settled_control("macro-emergency-stop");
    ASSERT_TRUE(stop && stop->in_view()) << "the emergency stop is not in view";
    ASSERT_TRUE(stop->enabled) << "the emergency stop is disabled";
    Point at = stop->rect.centre();
    const auto toast = control_rect("notification_toast");
    if (toast && toast->visible && toast->rect.contains(at) && toast->rect.x > stop->rect.x) {
      at.x = (stop->rect.x + toast->rect.x) / 2;
    }
    (void)run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "sleep", "0.2", "mousedown", "1",
               "sleep", "0.15", "mouseup", "1"});
    ASSERT_TRUE(wait_for([&] { return control_text("macro-approval-state") == kStopSays; }, 10s))
        << "the click on the emergency stop was lost: the stop says \"" << control_text("macro-approval-state")
        << "\"";
  }
  // The program's script workers now running.
  int script_workers() {
    auto children = run({"ps", "-o", "args=", "--ppid", std::to_string(program_)});
    if (!children) return -1;
    int count = 0;
    for (size_t at = 0; (at = children->output.find("--rararodar-internal-macro-script-worker", at)) != std::string::npos;
         ++at) {
      ++count;
    }
    return count;
  }
  std::string opened_text() {
    std::ifstream in(opened());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Where the program's standard error goes, when a test keeps it.
  std::filesystem::path errors_path() { return home_.path() / "program-errors.txt"; }
  void save_macro(const std::string& id, const std::string& name, const std::string& script) {
    const auto folder = home_.path() / "data" / "Rararodar";
    std::filesystem::create_directories(folder);
    auto store = NativeMacroStore::load(folder);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({id, name, "", script, {"Text"}, "Text", true}));
  }

 private:
  std::string saved_path_;
};

TEST_F(MacroServicesJourney, BrowserOpenHandsTheCheckedAddressToTheDesktopOpener) {
  put_opener_on_path();
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-open", "Zebra Open",
                                     "browser.open('https://example.com/zebra?q=' + input.length); return 'opened'"));

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "four"));
  EXPECT_TRUE(wait_for([&] { return opened_text() == "https://example.com/zebra?q=4"; }, 20s)) << opened_text();
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("opened"); }, 20s))
      << test::xclip_paste().value_or("<nothing>");
}

// A refused host call ends the run: the script cannot catch it and go on.
TEST_F(MacroServicesJourney, BrowserOpenRefusesWhatIsNotAWebAddressAndOpensNothing) {
  put_opener_on_path();
  ASSERT_NO_FATAL_FAILURE(save_macro(
      "zebra-file", "Zebra File",
      "try { browser.open('file:///etc/passwd'); return 'opened' } catch (e) { return 'refused' }"));

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "anything"));
  std::this_thread::sleep_for(3s);  // proves that the failed run publishes nothing
  EXPECT_EQ(test::xclip_paste().value_or("<nothing>"), "anything") << "a failed run publishes nothing";
  EXPECT_FALSE(std::filesystem::exists(opened()));
}

// On a machine with no desktop opener the run fails, and the status line says so.
TEST_F(MacroServicesJourney, BrowserOpenWithNoOpenerSaysWhyOnTheStatusLine) {
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-none", "Zebra None", "browser.open('https://example.com/'); return 'opened'"));
  const auto empty_bin = home_.path() / "empty-bin";
  std::filesystem::create_directories(empty_bin);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", empty_bin.c_str(), 1);  // only the program's: the test's own tools need the real one
  program_ = start_child({RARARODAR_EXECUTABLE});
  ::setenv("PATH", path.c_str(), 1);

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "left alone"));
  const auto said = [&] { return control_text("notification_message"); };
  EXPECT_TRUE(wait_for([&] { return said().find("xdg-open") != std::string::npos; }, 20s)) << said();
  EXPECT_NE(said().find("browser.open"), std::string::npos) << said();
  (void)run({"import", "-window", "root", (screenshot_folder() / "browser-no-opener.png").string()});
  EXPECT_EQ(test::xclip_paste().value_or("<nothing>"), "left alone");
}

TEST_F(MacroServicesJourney, WithAutoPasteOnAMacroResultLandsInTheTerminalThatHadTheFocus) {
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-shout", "Zebra Shout", "return input.toUpperCase() + '!\\n'"));
  std::ofstream(home_.path() / "data" / "Rararodar" / "settings.json") << R"({"AutoPasteEnabled": true})";
  const auto received = home_.path() / "received.txt";
  ASSERT_NO_FATAL_FAILURE(start_reading_terminal(received));

  // The main hotkey, pressed over the terminal, makes it the paste target of the run that follows.
  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "quiet words"));
  // The terminal reads up to the line's end, which the macro adds.
  EXPECT_TRUE(wait_for([&] { return test::read_file_text(received) == "QUIET WORDS!"; }, 20s))
      << "the terminal received: " << test::read_file_text(received);
}

// The program's own file dialog answers ui.saveFile: the user types where, and the macro writes there.
TEST_F(MacroServicesJourney, SaveFileAsksWithTheProgramsDialogAndTheMacroWritesWhereTheUserChose) {
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-save", "Zebra Save",
                                     "const where = ui.saveFile('zebra.txt'); fs.writeText(where, input); return where"));
  const auto chosen = home_.path() / "chosen.txt";

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "kept in a file"));
  std::string dialog;
  ASSERT_TRUE(wait_for([&] { return !(dialog = file_dialog_window()).empty(); }, 20s)) << "no file dialog came up";
  // Qt's own dialog speaks the program's language: its title is Japanese, not "Save As".
  const auto title = run({"xdotool", "getwindowname", dialog});
  ASSERT_TRUE(title);
  EXPECT_TRUE(std::ranges::any_of(title->output, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      << title->output;
  (void)run({"import", "-window", "root", (screenshot_folder() / "save-file-dialog.png").string()});
  (void)run({"xdotool", "windowactivate", "--sync", dialog});
  ASSERT_TRUE(wait_for([&] {
    const auto active = run({"xdotool", "getactivewindow"});
    return active && first_line(active->output) == dialog;
  }, 20s)) << "the save dialog never became active";
  press("ctrl+a");
  (void)run({"xdotool", "type", "--delay", "20", chosen.string()});
  press("Return");

  EXPECT_TRUE(wait_for([&] { return test::read_file_text(chosen) == "kept in a file"; }, 20s))
      << "the file holds: " << test::read_file_text(chosen);
  EXPECT_TRUE(wait_for([&] { return test::xclip_paste() == std::optional<std::string>(chosen.string()); }, 20s))
      << test::xclip_paste().value_or("<nothing>");
}

// The emergency stop closes the folder dialog the macro waits on and ends its worker; nothing the macro would
// have done afterwards happens: the clipboard keeps what was copied.
TEST_F(MacroServicesJourney, TheEmergencyStopClosesAWaitingFolderDialogAndTheMacroDoesNothingMore) {
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-folder", "Zebra Folder",
                                     "const where = ui.selectFolder(); clip.writeText(where); return where"));
  // The run's own deadline (30 s) closes the dialog too, and the run then fails for that, not for the stop. So
  // the stop is brought into view before the run starts (a palette run leaves the page as it is) and clicked as
  // soon as the dialog is up; a run whose dialog came up too late for the stop to be sure to come first is
  // left to its deadline and run again.
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  peer_ = X11TestPeer::start();
  ASSERT_NE(peer_, nullptr);
  ASSERT_TRUE(peer_->own_clipboard({{"UTF8_STRING", "copied before"}}));
  open_settings_showing("macro-emergency-stop");
  std::optional<ControlRect> stop;
  ASSERT_NO_FATAL_FAILURE(scroll_into_view("macro-emergency-stop", stop));
  constexpr auto kSureBeforeTheDeadline = 20s;
  bool stopped_in_time = false;
  for (int run_number = 0; run_number < 3 && !stopped_in_time; ++run_number) {
    const auto started = std::chrono::steady_clock::now();
    palette("Zebra");
    std::string dialog;
    ASSERT_TRUE(wait_for([&] { return !(dialog = file_dialog_window()).empty(); }, 30s)) << "no folder dialog came up";
    EXPECT_EQ(script_workers(), 1);
    ASSERT_NO_FATAL_FAILURE(click_stop_beside_the_toast());
    stopped_in_time = std::chrono::steady_clock::now() - started < kSureBeforeTheDeadline;
    EXPECT_TRUE(wait_for([&] { return file_dialog_window().empty(); }, stopped_in_time ? 10s : 40s))
        << "the folder dialog is still open";
    EXPECT_TRUE(wait_for([&] { return script_workers() == 0; }, 10s)) << "the macro's worker is still running";
  }
  ASSERT_TRUE(stopped_in_time) << "the folder dialog never came up in time for the stop to come before the deadline";
  EXPECT_EQ(control_text("macro-approval-state"), kStopSays);
  EXPECT_TRUE(wait_for([&] { return control_text("status-text").find("macro_process_cancelled") != std::string::npos; },
                       10s))
      << control_text("status-text") << " | " << control_text("notification_message") << " | "
      << control_text("macro-approval-state");
  (void)run({"import", "-window", "root", (screenshot_folder() / "emergency-stop-folder.png").string()});
  std::this_thread::sleep_for(1s);  // proves that the stopped run publishes nothing
  EXPECT_EQ(test::xclip_paste().value_or("<nothing>"), "copied before");
}

// What waits for the user when the exit comes: the image save dialog (no script), or a macro's dialog or
// message window; and the exit that comes: a signal, or the tray's 終了.
constexpr int kTrayExit = 0;
struct ExitWhileAsking {
  const char* name;
  const char* script;
  int signal;
};

class ExitWhileAskingJourney : public MacroServicesJourney, public ::testing::WithParamInterface<ExitWhileAsking> {
 protected:
  void SetUp() override {
    MacroServicesJourney::SetUp();
    if (GetParam().signal == kTrayExit && !x11_tray_running()) {
      tray_ = start_child({"trayer", "--edge", "top", "--align", "right"});
      ASSERT_TRUE(wait_for([&] { return x11_tray_running(); }, 20s)) << "the tray did not come up";
    }
  }
  // Opens the icon's menu in the tray with a right click and clicks its last entry, 終了, as a hand does.
  // trayer's panel spans the top of the screen with the one icon at its right end. The menu is the
  // program's window that was not shown before the click: its tip may hide as the menu shows.
  void choose_exit_in_the_tray_menu() {
    auto panel = run({"xdotool", "search", "--name", "^panel$", "getwindowgeometry", "--shell"});
    ASSERT_TRUE(panel && panel->exit_status == 0) << "no tray panel";
    const int height = shell_value(panel->output, "HEIGHT");
    const Point icon{shell_value(panel->output, "X") + shell_value(panel->output, "WIDTH") - height / 2,
                     shell_value(panel->output, "Y") + height / 2};
    const auto shown_windows = [&] {
      auto found = run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_)});
      return found && found->exit_status == 0 ? found->output : std::string();
    };
    const std::string before = shown_windows();
    std::string menu;
    for (int attempt = 0; attempt < 3 && menu.empty(); ++attempt) {
      (void)run({"xdotool", "mousemove", std::to_string(icon.x), std::to_string(icon.y), "sleep", "0.2", "click", "3"});
      (void)wait_for([&] {
        const std::string now = shown_windows();
        for (std::size_t at = 0; at < now.size();) {
          const std::size_t end = std::min(now.find('\n', at), now.size());
          const std::string id = now.substr(at, end - at);
          if (!id.empty() && ("\n" + before).find("\n" + id + "\n") == std::string::npos) menu = id;
          at = end + 1;
        }
        return !menu.empty();
      }, 5s);
    }
    ASSERT_FALSE(menu.empty()) << "the tray icon's menu did not open";
    auto geometry = run({"xdotool", "getwindowgeometry", "--shell", menu});
    ASSERT_TRUE(geometry && geometry->exit_status == 0) << "the tray icon's menu has no geometry";
    const int entries = 5;  // 変換, 履歴, 定型文, 設定, 終了
    const int menu_height = shell_value(geometry->output, "HEIGHT");
    const Point exit_entry{shell_value(geometry->output, "X") + shell_value(geometry->output, "WIDTH") / 2,
                           shell_value(geometry->output, "Y") + menu_height - menu_height / (2 * entries)};
    (void)run({"xdotool", "mousemove", std::to_string(exit_entry.x), std::to_string(exit_entry.y), "sleep", "0.2",
               "click", "1"});
  }
  static int shell_value(const std::string& shell, const std::string& key) {
    const auto at = shell.find(key + "=");
    return at == std::string::npos ? 0 : std::stoi(shell.substr(at + key.size() + 1));
  }
};

// The drain waited for the user: the dialog stayed on screen, and the program ended 30 s later (26 s with a
// message window) with status 2 and "the run ended with failure code 0".
TEST_P(ExitWhileAskingJourney, AnExitClosesWhatWaitsForTheUserAndEndsInOrderAtOnce) {
  const ExitWhileAsking& exit = GetParam();
  const bool macro = *exit.script != '\0';
  if (macro) {
    ASSERT_NO_FATAL_FAILURE(save_macro("zebra-asks", "Zebra Asks", exit.script));
  }
  program_ = start_child({RARARODAR_EXECUTABLE}, errors_path());
  ASSERT_TRUE(wait_for_started()) << "the program did not start";
  if (macro) {
    ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "asked about"));
  } else {
    ASSERT_NO_FATAL_FAILURE(ask_to_save_a_copied_image());
  }
  std::string asking;
  ASSERT_TRUE(wait_for([&] { return !(asking = file_dialog_window()).empty(); }, 30s)) << "nothing came up to ask";
  // What asks is up, holding the keys, before the exit comes; the tray icon alone is not it.
  ASSERT_TRUE(wait_for([&] { return focused_window() == asking; }, 10s)) << "the window that asks never took the keys";
  (void)run({"import", "-window", "root", (screenshot_folder() / (std::string(exit.name) + "-before-exit.png")).string()});

  if (exit.signal == kTrayExit) {
    ASSERT_NO_FATAL_FAILURE(choose_exit_in_the_tray_menu());
  } else {
    ASSERT_EQ(::kill(program_, exit.signal), 0);
  }
  // Well inside the drain's 30 s: the exit does not wait for the user.
  int status = -1;
  const bool ended = wait_for([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, 10s);
  if (!ended) {
    (void)run({"import", "-window", "root", (screenshot_folder() / (std::string(exit.name) + "-still-running.png")).string()});
  }
  ASSERT_TRUE(ended) << "still running 10 s after the exit; the window that asks is "
                     << (file_dialog_window().empty() ? "gone" : "still open");
  program_ = -1;
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << test::read_file_text(errors_path());
  EXPECT_EQ(test::read_file_text(errors_path()).find("failure code"), std::string::npos)
      << test::read_file_text(errors_path());
}

INSTANTIATE_TEST_SUITE_P(
    Exits, ExitWhileAskingJourney,
    ::testing::Values(ExitWhileAsking{"image-save-dialog", "", SIGTERM},
                      ExitWhileAsking{"macro-folder-dialog", "return ui.selectFolder()", SIGHUP},
                      ExitWhileAsking{"macro-message-window", "return ui.message('Proceed?', 'Zebra Asks', 'okCancel')",
                                      SIGTERM},
                      ExitWhileAsking{"image-save-dialog-tray", "", kTrayExit}),
    [](const ::testing::TestParamInfo<ExitWhileAsking>& info) {
      std::string name = info.param.name;
      std::erase(name, '-');
      return name;
    });

// A saved macro is a row of the home list like any transformation: a click runs it on the copied text.
TEST_F(MacroServicesJourney, AClickOnAMacrosRowInTheHomeListRunsIt) {
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-click", "Zebra Click", "return '[' + input + ']'"));
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("clicked"));
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(click_control("transform-choice-Macro::zebra-click"));
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("[clicked]"); }, 20s))
      << test::xclip_paste().value_or("<nothing>");
}

// The HTML preview row on copied HTML, even a bare address: the framed page goes to the desktop opener.
TEST_F(MacroServicesJourney, TheHtmlPreviewRowHandsItsPageToTheDesktopOpener) {
  put_opener_on_path();
  program_ = start_child({RARARODAR_EXECUTABLE});
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "no window";
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("https://example.com/page", "text/html"));
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
  ASSERT_NO_FATAL_FAILURE(click_control("transform-choice-html.browser.preview"));
  EXPECT_TRUE(wait_for([&] { return opened_text().ends_with(".html"); }, 20s))
      << opened_text() << " / " << control_text("notification_message");
  std::ifstream page(opened_text());
  const std::string written(std::istreambuf_iterator<char>(page), {});
  EXPECT_NE(written.find("<iframe sandbox srcdoc=\""), std::string::npos) << written;
  EXPECT_NE(written.find("https://example.com/page"), std::string::npos) << written;
}

// Consent for macros' AI prompts, as agreeing to it records it for the provider in `settings`.
void record_macro_ai_consent(const std::filesystem::path& data_folder, const AppSettings& settings) {
  auto configuration = build_ai_provider_configuration(settings, {}, kConsentDisclosureIdentifier, kAiRequestTimeoutSeconds, 0);
  ASSERT_TRUE(configuration);
  auto binding = consent_binding(configuration->text, "macro-ai-prompt");
  ASSERT_TRUE(binding);
  FileConsentStore store(text_consent_path(data_folder / kGeneralConsentFileName, "macro-ai-prompt"));
  ASSERT_TRUE(store.load());
  ASSERT_TRUE(store.save(std::nullopt, {*binding, true, 1}));
}

// ai.prompt reaches the provider the program was set up with, under the consent recorded for it.
TEST_F(MacroServicesJourney, AiPromptAsksTheProgramsProviderUnderItsConsent) {
  test::FakeProviderServer ollama;
  ollama.respond_with(test::llama3_answering("the fake's words"));
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-ask", "Zebra Ask", "return ai.prompt('Shorten: ' + input)"));
  const auto data = home_.path() / "data" / "Rararodar";
  std::ofstream(data / "settings.json") << R"({"SelectedAIProvider": "Ollama", "OllamaBaseUrl": ")"
                                        << ollama.base_url() << R"(", "OllamaModelId": "llama3"})";
  AppSettings settings;
  settings.selected_ai_provider = AiProviderKind::Ollama;
  settings.ollama_base_url = ollama.base_url();
  settings.ollama_model_id = "llama3";
  ASSERT_NO_FATAL_FAILURE(record_macro_ai_consent(data, settings));

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "a long text"));
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("the fake's words"); }, 20s))
      << test::xclip_paste().value_or("<nothing>");
  const auto requests = ollama.requests();
  ASSERT_EQ(std::ranges::count_if(requests, [](const std::string& r) { return r.find("/api/generate") != std::string::npos; }),
            1);
  EXPECT_NE(requests.back().find("Shorten: a long text"), std::string::npos) << requests.back();
}

// Without a recorded consent, ai.prompt asks the question an AI transformation asks before anything is sent;
// agreeing records it and the macro runs on.
TEST_F(MacroServicesJourney, AiPromptWithoutConsentAsksFirstAndRunsOnceAgreed) {
  test::FakeProviderServer ollama;
  ollama.respond_with(test::llama3_answering("agreed words"));
  ASSERT_NO_FATAL_FAILURE(save_macro("zebra-ask", "Zebra Ask", "return ai.prompt('Shorten: ' + input)"));
  const auto data = home_.path() / "data" / "Rararodar";
  std::ofstream(data / "settings.json") << R"({"SelectedAIProvider": "Ollama", "OllamaBaseUrl": ")"
                                        << ollama.base_url() << R"(", "OllamaModelId": "llama3"})";
  const auto generations = [&] {
    const auto requests = ollama.requests();
    return std::ranges::count_if(requests, [](const std::string& r) { return r.find("/api/generate") != std::string::npos; });
  };

  ASSERT_NO_FATAL_FAILURE(run_from_palette("Zebra", "a long text"));
  ASSERT_TRUE(wait_for([&] {
    const auto confirm = control_rect("ai-consent-confirm");
    return confirm && confirm->visible;
  }, 20s)) << "no consent question came up";
  const auto summary = control_text("ai-consent-binding-summary");
  EXPECT_NE(summary.find("Model: llama3"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Endpoint: " + ollama.base_url()), std::string::npos) << summary;
  EXPECT_NE(summary.find("Purpose: macro-ai-prompt"), std::string::npos) << summary;
  // What is sent is the prompt ("Shorten: " and the 11 bytes copied), not the clipboard alone.
  EXPECT_EQ(control_text("ai-consent-payload-metadata"), "Payload type: UTF-8 text | Size: 20 bytes");
  (void)run({"import", "-window", "root", (screenshot_folder() / "macro-ai-consent.png").string()});
  EXPECT_EQ(generations(), 0) << "nothing is sent before the consent";
  EXPECT_EQ(test::xclip_paste().value_or("<nothing>"), "a long text");

  ASSERT_NO_FATAL_FAILURE(click_control("ai-consent-confirm"));
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("agreed words"); }, 20s))
      << test::xclip_paste().value_or("<nothing>");
  EXPECT_EQ(generations(), 1);
  EXPECT_TRUE(std::filesystem::exists(text_consent_path(data / kGeneralConsentFileName, "macro-ai-prompt")));
}

}  // namespace
}  // namespace rararodar
