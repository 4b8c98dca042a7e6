// The start-up steps before any window, against temporary data folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "app/startup/instance_claim.h"
#include "app/startup/settings_path_rule.h"
#include "app/startup/shared_settings_values.h"
#include "app/startup/startup_hotkeys.h"
#include "app/startup/startup_sequence.h"
#include "app/startup/startup_settings_file.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

using test::read_file_text;

// The stream is a temporary, so the file is closed and complete when the statement ends and a
// start may read it at once. The folder must already exist. Binary mode keeps the bytes exact for
// later comparisons.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The mask drops the file type and keeps the permission and special bits, so a folder of mode 0700
// compares equal to 0700. Links are followed, and a missing path gives 0 because the struct starts
// zeroed.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Holds paths below a temporary root and makes nothing but that root; each test decides what
// exists before the first start. The members depend on each other in this order, since each path
// is built from the one before.
class StartupSteps : public ::testing::Test {
 protected:
  test::TempFolder root{"startup"};
  fs::path data = root.path() / "Rararodar";
  fs::path settings = data / "settings.json";

  // Each call makes its own claim, so one test can start several times. The result has three
  // outcomes: a failure, a success without stores when another instance took over, or the opened
  // stores. Hence the tests check both the outer and the inner value.
  std::expected<std::optional<StartedStores>, StartupFailure> start(std::vector<std::string> arguments = {}) {
    auto claim = unguarded_instance_claim();
    return run_startup_steps(arguments, settings, *claim);
  }
};

TEST_F(StartupSteps, FreshStartMakesAPrivateDataFolderAndTheDefaults) {
  auto started = start();
  ASSERT_TRUE(started) << started.error().message;
  ASSERT_TRUE(*started);
  EXPECT_EQ(mode_of(data), 0700u);
  ASSERT_TRUE(fs::is_regular_file(settings));
  EXPECT_EQ((*started)->settings.view.settings, default_settings());
  // The store remembers the exact bytes of the file it has just written.
  EXPECT_EQ((*started)->settings.view.store.last_bytes, read_file_text(settings));
  EXPECT_EQ((*started)->history_limit, 100u);
  EXPECT_FALSE((*started)->auto_paste_enabled);
  EXPECT_TRUE((*started)->snippet_store.has_value());
  // The second start finds the file and writes nothing.
  const std::string first = read_file_text(settings);
  ASSERT_TRUE(start());
  EXPECT_EQ(read_file_text(settings), first);
}

// A fresh account has no ~/.local/share: every missing folder is made, private.
TEST_F(StartupSteps, FreshStartMakesTheMissingFoldersAboveTheDataFolder) {
  const fs::path home = root.path() / "home";
  fs::create_directory(home);
  // Set explicitly because the umask would otherwise decide the mode; the last check needs a known
  // value to show that an existing folder is left alone.
  fs::permissions(home, fs::perms(0755));
  // The fixture's paths are moved below the new home, since start() reads the settings member on
  // each call.
  data = home / ".local" / "share" / "Rararodar";
  settings = data / "settings.json";
  auto started = start();
  ASSERT_TRUE(started) << started.error().message;
  ASSERT_TRUE(*started);
  EXPECT_TRUE(fs::is_regular_file(settings));
  for (const fs::path& made : {home / ".local", home / ".local" / "share", data}) {
    EXPECT_EQ(mode_of(made), 0700u) << made;
  }
  EXPECT_EQ(mode_of(home), 0755u);  // folders that were there are left as they are
}

// The missing folders would lie behind a link in one round and behind a plain file in the other.
// Both starts must fail without creating anything on the way, which the untouched target folder
// and file prove.
TEST_F(StartupSteps, MissingFoldersAreNeverMadeThroughALinkOrAFile) {
  fs::create_directory(root.path() / "real");
  fs::create_directory_symlink(root.path() / "real", root.path() / "link");
  write_file(root.path() / "file", "x");
  for (const fs::path& folder : {root.path() / "link" / "share" / "Rararodar",
                                 root.path() / "file" / "share" / "Rararodar"}) {
    settings = folder / "settings.json";
    auto started = start();
    ASSERT_FALSE(started) << folder;
    // Code 0 marks failures outside the hotkey checks, which report 2 or 3.
    EXPECT_EQ(started.error().code, 0);
  }
  EXPECT_TRUE(fs::is_empty(root.path() / "real"));
  EXPECT_EQ(read_file_text(root.path() / "file"), "x");
}

// Each damaged file is kept under a name of its own, and what it still says that the program takes stays.
TEST_F(StartupSteps, DamagedSettingsAreKeptAsideAndRebuiltFromWhatTheyStillSay) {
  fs::create_directory(data);
  fs::permissions(data, fs::perms::owner_all);  // private already: the only notice is the repair's
  // The rows share one folder and their order matters: the first copy takes this name, the second
  // gets ".2" and the third ".3", because earlier copies stay in place.
  const std::string copy = (data / "settings.json.corrupt.fresh-install-v1").string();
  struct Case {
    std::string damaged;
    std::string copy;
    const char* said;
    ThemeMode theme;
  } cases[] = {
      {"{\"ThemeMode\": ", copy, "every setting went back to its default", ThemeMode::System},
      {"[]", copy + ".2", "every setting went back to its default", ThemeMode::System},
      {R"({"WindowWidth": "wide", "ThemeMode": "Dark"})", copy + ".3",
       "these settings went back to their defaults and every other one was kept: WindowWidth", ThemeMode::Dark},
  };
  for (const auto& c : cases) {
    write_file(settings, c.damaged);
    auto started = start();
    ASSERT_TRUE(started) << c.damaged << ": " << started.error().message;
    EXPECT_EQ(read_file_text(c.copy), c.damaged);
    AppSettings expected = default_settings();
    // Only the third row still yields a usable value: its theme "Dark" survives while the bad
    // window width falls back to the default.
    expected.theme_mode = c.theme;
    EXPECT_EQ((*started)->settings.view.settings, expected);
    ASSERT_EQ((*started)->settings.notices.size(), 1u);
    const std::string& notice = (*started)->settings.notices[0];
    EXPECT_NE(notice.find("settings.json was damaged"), std::string::npos) << notice;
    EXPECT_NE(notice.find("a copy of it was kept as " + c.copy + ";"), std::string::npos) << notice;
    EXPECT_NE(notice.find(c.said), std::string::npos) << notice;
  }
  EXPECT_EQ(read_file_text(copy), "{\"ThemeMode\": ");  // the first copy is never rewritten
}

// A settings file too large to read stopped the start with "Io(File too large)", and one too large for the
// settings was said to be damaged as "(TooLarge)".
TEST_F(StartupSteps, ASettingsFileTooLargeIsSaidWithItsSizeAndTheLimit) {
  fs::create_directory(data);
  write_file(settings, "{");
  // The size is checked against the limit for reading: 300000000 / 1048576 is about 286.1 MiB,
  // above 256.0 MiB, so the start is refused.
  fs::resize_file(settings, 300'000'000);  // sparse: no disk is used
  auto refused = start();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            settings.string() + " is too large to read: it is 286.1 MiB (300000000 bytes), and the limit is 256.0 MiB; "
                                "move it away or make it smaller, and start again");

  // Now the file is below the limit for reading but above the 1.0 MiB for settings: 2000000 /
  // 1048576 is about 1.9 MiB. It is therefore handled as damage, with a copy and defaults, and the
  // start succeeds.
  fs::resize_file(settings, 2'000'000);
  auto repaired = start();
  ASSERT_TRUE(repaired) << repaired.error().message;
  ASSERT_EQ((*repaired)->settings.notices.size(), 1u);
  EXPECT_NE((*repaired)->settings.notices[0].find("settings.json was damaged (too large to read: it is 1.9 MiB "
                                                  "(2000000 bytes), and the limit is 1.0 MiB); a copy of it was kept"),
            std::string::npos)
      << (*repaired)->settings.notices[0];
}

// The data folder holds the settings, the history and the sealed keys.
TEST_F(StartupSteps, DataFolderMustBeTheUsersOwnAndIsClosedToOthers) {
  // The folder is closed both when it is empty and when an earlier start has already written its
  // settings.
  for (const bool settings_exist : {false, true}) {
    SCOPED_TRACE(settings_exist);
    fs::remove_all(data);
    fs::create_directory(data);
    if (settings_exist) {
      ASSERT_TRUE(start());
    }
    // Done with chmod after the folder exists, because the umask would cut the bits from a newly
    // made one.
    ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
    auto started = start();
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_EQ(mode_of(data), 0700u);
    const auto& notices = (*started)->settings.notices;
    ASSERT_FALSE(notices.empty());
    // The notice about the folder comes first in the list, so other notices may follow it.
    EXPECT_EQ(notices[0], "the data folder could be written by other users (mode 0777); it was made 0700: " +
                              data.string());
  }
  // Once the program has started in it, a folder the user opened to be read by others is left so. A start leaves
  // the history's files beside the settings, which these steps do not make.
  write_file(data / "history.json", "[]");
  // Others can read but not write here. With the history file present this counts as a choice of
  // the user; the next test shows the same mode being closed when that file is missing.
  ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
  auto readable = start();
  ASSERT_TRUE(readable);
  EXPECT_TRUE((*readable)->settings.notices.empty());
  EXPECT_EQ(mode_of(data), 0755u);

  if (::geteuid() != 0) GTEST_SKIP() << "handing the folder to another user needs root";
  const std::string before = read_file_text(settings);
  // As root the permission bits would not stop the start, so the refusal must come from comparing
  // the owner.
  ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
  auto foreign = start();
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().code, 0);
  EXPECT_EQ(foreign.error().message,
            "the data folder belongs to another user (uid 65534, this user is uid 0): " + data.string());
  EXPECT_EQ(read_file_text(settings), before);
  // The owner is checked before the mode is corrected, so a foreign folder keeps its mode.
  EXPECT_EQ(mode_of(data), 0755u);
}

// A data folder the user made before the first start, to write the hotkeys into its settings first, stayed
// readable by others (0755, as the umask gives) although the program makes its own 0700: empty, and then also
// with the settings.json the user wrote in it.
TEST_F(StartupSteps, ADataFolderMadeBeforeTheFirstStartIsMadePrivate) {
  // Removing the whole folder also removes what an earlier round left, so each round is a first
  // start again. The mode is set last and explicitly, independent of the umask.
  const auto make_folder = [&](bool with_settings, mode_t made) {
    fs::remove_all(data);
    fs::create_directory(data);
    if (with_settings) std::ofstream(settings) << R"({"UiHotKey": "Ctrl+Alt+V"})";
    ASSERT_EQ(::chmod(data.c_str(), made), 0);
  };
  for (const bool with_settings : {false, true}) {
    // Any access for group or others counts as open: 0750 admits only the group, and 0711 only
    // lets others pass through, yet both are closed and reported.
    for (const mode_t made : {0755u, 0750u, 0711u}) {
      SCOPED_TRACE(testing::Message() << made << (with_settings ? " with settings.json" : " empty"));
      make_folder(with_settings, made);
      auto started = start();
      ASSERT_TRUE(started) << started.error().message;
      EXPECT_EQ(mode_of(data), 0700u);
      const auto& notices = (*started)->settings.notices;
      ASSERT_FALSE(notices.empty());
      char mode[8];
      // Four octal digits with a leading zero, as the notice writes them: 0750 becomes "0750",
      // which fits the buffer with its terminator.
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(made));
      EXPECT_EQ(notices[0], "the data folder could be read by other users (mode " + std::string(mode) +
                                "); it was made 0700: " + data.string());
    }
  }

  if (::geteuid() != 0) GTEST_SKIP() << "handing the folder to another user needs root";
  // The loop left the folder at 0700, so it is made again at 0755; otherwise the last check could
  // not tell whether the refused start had changed the mode.
  make_folder(true, 0755);
  ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
  auto foreign = start();
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message,
            "the data folder belongs to another user (uid 65534, this user is uid 0): " + data.string());
  EXPECT_EQ(mode_of(data), 0755u);
}

// The path is compared as text after light tidying: a trailing slash, a doubled slash and "/./"
// are accepted. A path with "..", a relative one, one in other letter case or one through a link
// is refused, even where it would lead to the same file.
TEST_F(StartupSteps, SettingsSwitchAcceptsOnlyTheDefaultPath) {
  // Needed before the accepted rows, because a start with the switch does not create a missing
  // file.
  ASSERT_TRUE(start());  // the file exists from here on
  fs::create_symlink(data, root.path() / "link");
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
  } cases[] = {
      {{"--settings", settings.string()}, true},
      {{"--settings", settings.string() + "/"}, true},
      {{"--settings", data.string() + "//settings.json"}, true},
      {{"--settings", data.string() + "/./settings.json"}, true},
      {{"--settings", (root.path() / "RARARODAR" / "settings.json").string()}, false},
      {{"--settings", data.string() + "/../Rararodar/settings.json"}, false},
      {{"--settings", "Rararodar/settings.json"}, false},
      {{"--settings", (root.path() / "link" / "settings.json").string()}, false},
      {{"--settings", (root.path() / "other.json").string()}, false},
      {{"--settings"}, false},
      {{"--settings", settings.string(), settings.string()}, false},
      {{"--Settings", settings.string()}, false},
      {{settings.string()}, false},
  };
  for (const auto& c : cases) {
    auto started = start(c.arguments);
    EXPECT_EQ(started.has_value(), c.accepted) << c.arguments.back();
    if (!started) {
      EXPECT_EQ(started.error().code, 0);
    }
  }
}

// The same default path is accepted in the test above once the file exists. Here it is missing,
// and the start fails without making even the data folder.
TEST_F(StartupSteps, SettingsSwitchNeverCreatesTheFile) {
  auto started = start({"--settings", settings.string()});
  ASSERT_FALSE(started);
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(StartupSteps, LinkedDataFolderOrSettingsFileIsRefused) {
  fs::create_directory(root.path() / "real");
  fs::create_directory_symlink(root.path() / "real", data);
  auto through_folder = start();
  ASSERT_FALSE(through_folder);
  EXPECT_EQ(through_folder.error().code, 0);
  EXPECT_EQ(through_folder.error().message, "the data folder is a symbolic link: " + data.string() +
                                                "; the data folder and the folders above it must be real folders");
  EXPECT_FALSE(fs::exists(root.path() / "real" / "settings.json"));

  // This removes the link itself and not its target, so a real folder can take its place and the
  // link moves to the settings file.
  fs::remove(data);
  fs::create_directory(data);
  write_file(root.path() / "elsewhere.json", "{}");
  fs::create_symlink(root.path() / "elsewhere.json", settings);
  EXPECT_FALSE(start());
  // The target was neither read as settings and rewritten nor replaced through the link.
  EXPECT_EQ(read_file_text(root.path() / "elsewhere.json"), "{}");
}

// Code 2 covers a key that cannot be parsed and two settings on the same hotkey; "Alt + F4", which
// parses and clashes with nothing, gives 3. The second row clashes with the default main hotkey,
// as the file names none. The third shows that parsed hotkeys are compared, so "Ctrl*2" equals
// "CTRL * 2".
TEST_F(StartupSteps, BadHotkeysStopStartWithTheirCode) {
  fs::create_directory(data);
  struct Case {
    const char* settings_json;
    uint8_t code;
  } cases[] = {
      {R"({"UiHotKey": "Ctrl + Shift + Banana"})", 2},
      {R"({"SnippetHotKey": "Ctrl + Shift + V"})", 2},  // the same as UiHotKey
      {R"({"UiHotKey2": "Ctrl*2", "CommandPaletteHotKey": "CTRL * 2"})", 2},
      {R"({"UiHotKey": "Alt + F4"})", 3},
  };
  for (const auto& c : cases) {
    write_file(settings, c.settings_json);
    auto started = start();
    ASSERT_FALSE(started) << c.settings_json;
    EXPECT_EQ(started.error().code, c.code) << c.settings_json << ": " << started.error().message;
    // Said in Japanese too, and so in a window for a start without a terminal, with the file to change.
    EXPECT_NE(started.error().japanese.find(settings.string() + " の "), std::string::npos) << started.error().japanese;
    // A refused hotkey is not damage: the file stays as it was.
    EXPECT_EQ(read_file_text(settings), c.settings_json);
  }
  write_file(settings, R"({"UiHotKey2": "", "SnippetHotKey": ""})");  // empty hotkeys are never compared
  EXPECT_TRUE(start());
}

TEST_F(StartupSteps, ForwardedClaimEndsWithSuccessAndOpensNoStore) {
  // Stands in for a running instance that accepts the start, and records the folder it was asked
  // to claim. The steps are called directly because start() would use its own claim.
  struct Forwarding final : InstanceClaim {
    fs::path folder;
    std::expected<InstanceClaimOutcome, StartupFailure> claim(const fs::path& resident, std::string_view) override {
      folder = resident;
      return InstanceClaimOutcome::forwarded_to_running_instance;
    }
  } claim;
  auto started = run_startup_steps({}, settings, claim);
  ASSERT_TRUE(started);
  // An empty optional inside a success means the caller has nothing to open and can end normally.
  EXPECT_FALSE(*started);
  EXPECT_EQ(claim.folder, data / ".resident");
  EXPECT_FALSE(fs::exists(data / "snippets.json"));
}

// A leading plus is allowed, and zero means no limit. Text that is empty, signed with a minus,
// padded or mixed with letters falls back to 100. The largest 64-bit value is taken as it is,
// while one more overflows and also gives 100.
TEST(SharedSettingsValues, HistoryLimitText) {
  struct Case {
    const char* text;
    uint64_t limit;
  } cases[] = {
      {"250", 250}, {"+250", 250}, {"0", kNoHistoryLimit}, {"+0", kNoHistoryLimit}, {"", 100}, {"+", 100},
      {"12a", 100}, {"-5", 100},   {" 5", 100},            {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 100},
  };
  for (const auto& c : cases) EXPECT_EQ(history_limit_from_text(c.text), c.limit) << c.text;
  EXPECT_EQ(theme_mode_code("Dark"), 2);
  EXPECT_EQ(theme_mode_code("Light"), 1);
  // Names are matched with their exact letter case, so "dark" does not count as "Dark" and gives
  // 0.
  EXPECT_EQ(theme_mode_code("dark"), 0);
}

// When the main hotkey's text is "Unavailable", entry 0 is built from the setting instead of from
// that word. Entry 3 belongs to the command palette and is read from its own setting.
TEST(StartupHotkeys, UnavailableMainTextFallsBackToTheSetting) {
  AppSettings settings = default_settings();
  auto table = build_startup_hotkey_table(settings, "Unavailable", "/home/user/settings.json");
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[0], parse_double_tap_trigger(settings.ui_hot_key));
  EXPECT_EQ((*table)[3], parse_double_tap_trigger(settings.command_palette_hot_key));
}

}  // namespace
}  // namespace rararodar
