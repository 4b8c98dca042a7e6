// The program started on the display over data a user may have: damaged settings beside an earlier copy of
// damaged settings, a data folder open to others, a long runtime folder, a clipboard nobody owns, a hotkey
// another program holds, a copy killed in an earlier login session or running in another; and ended by a closed
// terminal. Copies made while a large history is read at the start are stored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/journeys/program_journey.h"
#include "platform/global_hotkeys.h"
#include "platform/x11/x11_desktop_test_client.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class StartupJourney : public ProgramJourney {
 protected:
  fs::path data_folder() { return home_.path() / "data" / "Rararodar"; }
  fs::path error_log() { return home_.path() / "stderr.log"; }
  // Starts the program with its standard error in error_log(); in a login session of its own when
  // `new_login_session` (as a later login gives), or it ends with status 5 when none can be made.
  void start_program(bool new_login_session = false) {
    program_ = ::fork();
    if (program_ == 0) {
      if (new_login_session) {
        // Setting the login user starts a new login session, as a login does; that takes audit control (root).
        const int login_user = ::open("/proc/self/loginuid", O_WRONLY | O_CLOEXEC);
        const std::string uid = std::to_string(::getuid());
        if (login_user < 0 || ::write(login_user, uid.data(), uid.size()) != static_cast<ssize_t>(uid.size())) {
          ::_exit(5);
        }
        ::close(login_user);
      }
      const int log = ::open(error_log().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      ::dup2(log, STDERR_FILENO);
      ::execl(executable_.c_str(), executable_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // Starts the program in a login session of its own; false when none can be made here.
  bool start_program_in_new_login_session() {
    start_program(true);
    std::this_thread::sleep_for(300ms);
    int status = 0;
    if (::waitpid(program_, &status, WNOHANG) != program_) return true;
    program_ = -1;
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 5);
  }
  fs::path executable_ = RARARODAR_EXECUTABLE;  // what start_program starts
  int sockets_under(const fs::path& folder) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) count += entry.is_socket() ? 1 : 0;
    return count;
  }
  // Waits for the program to end by itself: its exit status, or -1 for an end by a signal or none in time.
  int exit_status_within(std::chrono::milliseconds limit) {
    int status = -1;
    if (!wait_for([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, limit)) return -1;
    program_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The message window of a refused start, once it shows; empty when none shows in time.
  std::string message_window() {
    std::string window;
    (void)wait_for(
        [&] {
          auto found = run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program_), "--name",
                            "^Rararodar$"});
          if (!found || found->exit_status != 0 || found->output.empty()) return false;
          window = first_line(found->output);
          return true;
        },
        30s);
    return window;
  }
  // Waits until the message window is drawn and takes a screenshot of the screen as `name`.
  void screenshot_message_window(const std::string& window, const std::string& name) {
    (void)wait_for([&] {
      const auto attributes = run({"xwininfo", "-id", window});
      return attributes && attributes->output.find("IsViewable") != std::string::npos;
    }, 10s);
    (void)run({"import", "-window", "root", (screenshot_folder() / name).string()});
  }
  // Closes the message window by its OK: the refused start's exit status, -1 when it did not end.
  int close_message_window(const std::string& window) {
    (void)run({"xdotool", "windowactivate", "--sync", window});
    press("Return");
    return exit_status_within(20s);
  }
  // Sends `signal` and waits for the end: the exit status, or -1 for an end by a signal or none in time.
  int end_with(int signal) {
    EXPECT_EQ(::kill(program_, signal), 0);
    int status = -1;
    const bool ended = wait_for([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, 30s);
    program_ = -1;
    if (!ended) return -1;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// A second damaged settings file stopped every start (its copy's name was taken); one wrongly typed key
// sent every setting back to its default; a closed terminal (SIGHUP) killed the program with status 129
// and left its endpoint behind.
TEST_F(StartupJourney, DamagedSettingsAgainKeepEveryCopyAndAHangUpEndsInOrder) {
  fs::create_directories(data_folder());
  ASSERT_EQ(::chmod(data_folder().c_str(), 0777), 0);
  const std::string earlier_copy = "{\"ThemeMode\": ";
  std::ofstream(data_folder() / "settings.json.corrupt.fresh-install-v1") << earlier_copy;
  const std::string damaged = R"({"WindowWidth": "wide", "ThemeMode": "Dark", "UiFontFamily": "DejaVu Sans Mono"})";
  std::ofstream(data_folder() / "settings.json") << damaged;

  start_program();
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); }, 30s))
      << test::read_file_text(error_log());
  ASSERT_TRUE(wait_for([&] { return sockets_under(home_.path() / "run") > 0; })) << "no endpoint";
  EXPECT_EQ(end_with(SIGHUP), 0);
  EXPECT_EQ(sockets_under(home_.path() / "run"), 0) << "the endpoint's socket stayed";
  EXPECT_FALSE(fs::exists(data_folder() / ".resident")) << "the endpoint file stayed";

  const std::string said = test::read_file_text(error_log());
  EXPECT_NE(said.find("rararodar: the data folder could be written by other users (mode 0777); it was made 0700: " +
                      data_folder().string() + "\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("a copy of it was kept as " + data_folder().string() +
                      "/settings.json.corrupt.fresh-install-v1.2; these settings went back to their defaults and "
                      "every other one was kept: WindowWidth\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(test::read_file_text(data_folder() / "settings.json.corrupt.fresh-install-v1"), earlier_copy);
  EXPECT_EQ(test::read_file_text(data_folder() / "settings.json.corrupt.fresh-install-v1.2"), damaged);
  const auto kept = nlohmann::json::parse(test::read_file_text(data_folder() / "settings.json"), nullptr, false);
  ASSERT_TRUE(kept.is_object());
  EXPECT_EQ(kept.value("ThemeMode", ""), "Dark");
  EXPECT_EQ(kept.value("UiFontFamily", ""), "DejaVu Sans Mono");
  EXPECT_EQ(kept.value("WindowWidth", nlohmann::json(1000)), 1000);
  struct stat folder {};
  ASSERT_EQ(::stat(data_folder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

// With the runtime folder's path 71 characters or longer the socket's path did not fit a socket address,
// and every start failed with "another copy may be running".
TEST_F(StartupJourney, ALongRuntimeFolderStartsAndASecondStartFindsTheFirst) {
  const fs::path runtime = home_.path() / "run" / std::string(90, 'r');
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  ASSERT_GE((runtime / "rararodar").native().size(), 71u);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  start_program();
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); }, 30s))
      << test::read_file_text(error_log());
  ASSERT_TRUE(wait_for([&] { return sockets_under(runtime / "rararodar") > 0; })) << "no endpoint";
  EXPECT_FALSE(window_shown());
  auto second = test::run_program({RARARODAR_EXECUTABLE}, "", false, 20s);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exit_status, 0) << test::read_file_text(error_log());
  EXPECT_TRUE(wait_for([&] { return window_shown(); })) << "the first copy did not show its window";
  EXPECT_EQ(end_with(SIGTERM), 0);
  EXPECT_EQ(sockets_under(runtime), 0);
}

// A fresh start with nothing copied yet, and a copy whose program then quit (the clipboard has no owner on
// X11), each said "クリップボードの更新を保存できませんでした。" though nothing had failed.
TEST_F(StartupJourney, NothingCopiedAndACopyWhoseProgramQuitAreNoFailedSave) {
  const std::string failed = "クリップボードの更新を保存できませんでした。";
  start_program();
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); }, 30s))
      << test::read_file_text(error_log());
  std::this_thread::sleep_for(1500ms);  // the clipboard as it was at the start has been read
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); }, 20s)) << "the main hotkey showed nothing";
  ASSERT_TRUE(wait_for([&] { return control_rect("status-text").has_value(); }, 20s)) << "no status line";
  std::this_thread::sleep_for(1s);  // proves that no failure is said
  EXPECT_NE(control_text("status-text"), failed);
  EXPECT_NE(control_text("notification_message"), failed);

  peer_ = X11TestPeer::start();
  ASSERT_NE(peer_, nullptr);
  ASSERT_TRUE(peer_->own_clipboard({{"UTF8_STRING", "copied, then its program quit"}}));
  const std::string saved = "クリップボードのテキストを履歴へ保存しました。";
  ASSERT_TRUE(wait_for([&] { return control_text("status-text") == saved; }, 20s)) << control_text("status-text");
  peer_.reset();  // its window goes, and the clipboard with it
  std::this_thread::sleep_for(2s);  // proves that the status stays
  EXPECT_EQ(control_text("status-text"), saved);
  const auto shot = screenshot_folder() / "ownerless-clipboard.png";
  (void)run({"import", "-window", "root", shot.string()});
  EXPECT_EQ(test::read_file_text(error_log()).find("was not saved"), std::string::npos)
      << test::read_file_text(error_log());
  EXPECT_EQ(end_with(SIGTERM), 0);
}

// A default hotkey another program held stopped the start with "a hotkey is already taken by another program":
// not which key, nor where to change it. A program started with the session has no terminal, so a window says
// it as well, and closing it ends the refused start.
// The clipboard is watched from the start, not from the end of the history's read: with a large history.json,
// copies made while it is read, each soon replaced by the next, are all stored once it is, in the order made,
// after what the clipboard held at the start, each once.
TEST_F(StartupJourney, CopiesMadeWhileALargeHistoryIsReadAreEachStoredInOrder) {
  constexpr int kItems = 2'000;
  fs::create_directories(data_folder());
  fs::permissions(data_folder(), fs::perms::owner_all);
  std::ofstream(data_folder() / "settings.json") << nlohmann::json{{"MaxHistoryItems", kItems}}.dump();
  nlohmann::json items = nlohmann::json::array();
  for (int number = 0; number < kItems; ++number) {
    char id[40];
    std::snprintf(id, sizeof id, "5b1e0c9a-0000-4000-8000-%012d", number);
    nlohmann::json data = {{"DataType", 1}, {"FilePathsData", nullptr}, {"Formats", 1}, {"HtmlData", nullptr},
                           {"ImageFilePath", nullptr},
                           {"TextData", "row " + std::to_string(number) + " " + std::string(30 * 1024, 'x')}};
    items.push_back({{"Id", id}, {"Timestamp", "2024-05-01T12:34:56.789"}, {"TransformationName", "クリップボード取得"},
                     {"OriginalDataType", 1}, {"OriginalClipboardData", std::move(data)}, {"ResultDataType", nullptr},
                     {"ResultClipboardData", nullptr}, {"IsPinned", false}});
  }
  std::ofstream(data_folder() / "history.json", std::ios::binary) << items.dump(2);
  items = {};
  const std::string held = "held at the start " + home_.path().string();
  ASSERT_TRUE(test::xclip_copy(held));

  start_program();
  // Its window is made while the history is read.
  ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); })) << "the program did not start";
  // Within half a second, as a user copies: a loaded machine may fetch a copy later than xclip takes to start.
  std::vector<std::string> copies;
  for (int copy = 1; copy <= 5; ++copy) {
    copies.push_back("copied at the start " + std::to_string(copy));
    ASSERT_TRUE(test::xclip_copy(copies.back()));
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(wait_for_history_text(copies.back(), 60s) ||
              wait_for([&] {
                return test::read_file_text(data_folder() / "history.json.journal").find(copies.back()) !=
                       std::string::npos;
              }, 10s))
      << "the last copy was not stored";
  stop_child(program_);
  program_ = -1;

  const auto texts = stored_history_texts();
  ASSERT_TRUE(texts);
  std::vector<std::string> newest;  // the start of each text: a row's is 30 KB
  for (size_t row = 0; row < std::min<size_t>(texts->size(), 6); ++row) newest.push_back((*texts)[row].substr(0, 80));
  const std::vector<std::string> made{copies[4], copies[3], copies[2], copies[1], copies[0], held};
  EXPECT_EQ(newest, made);
  EXPECT_EQ(texts->size(), static_cast<size_t>(kItems)) << "the limit is kept";
  EXPECT_EQ(std::ranges::count(*texts, held), 1);
}

TEST_F(StartupJourney, ATakenHotkeyIsNamedOnStandardErrorAndInAWindow) {
  auto rival = X11DesktopTestClient::open();
  ASSERT_NE(rival, nullptr);
  ASSERT_TRUE(rival->grab_key(kModControl | kModShift, 'S'));
  start_program();
  const std::string window = message_window();
  ASSERT_FALSE(window.empty()) << test::read_file_text(error_log());
  screenshot_message_window(window, "taken-hotkey.png");

  const std::string file = (data_folder() / "settings.json").string();
  const std::string said = test::read_file_text(error_log());
  EXPECT_NE(said.find("rararodar: start-up failed: the hotkey Ctrl+Shift+S (SnippetHotKey) is already taken by "
                      "another program; to start anyway, set \"SnippetHotKey\" in " + file),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("rararodar: 起動できませんでした: ホットキー Ctrl+Shift+S（SnippetHotKey）は他のプログラムに"
                      "使われているため、起動できません。" + file + " の \"SnippetHotKey\" を"),
            std::string::npos)
      << said;
  EXPECT_EQ(exit_status_within(1s), -1) << "the refused start ended before its window was closed";
  EXPECT_EQ(close_message_window(window), 2);
}

// A hotkey saved on Shift+Tab, as the recorder once stored it, is refused like any other reserved one, and a start
// from the menu, which has no terminal, says in a window which setting of which file to change: the start used to
// say it on standard error alone.
TEST_F(StartupJourney, AHotkeySavedOnShiftTabIsRefusedInAWindowThatNamesTheSettingToChange) {
  fs::create_directories(data_folder());
  std::ofstream(data_folder() / "settings.json") << R"({"UiHotKey2": "Shift+TAB"})";
  start_program();
  const std::string window = message_window();
  ASSERT_FALSE(window.empty()) << test::read_file_text(error_log());
  screenshot_message_window(window, "shift-tab-hotkey.png");
  const std::string said = test::read_file_text(error_log());
  EXPECT_NE(said.find("rararodar: 起動できませんでした: ホットキー Shift+TAB（UiHotKey2）は予約されている組み合わせの"
                      "ため、起動できません。" + (data_folder() / "settings.json").string() + " の \"UiHotKey2\" を"),
            std::string::npos)
      << said;
  EXPECT_EQ(close_message_window(window), 2);
}

// A start refused for a taken hotkey waited on its message window through a session's end (SIGTERM), Ctrl+C and
// a closed terminal, and piled up; a later start meanwhile said "another copy may be running, but it could not
// be reached or verified".
TEST_F(StartupJourney, ARefusedStartEndsAtOnceOnEachEndingSignalAndALaterStartSaysItWaits) {
  auto rival = X11DesktopTestClient::open();
  ASSERT_NE(rival, nullptr);
  ASSERT_TRUE(rival->grab_key(kModControl | kModShift, 'V'));
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    start_program();
    ASSERT_FALSE(message_window().empty()) << test::read_file_text(error_log());
    if (signal == SIGTERM) {
      auto later = test::run_program({"sh", "-c", "exec \"$0\" 2>&1", RARARODAR_EXECUTABLE}, "", true, 30s);
      ASSERT_TRUE(later);
      EXPECT_EQ(later->exit_status, 2);
      EXPECT_NE(later->output.find("rararodar: start-up failed: another start of the program is waiting for its "
                                   "message to be read: close that message (OK) and start again"),
                std::string::npos)
          << later->output;
    }
    ASSERT_EQ(::kill(program_, signal), 0);
    EXPECT_EQ(exit_status_within(10s), 2) << "the refused start did not end";
    if (program_ > 0) stop_child(program_);
    program_ = -1;
    EXPECT_FALSE(fs::exists(data_folder() / ".resident")) << "the endpoint file stayed";
  }
}

// A copy killed (a crash, SIGKILL, or a logout whose X server ended first) left its endpoint file, and every
// start in a later login session ended with "the endpoint file left by an earlier copy cannot be read or
// removed": no icon, no window, and hotkeys that did nothing.
TEST_F(StartupJourney, AStartInALaterLoginSessionAfterAKillRunsAndItsHotkeyShowsTheWindow) {
  const fs::path endpoint = data_folder() / ".resident" / "resident-endpoint.json";
  start_program();
  ASSERT_TRUE(wait_for_started(30s)) << test::read_file_text(error_log());
  ASSERT_TRUE(fs::exists(endpoint));
  ASSERT_EQ(::kill(program_, SIGKILL), 0);
  ASSERT_EQ(::waitpid(program_, nullptr, 0), program_);
  program_ = -1;
  ASSERT_TRUE(fs::exists(endpoint)) << "the killed copy's endpoint file is not left behind";

  if (!start_program_in_new_login_session()) {
    GTEST_SKIP() << "no login session of its own can be made here (setting the login user takes audit control)";
  }
  ASSERT_TRUE(wait_for_started(30s)) << test::read_file_text(error_log());
  EXPECT_EQ(exit_status_within(1s), -1) << test::read_file_text(error_log());
  press("ctrl+shift+v");
  EXPECT_TRUE(wait_for([&] { return window_shown(); }, 20s)) << "the main hotkey showed nothing";
  EXPECT_EQ(test::read_file_text(error_log()).find("start-up failed"), std::string::npos)
      << test::read_file_text(error_log());
  EXPECT_EQ(end_with(SIGTERM), 0);
  EXPECT_FALSE(fs::exists(data_folder() / ".resident")) << "the endpoint file stayed";
}

// A start beside a copy running in another login session of the user said so on standard error only: started
// from the menu or the autostart it showed nothing. It shows the message window of a refused start.
TEST_F(StartupJourney, AStartBesideACopyInAnotherSessionSaysSoInAWindow) {
  if (!start_program_in_new_login_session()) {
    GTEST_SKIP() << "no login session of its own can be made here (setting the login user takes audit control)";
  }
  ASSERT_TRUE(wait_for_started(30s)) << test::read_file_text(error_log());
  // The copy in the other session, ended with the test whatever fails; the refused start is program_.
  struct EndedWithTheTest {
    pid_t pid;
    ~EndedWithTheTest() { stop_child(pid); }
  } other{std::exchange(program_, -1)};
  start_program();
  const std::string window = message_window();
  const std::string said = test::read_file_text(error_log());
  ASSERT_FALSE(window.empty()) << said;
  screenshot_message_window(window, "copy-in-another-session.png");
  EXPECT_NE(said.find("rararodar: start-up failed: another copy of the program is running in another session of "
                      "this user (login session "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("process " + std::to_string(other.pid) + ")"), std::string::npos) << said;
  EXPECT_NE(said.find("rararodar: 起動できませんでした: Rararodar はこのユーザーの別のセッション（ログインセッション "),
            std::string::npos)
      << said;
  ASSERT_EQ(exit_status_within(1s), -1) << "the refused start ended before its window was closed";
  ASSERT_EQ(close_message_window(window), 2);
  program_ = std::exchange(other.pid, -1);
  press("ctrl+shift+v");
  EXPECT_TRUE(wait_for([&] { return window_shown(); }, 20s)) << "the copy in the other session stopped showing";
  EXPECT_EQ(end_with(SIGTERM), 0);
}

// A package upgrade writes the new build beside the running copy's file and renames it over that file: a start of
// the new build from the menu ended with status 2 after 3 s and showed nothing. It shows the running copy's window;
// a start from another path, which cannot be told from a foreign program, says in a window what runs.
TEST_F(StartupJourney, AStartOfAnUpgradeShowsTheRunningCopyAndOneFromElsewhereSaysWhatRuns) {
  const fs::path installed = home_.path() / "usr" / "bin" / "rararodar";
  fs::create_directories(installed.parent_path());
  fs::create_hard_link(RARARODAR_EXECUTABLE, installed);
  executable_ = installed;
  start_program();
  ASSERT_TRUE(wait_for_started(30s)) << test::read_file_text(error_log());
  const pid_t running = program_;
  // The running copy, ended with the test whatever fails; the refused start is program_.
  struct EndedWithTheTest {
    pid_t pid;
    ~EndedWithTheTest() { stop_child(pid); }
  } copy{std::exchange(program_, -1)};

  const fs::path unpacked = installed.string() + ".dpkg-new";
  {
    std::ofstream out(unpacked, std::ios::binary);
    out << std::ifstream(RARARODAR_EXECUTABLE, std::ios::binary).rdbuf() << '\n';  // another build
  }
  fs::permissions(unpacked, fs::perms::owner_all);
  fs::rename(unpacked, installed);
  auto upgraded = test::run_program({"sh", "-c", "exec \"$0\" 2>&1", installed.string()}, "", true, 30s);
  ASSERT_TRUE(upgraded);
  EXPECT_EQ(upgraded->exit_status, 0) << upgraded->output;
  program_ = running;
  EXPECT_TRUE(wait_for([&] { return window_shown(); }, 20s)) << "the running copy did not show its window";
  program_ = -1;

  const fs::path elsewhere = home_.path() / "opt" / "rararodar";
  fs::create_directories(elsewhere.parent_path());
  fs::create_hard_link(installed, elsewhere);
  executable_ = elsewhere;
  start_program();
  const std::string window = message_window();
  const std::string said = test::read_file_text(error_log());
  ASSERT_FALSE(window.empty()) << said;
  screenshot_message_window(window, "start-from-another-path.png");
  const std::string process = std::to_string(running);
  EXPECT_NE(said.find("rararodar: start-up failed: the program started from another path (" + installed.string() +
                      " (deleted), process " + process + ") is running with the same data folder"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("トレイメニューの「終了」（または kill " + process + "）で終了してから"), std::string::npos) << said;
  ASSERT_EQ(close_message_window(window), 2);
  program_ = std::exchange(copy.pid, -1);
  EXPECT_EQ(end_with(SIGTERM), 0);
}

// After a copy from a program that answered one reader and ended (xclip -loops 1), the exit lingered for seconds:
// at each copy, and for each text field made, the toolkit asked the owner from the window's thread whether it held
// text, and waited for an answer that never came. Only the clipboard thread asks a copier, and the exit leaves
// nothing of it waiting.
TEST_F(StartupJourney, AfterACopyFromAProgramThatAnsweredOnceTheExitWaitsOnNothingOfIt) {
  // A desktop with a tray and no notification server, as where it lingered.
  tray_ = start_child({"trayer", "--edge", "top", "--align", "right"});
  ASSERT_TRUE(wait_for([&] { return x11_tray_running(); }, 20s)) << "the tray did not come up";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  start_program();
  ASSERT_TRUE(wait_for_started(30s)) << test::read_file_text(error_log());
  peer_ = X11TestPeer::start();
  ASSERT_NE(peer_, nullptr);
  ASSERT_TRUE(peer_->own_clipboard_for_one_reader({{"UTF8_STRING", "answered once"}}));
  ASSERT_TRUE(wait_for_history_text("answered once")) << "the copy was not recorded";
  // The window's content is made after the first copy is read, its text fields while the copier still holds the
  // clipboard; the window's thread was held as long as each of them waited for an answer.
  ASSERT_TRUE(wait_for([&] { return control_rect("clipboard-preview").has_value(); })) << "no window content";
  EXPECT_EQ(end_with(SIGTERM), 0);
  EXPECT_EQ(peer_->requests_left_unanswered(), 0u) << "a part of the program asked the copier besides the clipboard's";
}

// On a desktop without a tray host the first start showed nothing: the notice naming the hotkey went only to the
// tray's balloon, and standard error is not seen from the menu.
TEST_F(StartupJourney, WithoutATrayTheNoticeIsANotificationElseTheWindowShowsOnItsHomePage) {
  ASSERT_FALSE(x11_tray_running());
  start_program();
  const std::string notice = "Rararodar\tCtrl + Shift + V で画面を表示できます。\n";
  EXPECT_TRUE(wait_for([&] { return test::read_file_text(notices_log()) == notice; }, 30s))
      << test::read_file_text(notices_log()) << test::read_file_text(error_log());
  std::this_thread::sleep_for(1s);  // proves that the window stays hidden
  EXPECT_FALSE(window_shown()) << "a notice that reached the notification server also showed the window";
  EXPECT_EQ(end_with(SIGTERM), 0);

  // A session bus without a notification server: the window shows once, on its home page, and says the notice
  // itself, also over what the start read from the clipboard.
  session_bus_ = test::PrivateSessionBus::start(home_.path() / "bus-without-server");
  ASSERT_NE(session_bus_, nullptr);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", session_bus_->address().c_str(), 1);
  ASSERT_TRUE(test::xclip_copy("copied before the start"));
  start_program();
  ASSERT_TRUE(wait_for([&] { return window_shown(); }, 30s)) << test::read_file_text(error_log());
  EXPECT_TRUE(wait_for([&] {
    const auto page = control_rect("home_page");
    return page && page->visible;
  }, 20s)) << "the window showed another page";
  const std::string said = "Ctrl + Shift + V で画面を表示できます。";
  const auto says = [&] {
    const auto line = control_rect("home-startup-notice");
    return line && line->visible && control_text("home-startup-notice") == said;
  };
  EXPECT_TRUE(wait_for(says, 20s)) << control_text("home-startup-notice");
  ASSERT_TRUE(wait_for_history_text("copied before the start"));
  std::this_thread::sleep_for(1s);  // proves that the start's read does not take the notice's place
  EXPECT_TRUE(says()) << control_text("home-startup-notice");
  (void)run({"import", "-window", "root", (screenshot_folder() / "no-tray-start-window.png").string()});
  // Once hidden the window has said it: the next show is the home page alone.
  press("Escape");
  ASSERT_TRUE(wait_for([&] { return !window_shown(); })) << "Escape did not hide the window";
  press("ctrl+shift+v");
  ASSERT_TRUE(wait_for([&] { return window_shown(); }));
  EXPECT_TRUE(wait_for([&] { return control_rect("home_page").has_value() && !says(); }, 20s));
  EXPECT_EQ(test::read_file_text(notices_log()), notice);
  EXPECT_EQ(end_with(SIGTERM), 0);
}

// The main hotkey pressed the moment the start has made its window, as its own show comes (no tray, no
// notification server) or as nothing else shows it (a tray): the window ends shown and takes the keys. The start
// mapped and unmapped its window, and a show close behind that could leave it unmapped for good while it counted
// as shown, so that no later show mapped it.
TEST_F(StartupJourney, TheMainHotkeyPressedAsTheStartEndsWithTheWindowShown) {
  session_bus_ = test::PrivateSessionBus::start(home_.path() / "bus-without-server");
  ASSERT_NE(session_bus_, nullptr);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", session_bus_->address().c_str(), 1);
  for (const bool tray : {false, true}) {
    SCOPED_TRACE(tray ? "a tray" : "no tray");
    if (tray) {
      tray_ = start_child({"trayer", "--edge", "top", "--align", "right"});
      ASSERT_TRUE(wait_for([&] { return x11_tray_running(); }, 20s)) << "the tray did not come up";
    }
    start_program();
    ASSERT_TRUE(wait_for([&] { return !program_window_ids(false).empty(); }, 30s)) << test::read_file_text(error_log());
    press("ctrl+shift+v");
    ASSERT_TRUE(wait_for([&] { return window_shown(); }, 20s)) << "the window never showed";
    std::this_thread::sleep_for(1s);  // proves that it stays
    EXPECT_TRUE(window_shown()) << "the window went again";
    EXPECT_TRUE(wait_for_program_window_active()) << "the shown window did not take the keys";
    EXPECT_EQ(end_with(SIGTERM), 0);
  }
}

}  // namespace
}  // namespace rararodar
