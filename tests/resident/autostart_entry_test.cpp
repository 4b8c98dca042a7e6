#include "resident/autostart_entry.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

namespace rararodar {
namespace {

using test::TempFolder;

TEST(AutoStartCommand, QuotesThePathSoNoCharacterChangesTheCommand) {
  struct Case {
    const char* path;
    std::optional<std::string> command;
  };
  const Case cases[] = {
      {"/usr/bin/rararodar", R"("/usr/bin/rararodar")"},
      {"/opt/My Apps/rararodar", R"("/opt/My Apps/rararodar")"},
      {R"(/opt/a"b$c`d\e/rararodar)", R"("/opt/a\"b\$c\`d\\e/rararodar")"},
      {"/opt/100%/rararodar", R"("/opt/100%%/rararodar")"},
      {"bin/rararodar", std::nullopt},
      {"/opt/line\nbreak/rararodar", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(autostart_command_for(c.path), c.command) << c.path;
  }
}

TEST(AutoStartCommand, TheProgramIsReadBackFromItsCommand) {
  for (const char* path : {"/usr/bin/rararodar", "/opt/My Apps/rararodar", R"(/opt/a"b$c`d\e/rararodar)",
                           "/opt/100%/rararodar"}) {
    EXPECT_EQ(autostart_program_of(*autostart_command_for(path)), std::filesystem::path(path)) << path;
  }
  // Commands this program never writes name no program.
  for (const char* command : {"/usr/bin/rararodar", R"("bin/rararodar")", R"("/opt/a"b/rararodar")",
                              R"("/opt/$HOME/rararodar")", R"("/opt/100%/rararodar")", R"("/opt/x\")", "\""}) {
    EXPECT_EQ(autostart_program_of(command), std::nullopt) << command;
  }
}

TEST(AutoStartRepair, OnlyAnEntryWhoseProgramIsGoneIsRewrittenWhileAutoStartIsOn) {
  TempFolder folder;
  const auto existing = folder.path() / "installed" / "rararodar";
  std::filesystem::create_directories(existing.parent_path());
  std::ofstream(existing) << "";
  const std::string running = *autostart_command_for(folder.path() / "bin" / "rararodar");
  const std::string gone = *autostart_command_for(folder.path() / "deleted-clone" / "rararodar");
  struct Case {
    const char* name;
    bool auto_start;
    std::optional<std::string> stored;
    bool rewritten;
  };
  const Case cases[] = {
      {"gone", true, gone, true},
      {"gone, but auto-start is off", false, gone, false},
      {"another program that exists", true, *autostart_command_for(existing), false},
      {"the running program", true, running, false},
      {"absent", true, std::nullopt, false},
      {"written by hand", true, std::string("/nowhere/rararodar --flag"), false},
  };
  for (const Case& c : cases) {
    DesktopAutoStartEntry entry(folder.path() / "autostart" / "rararodar.desktop");
    ASSERT_TRUE(entry.write_autostart(c.stored).has_value()) << c.name;
    const auto repaired = repair_stale_autostart(entry, c.auto_start, running);
    ASSERT_TRUE(repaired.has_value()) << c.name;
    EXPECT_EQ(*repaired, c.rewritten) << c.name;
    EXPECT_EQ(entry.read_autostart().value(), c.rewritten ? std::optional<std::string>(running) : c.stored) << c.name;
  }
  // An entry that is not one of ours is reported, never overwritten.
  const auto path = folder.path() / "autostart" / "rararodar.desktop";
  std::ofstream(path, std::ios::trunc) << "[Desktop Entry]\nExec=a\nExec=b\n";
  DesktopAutoStartEntry foreign(path);
  EXPECT_EQ(repair_stale_autostart(foreign, true, running), std::unexpected(AutoStartError::Unreadable));
}

TEST(AutoStartCommand, EntryPathFollowsTheConfigurationFolder) {
  EXPECT_EQ(autostart_entry_path("/x/config", "/home/u"), std::filesystem::path("/x/config/autostart/rararodar.desktop"));
  // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
  EXPECT_EQ(autostart_entry_path("relative", "/home/u"),
            std::filesystem::path("/home/u/.config/autostart/rararodar.desktop"));
  EXPECT_EQ(autostart_entry_path(nullptr, "/home/u"), std::filesystem::path("/home/u/.config/autostart/rararodar.desktop"));
  EXPECT_EQ(autostart_entry_path(nullptr, nullptr), std::nullopt);
}

TEST(DesktopAutoStartEntry, WritesReadsBackAndDeletes) {
  TempFolder folder;
  const auto path = folder.path() / "autostart" / "rararodar.desktop";
  DesktopAutoStartEntry entry(path);
  EXPECT_EQ(entry.read_autostart().value(), std::optional<std::string>());
  EXPECT_TRUE(entry.write_autostart(std::nullopt).has_value());  // nothing to delete

  const std::string command = *autostart_command_for(R"(/opt/we"ird $dir\ 50%/rararodar)");
  ASSERT_TRUE(entry.write_autostart(command).has_value());
  EXPECT_EQ(entry.read_autostart().value(), std::optional<std::string>(command));
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_TRUE(entry.write_autostart(std::nullopt).has_value());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(entry.read_autostart().value(), std::optional<std::string>());
}

TEST(DesktopAutoStartEntry, AnEntryThatIsNotOursIsAFailureNotAbsent) {
  TempFolder folder;
  const auto path = folder.path() / "rararodar.desktop";
  DesktopAutoStartEntry entry(path);
  for (const char* text : {"[Desktop Entry]\nType=Application\n", "[Desktop Entry]\nExec=a\nExec=b\n",
                           "[Desktop Entry]\nExec=\"/bin/x\\q\"\n", "[Desktop Entry]\nExec=\xff\n"}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    auto read = entry.read_autostart();
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error(), AutoStartError::Unreadable);
  }
}

// An entry left behind by a removed program ran a missing program at every login: TryExec names the program,
// so the session skips it once the program is gone.
TEST(DesktopAutoStartEntry, PassesTheDesktopEntryValidatorWithAwkwardPathsAndNamesItsProgramInTryExec) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) GTEST_SKIP() << "desktop-file-validate missing";
  TempFolder folder;
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/rararodar", "TryExec=/usr/bin/rararodar\n"},
      {R"(/opt/a "quoted" $HOME 100% `x` \y/rararodar)", R"(TryExec=/opt/a "quoted" $HOME 100% `x` \\y/rararodar)" "\n"}};
  for (const auto& [executable, try_exec] : cases) {
    const auto path = folder.path() / "rararodar.desktop";
    DesktopAutoStartEntry entry(path);
    ASSERT_TRUE(entry.write_autostart(*autostart_command_for(executable)).has_value());
    std::ifstream written(path);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(try_exec), std::string::npos) << text;
    const std::string check = "desktop-file-validate '" + path.string() + "' >" + (folder.path() / "out").string() + " 2>&1";
    const int status = std::system(check.c_str());
    std::ifstream output(folder.path() / "out");
    std::string report((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << executable << "\n" << report;
    EXPECT_EQ(report, "") << executable;
  }
}

}  // namespace
}  // namespace rararodar
