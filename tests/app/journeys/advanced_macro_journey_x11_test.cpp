// The advanced macro road of the real program, from a fresh home: a macro that starts a program with
// process.runAdvanced is approved once, runs through the broker and its sandbox, and its approval is
// listed, revoked and kept across a restart on the settings page; a reviewed legacy process step from
// the earlier generation's runtime document runs in the isolated sandbox.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "app/journeys/settings_journey.h"
#include "macro/definitions/native_macro_store.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// Who a sandboxed program is: the user itself, and nobody when the program runs as root.
std::string sandboxed_user_name() {
  if (::geteuid() == 0) return "nobody";
  const passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : "";
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A listener on the host's loopback that counts the connections it accepts.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  bool was_reached() {
    const int accepted = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) return false;
    ::close(accepted);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class AdvancedMacroJourney : public SettingsJourney {
 protected:
  void SetUp() override {
    SettingsJourney::SetUp();
    // A home nothing was made in: the program makes the folders it needs.
    const char* home = std::getenv("HOME");
    saved_home_ = home ? home : "";
    ::setenv("HOME", user_home().c_str(), 1);
  }
  void TearDown() override {
    SettingsJourney::TearDown();
    ::setenv("HOME", saved_home_.c_str(), 1);
  }
  std::filesystem::path user_home() const { return home_.path() / "home"; }
  // Runs the macro from the palette until `expected` shows: a loaded machine can take the first keys
  // before the palette's field has the focus.
  void run_until(const std::string& query, const std::function<bool()>& expected) {
    for (int attempt = 0; attempt < 3 && !expected(); ++attempt) {
      if (attempt > 0) come_back();
      palette(query);
      (void)wait_for(expected, 15s);
    }
  }
  // Wheels the page down until the control can be seen, where a click finds it even inside a list.
  void wheel_down_until_seen(const std::string& name) {
    for (int notch = 0; notch < 30; ++notch) {
      const auto control = control_rect(name);
      if (control && control->in_view()) return;
      (void)run({"xdotool", "mousemove", "--window", window_, "300", "300", "click", "5"});
      std::this_thread::sleep_for(200ms);
    }
  }
  static bool clipboard_is(const std::string& text) { return test::xclip_paste() == std::optional<std::string>(text); }
  std::string said() { return control_text("notification_message"); }
  bool says(const std::string& part) { return said().find(part) != std::string::npos; }
  // Folders under the test's home the run's user may enter: run as root, programs run as nobody.
  std::filesystem::path open_folder_in_home(const std::string& name) {
    for (const auto& folder : {home_.path(), user_home()}) {
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms(0755));
    }
    const auto folder = user_home() / name;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    return folder;
  }
  static void write_program(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms(0755));
  }
  // Runs the macro found by `query` over what the clipboard holds and confirms its approval question.
  void run_and_confirm(const std::string& query) {
    run_until(query, [&] { return shown("macro-definition-approval-confirm"); });
    ASSERT_TRUE(shown("macro-definition-approval-confirm")) << shot("no-approval-question.png");
    // Open once it holds the keys; a click while it opens can be lost.
    ASSERT_TRUE(wait_for_focus("macro-definition-approval-cancel")) << shot("approval-without-keys.png");
    ASSERT_NO_FATAL_FAILURE(click_control("macro-definition-approval-confirm"));
  }
  // Over a fresh copy of `copied`, runs the macro found by `query` and confirms its first-run approval.
  void run_and_approve(const std::string& query, const std::string& copied) {
    ASSERT_NO_FATAL_FAILURE(copy_and_wait(copied));
    ASSERT_NO_FATAL_FAILURE(run_and_confirm(query));
  }

 private:
  std::string saved_home_;
};

constexpr std::string_view kGrantRow = "macro-approval-zebra-id-JavaScriptDefinition-Persistent";
constexpr std::string_view kLaunchRow = "macro-approval-zebra-id-ProcessExecuteAdvanced-AdvancedRun";

TEST_F(AdvancedMacroJourney, AnApprovedAdvancedRunGoesThroughTheBrokerAndItsApprovalIsListedRevokedAndKept) {
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"zebra-id", "Zebra Id", "", "return process.runAdvanced('/usr/bin/id', ['-un']);",
                            {"Text"}, "Text", true}));
  }
  const std::string output = sandboxed_user_name() + "\n";
  ASSERT_NE(output, "\n");
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());

  // The first run asks; the approval lets the program start. Outside the sandbox root's `id -un` says root.
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("first"));
  run_until("Zebra", [&] { return shown("macro-definition-approval-confirm"); });
  ASSERT_TRUE(shown("macro-definition-approval-confirm")) << shot("advanced-run-no-approval.png");
  EXPECT_TRUE(clipboard_is("first")) << "nothing runs before the approval";
  shot("advanced-run-approval.png");
  ASSERT_NO_FATAL_FAILURE(click_control("macro-definition-approval-confirm"));
  EXPECT_TRUE(wait_for([&] { return clipboard_is(output); }, 30s))
      << test::xclip_paste().value_or("<nothing>") << " " << shot("advanced-run-after-approval.png");
  const std::string sealed = file_text(data() / "macro-approvals.json");
  EXPECT_NE(sealed.find("rararodar-macro-approval-envelope-v1"), std::string::npos) << sealed;
  EXPECT_EQ(sealed.find("zebra-id"), std::string::npos) << "the approval store is sealed";

  // The settings page lists the definition's approval and the launch's; revoking takes both.
  ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
  ASSERT_NO_FATAL_FAILURE(click_control("macro-approvals-refresh"));
  EXPECT_TRUE(wait_for([&] { return shown(std::string(kGrantRow)) && shown(std::string(kLaunchRow)); }))
      << shot("advanced-approvals-missing.png");
  const std::string revoke = "macro-approval-revoke-zebra-id-ProcessExecuteAdvanced-AdvancedRun";
  wheel_down_until_seen(revoke);
  shot("advanced-approvals-listed.png");
  ASSERT_NO_FATAL_FAILURE(click_control(revoke));  // arms
  ASSERT_NO_FATAL_FAILURE(click_control(revoke));  // confirms
  EXPECT_TRUE(wait_for([&] { return !shown(std::string(kGrantRow)) && !shown(std::string(kLaunchRow)); }))
      << shot("advanced-approvals-not-revoked.png");
  shot("advanced-approvals-revoked.png");

  // The next run asks again, and runs once approved.
  come_back();
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("second"));
  run_until("Zebra", [&] { return shown("macro-definition-approval-confirm"); });
  ASSERT_TRUE(shown("macro-definition-approval-confirm")) << shot("advanced-revoked-no-approval.png");
  EXPECT_TRUE(clipboard_is("second"));
  ASSERT_NO_FATAL_FAILURE(click_control("macro-definition-approval-confirm"));
  EXPECT_TRUE(wait_for([&] { return clipboard_is(output); }, 30s)) << shot("advanced-reapproved.png");

  // After a restart the approval holds: the run goes through without a question.
  stop_child(program_);
  program_ = -1;
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("third"));
  run_until("Zebra", [&] { return clipboard_is(output) || shown("macro-definition-approval-confirm"); });
  EXPECT_TRUE(clipboard_is(output)) << test::xclip_paste().value_or("<nothing>") << " "
                                    << shot("advanced-restart-run.png");
  EXPECT_FALSE(shown("macro-definition-approval-confirm"));
}

// A program named without a folder is found on the user's PATH; one that is nowhere is named in the notice.
TEST_F(AdvancedMacroJourney, ABareProgramNameRunsFromPathAndAMissingOneIsNamed) {
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"zebra-bare", "Zebra Bare", "", "return process.runAdvanced('printf', ['a-%s', 'b']);",
                            {"Text"}, "Text", true}));
    ASSERT_TRUE(store->add({"yak-missing", "Yak Missing", "",
                            "return process.runAdvanced('rararodar-missing-tool', []);", {"Text"}, "Text", true}));
  }
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());

  ASSERT_NO_FATAL_FAILURE(run_and_approve("Zebra Bare", "before"));
  EXPECT_TRUE(wait_for([&] { return clipboard_is("a-b"); }, 30s))
      << test::xclip_paste().value_or("<nothing>") << " " << shot("bare-name-run.png");

  come_back();
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Yak Missing", "kept"));
  const auto said = [&] { return control_text("notification_message"); };
  EXPECT_TRUE(wait_for([&] { return said().find("「rararodar-missing-tool」が見つかりません") != std::string::npos; }, 30s))
      << said() << " " << shot("missing-program-notice.png");
  EXPECT_TRUE(clipboard_is("kept"));
}

// What openAdvanced opens is handed over and left running: the macro's result comes while the program is
// still open, and the program is still there after the run ended.
TEST_F(AdvancedMacroJourney, AnOpenedProgramIsNotWaitedForAndOutlivesTheRun) {
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"zebra-open", "Zebra Open", "",
                            "process.openAdvanced('/usr/bin/xmessage', ['-timeout', '40', 'rararodar-opened']); "
                            "return 'opened';",
                            {"Text"}, "Text", true}));
  }
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Zebra Open", "before"));
  const auto opened_window = [] {
    const auto found = run({"xdotool", "search", "--class", "Xmessage"});
    return found && found->exit_status == 0 ? found->output : std::string();
  };
  // Within xmessage's own 40 seconds: the run did not wait for it to close.
  EXPECT_TRUE(wait_for([&] { return clipboard_is("opened"); }, 25s))
      << test::xclip_paste().value_or("<nothing>") << " " << shot("open-run.png");
  EXPECT_FALSE(opened_window().empty()) << shot("open-no-window.png");
  shot("open-still-open.png");
  // Past the longest time a run may last, the opened program still lives.
  std::this_thread::sleep_for(32s);
  const std::string window = opened_window();
  EXPECT_FALSE(window.empty()) << "the opened program was ended with the run";
  // Ended through the display: its window names no process id, and one named from inside the sandbox would
  // count in the sandbox's own numbering and be another process here.
  if (!window.empty()) (void)run({"xdotool", "windowkill", window.substr(0, window.find('\n'))});
}

// An advanced run sees the user's files as the user does, /tmp included, and so the image file the program
// hands the macro; run as root the program runs as nobody, whom the image file is handed to.
TEST_F(AdvancedMacroJourney, AnAdvancedRunReadsTheUsersFilesUnderTmp) {
  test::TempFolder shared("journey-tmp-data");
  std::filesystem::permissions(shared.path(), std::filesystem::perms(0755));
  const auto data_file = shared.path() / "data.txt";
  std::ofstream(data_file) << "from tmp";
  std::filesystem::permissions(data_file, std::filesystem::perms(0644));
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"zebra-tmp", "Zebra Tmp", "",
                            "return process.runAdvanced('cat', ['" + data_file.string() + "']);", {"Text"}, "Text",
                            true}));
    ASSERT_TRUE(store->add({"yak-image", "Yak Image", "", "return process.runAdvanced('wc', ['-c', clip.readImageFile()]);",
                            {"Image"}, "Text", true}));
  }
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Zebra Tmp", "before"));
  EXPECT_TRUE(wait_for([&] { return clipboard_is("from tmp"); }, 30s))
      << test::xclip_paste().value_or("<nothing>") << " " << said() << " " << shot("tmp-file-run.png");

  come_back();
  const auto png = std::filesystem::path(RARARODAR_SOURCE_DIR) / "tests/fixtures/ui/history_confirm_dark.png";
  ASSERT_NO_FATAL_FAILURE(copy_and_wait(test::read_file_text(png), "image/png"));
  ASSERT_NO_FATAL_FAILURE(run_and_confirm("Yak Image"));
  const auto counted = [&] {
    const std::string text = test::xclip_paste().value_or("");
    return text.find(" /tmp/rararodar-macro-image-") != std::string::npos && text.ends_with("/clipboard.png\n");
  };
  EXPECT_TRUE(wait_for(counted, 30s)) << test::xclip_paste().value_or("<nothing>") << " " << said() << " "
                                      << shot("tmp-image-run.png");
}

// A bare name is taken from the first folder on PATH that only the user or root can change: a program of
// that name planted in a folder others can write, earlier on PATH, is passed over; one found only there is
// refused, and the notice names the folder and why.
TEST_F(AdvancedMacroJourney, ABareNameIsNotTakenFromAFolderOthersCanWrite) {
  const auto open = open_folder_in_home("open");
  const auto safe = open_folder_in_home("safe");
  std::filesystem::permissions(open, std::filesystem::perms(0777));
  write_program(open / "rararodar-dtool", "#!/bin/sh\necho planted\n");
  write_program(safe / "rararodar-dtool", "#!/bin/sh\necho real\n");
  write_program(open / "rararodar-only-open", "#!/bin/sh\necho planted\n");
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (open.string() + ":" + safe.string() + ":" + saved_path).c_str(), 1);
  struct RestorePath {
    std::string path;
    ~RestorePath() { ::setenv("PATH", path.c_str(), 1); }
  } restore{saved_path};
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"zebra-dtool", "Zebra Dtool", "", "return process.runAdvanced('rararodar-dtool', []);",
                            {"Text"}, "Text", true}));
    ASSERT_TRUE(store->add({"yak-planted", "Yak Planted", "", "return process.runAdvanced('rararodar-only-open', []);",
                            {"Text"}, "Text", true}));
  }
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Zebra Dtool", "before"));
  EXPECT_TRUE(wait_for([&] { return clipboard_is("real\n"); }, 30s))
      << test::xclip_paste().value_or("<nothing>") << " " << said() << " " << shot("path-safe-run.png");

  come_back();
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Yak Planted", "kept"));
  const std::string named = "「rararodar-only-open」を PATH から探しましたが、「" + open.string() + "」は他のユーザーも書き込めるフォルダーです";
  EXPECT_TRUE(wait_for([&] { return says(named); }, 30s)) << said() << " " << shot("path-planted-notice.png");
  EXPECT_TRUE(clipboard_is("kept"));
}

// An opened program is checked against the file its approval recorded before each open: edited since, it is
// not opened and the approval question comes again, saying why; approved again, the edited one opens.
TEST_F(AdvancedMacroJourney, AnOpenedScriptEditedAfterItsApprovalAsksAgain) {
  const auto tools = open_folder_in_home("tools");
  const auto script = tools / "opener";
  const auto marker = tools / "marker";
  const auto version = [&](const std::string& name) {
    write_program(script, "#!/bin/sh\necho " + name + " > '" + marker.string() + "'\n");
  };
  version("v1");
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"zebra-opener", "Zebra Opener", "",
                            "process.openAdvanced('" + script.string() + "'); return 'opened';", {"Text"}, "Text",
                            true}));
  }
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Zebra Opener", "before"));
  EXPECT_TRUE(wait_for([&] { return clipboard_is("opened") && file_text(marker) == "v1\n"; }, 30s))
      << file_text(marker) << " " << said() << " " << shot("open-approved.png");

  version("v2");
  std::filesystem::remove(marker);
  come_back();
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("again"));
  run_until("Zebra Opener", [&] { return shown("macro-definition-approval-confirm"); });
  ASSERT_TRUE(shown("macro-definition-approval-confirm")) << said() << " " << shot("open-edited-no-question.png");
  EXPECT_TRUE(says("「" + script.string() + "」がこのマクロの承認の後に変わりました")) << said();
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the edited script ran without a question";
  EXPECT_TRUE(clipboard_is("again"));
  shot("open-edited-question.png");
  ASSERT_NO_FATAL_FAILURE(click_control("macro-definition-approval-confirm"));
  EXPECT_TRUE(wait_for([&] { return clipboard_is("opened") && file_text(marker) == "v2\n"; }, 30s))
      << file_text(marker) << " " << said() << " " << shot("open-reapproved.png");
}

// Failures say what failed: a damaged approval file (and the question comes again, after which the run goes
// through), a URL nothing opens, a folder the run's user cannot enter, a script whose interpreter is missing.
TEST_F(AdvancedMacroJourney, AdvancedFailuresNameTheirCause) {
  const auto tools = open_folder_in_home("tools");
  write_program(tools / "broken", "#!/nonexistent/rararodar-interpreter\necho never\n");
  const auto closed = user_home() / "closed";
  std::filesystem::create_directories(closed);
  std::filesystem::permissions(closed, std::filesystem::perms(0700));
  write_program(closed / "tool", "#!/bin/sh\necho closed\n");
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"zebra-echo", "Zebra Echo", "", "return process.runAdvanced('/bin/echo', ['echoed']);",
                            {"Text"}, "Text", true}));
    ASSERT_TRUE(store->add({"yak-url", "Yak Url", "",
                            "process.openAdvanced('rararodar-nohandler://page'); return 'opened';", {"Text"}, "Text",
                            true}));
    ASSERT_TRUE(store->add({"gnu-broken", "Gnu Broken", "",
                            "return process.runAdvanced('" + (tools / "broken").string() + "', []);", {"Text"}, "Text",
                            true}));
    ASSERT_TRUE(store->add({"ibex-closed", "Ibex Closed", "",
                            "return process.runAdvanced('" + (closed / "tool").string() + "', []);", {"Text"}, "Text",
                            true}));
  }
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Zebra Echo", "before"));
  ASSERT_TRUE(wait_for([&] { return clipboard_is("echoed\n"); }, 30s)) << said() << " " << shot("echo-run.png");

  // One character of the sealed payload changed.
  const auto approvals = data() / "macro-approvals.json";
  auto envelope = nlohmann::json::parse(file_text(approvals));
  std::string sealed = envelope["protectedPayload"];
  sealed[sealed.size() / 2] = sealed[sealed.size() / 2] == 'A' ? 'B' : 'A';
  envelope["protectedPayload"] = sealed;
  std::ofstream(approvals) << envelope.dump();
  come_back();
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("damaged"));
  run_until("Zebra Echo", [&] { return shown("macro-definition-approval-confirm"); });
  ASSERT_TRUE(shown("macro-definition-approval-confirm")) << said() << " " << shot("damaged-no-question.png");
  EXPECT_TRUE(says("承認の記録ファイル「" + approvals.string() + "」が壊れていて読めません")) << said();
  EXPECT_TRUE(clipboard_is("damaged"));
  shot("damaged-approvals-question.png");
  ASSERT_NO_FATAL_FAILURE(click_control("macro-definition-approval-confirm"));
  EXPECT_TRUE(wait_for([&] { return clipboard_is("echoed\n"); }, 30s))
      << said() << " " << shot("damaged-approvals-rerun.png");

  come_back();
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Yak Url", "kept"));
  EXPECT_TRUE(wait_for([&] { return says("「rararodar-nohandler://page」を開けるプログラムがありません"); }, 30s))
      << said() << " " << shot("url-no-handler.png");
  EXPECT_TRUE(clipboard_is("kept"));

  come_back();
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Gnu Broken", "kept"));
  EXPECT_TRUE(wait_for([&] {
    return says("「/nonexistent/rararodar-interpreter」を起動できません（No such file or directory）");
  }, 30s)) << said() << " " << shot("cannot-start.png");

  if (::geteuid() == 0) {
    come_back();
    ASSERT_NO_FATAL_FAILURE(run_and_approve("Ibex Closed", "kept"));
    EXPECT_TRUE(wait_for([&] { return says("フォルダー「" + closed.string() + "」に入れないため"); }, 30s))
        << said() << " " << shot("closed-folder.png");
  }
  EXPECT_TRUE(clipboard_is("kept"));
}

// A program still running at the longest time a run may give it is stopped, and the notice says the macro ran
// out of its time, not that a call failed or the script's process ended.
TEST_F(AdvancedMacroJourney, AProgramStoppedAtItsTimeLimitIsSaidToHaveRunOutOfTime) {
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"zebra-sleep", "Zebra Sleep", "",
                            "return process.runAdvanced('/bin/sleep', ['120'], undefined, 30000);", {"Text"}, "Text",
                            true}));
  }
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());
  ASSERT_NO_FATAL_FAILURE(run_and_approve("Zebra Sleep", "kept"));
  EXPECT_TRUE(wait_for([&] { return says("制限時間を超えました（macro_process_timed_out）"); }, 60s))
      << said() << " " << shot("time-limit.png");
  shot("time-limit-notice.png");
  EXPECT_TRUE(clipboard_is("kept"));
}

// One shell process with no child, as the sandbox's process limit allows: what it sees of /home and of the
// user's home, whether it reaches the host's listener, and whether it can write under /usr.
std::string probe_script(int port, const std::filesystem::path& user_home) {
  return "echo home: /home/*\n"
         "[ -e '" + user_home.string() + "' ] && echo user home: seen || echo user home: unseen\n"
         "{ echo > /dev/tcp/127.0.0.1/" + std::to_string(port) + "; } 2>&1 && echo net: connected\n"
         "{ : > /usr/.rararodar-probe; } 2>&1 && echo usr: written\n"
         "true\n";
}

// The earlier generation's runtime document, placed before the first start, holds one reviewed and
// enabled macro whose single step starts a program, and one still awaiting review.
void write_legacy_document(const std::filesystem::path& data, const std::string& script) {
  std::filesystem::create_directories(data);
  std::filesystem::permissions(data, std::filesystem::perms::owner_all);
  const std::string shell = std::filesystem::canonical("/usr/bin/bash").string();
  const auto definition = [&](const std::string& id) {
    return nlohmann::json{
        {"macroId", id},
        {"macroSchemaVersion", 1},
        {"isEnabled", true},
        {"inputTypes", {"Text"}},
        {"inputType", "Text"},
        {"outputType", "Text"},
        {"trust", "PrivilegedReviewed"},
        {"riskLevel", "Medium"},
        {"declaredCapabilities", {"ProcessExecute"}},
        {"runtimeCapability", "ProcessExecute"},
        {"launchKind", "SafePinned"},
        {"source",
         {{"legacySteps",
           {{{"type", "Process"},
             {"executable", shell},
             {"arguments", {"-c", script}},
             {"timeoutMs", 20000},
             {"captureStdout", true}}}}}}};
  };
  std::ofstream(data / "legacy-probe.json") << definition("legacy-probe").dump();
  std::ofstream(data / "legacy-held.json") << definition("legacy-held").dump();
  const nlohmann::json document = {
      {"schema", "rararodar-runtime-transformations-v1"},
      {"customAi", nlohmann::json::array()},
      {"macros",
       {{{"id", "legacy-probe"}, {"definitionFile", "legacy-probe.json"}, {"enabled", true}, {"needsReview", false}},
        {{"id", "legacy-held"}, {"definitionFile", "legacy-held.json"}, {"enabled", true}, {"needsReview", true}}}},
      {"consentEpoch", "0123456789abcdef0123456789abcdef"}};
  std::ofstream(data / "runtime-transformations.json") << document.dump();
}

TEST_F(AdvancedMacroJourney, AReviewedLegacyProcessStepRunsInTheIsolatedSandbox) {
  LoopbackListener listener;
  ASSERT_NE(listener.port(), 0);
  ASSERT_NO_FATAL_FAILURE(write_legacy_document(data(), probe_script(listener.port(), user_home())));
  ASSERT_NO_FATAL_FAILURE(start_and_show());

  // Listed in the settings table, the reviewed one enabled, the other not runnable.
  ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
  ASSERT_TRUE(wait_for([&] { return shown("macro-enabled-legacy-probe") && shown("macro-enabled-legacy-held"); }, 20s))
      << shot("legacy-settings-missing.png");
  wheel_down_until_seen("macro-enabled-legacy-held");
  shot("legacy-settings-table.png");
  come_back();

  // The private home is all there is under /home; the program reaches neither the host's loopback nor /usr.
  const auto probed = [] {
    const std::string text = test::xclip_paste().value_or("");
    return text.starts_with("home: /home/sandbox\nuser home: unseen\n") &&
           text.find("Connection refused") != std::string::npos &&
           text.find("Read-only file system") != std::string::npos && text.find("net: connected") == std::string::npos &&
           text.find("usr: written") == std::string::npos;
  };
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("anything"));
  run_until("legacy-probe", probed);
  EXPECT_TRUE(probed()) << test::xclip_paste().value_or("<nothing>") << " " << shot("legacy-run.png");
  EXPECT_FALSE(listener.was_reached()) << "the sandbox reached the host's loopback";

  // The macro awaiting review is not offered.
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("held"));
  palette("legacy-held");
  std::this_thread::sleep_for(3s);  // proves that nothing runs
  EXPECT_TRUE(clipboard_is("held")) << shot("legacy-held-run.png");
}

}  // namespace
}  // namespace rararodar
