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

TEST(DesktopAutoStartEntry, PassesTheDesktopEntryValidatorWithAwkwardPaths) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) GTEST_SKIP() << "desktop-file-validate missing";
  TempFolder folder;
  for (const char* executable : {"/usr/bin/rararodar", R"(/opt/a "quoted" $HOME 100% `x` \y/rararodar)"}) {
    const auto path = folder.path() / "rararodar.desktop";
    DesktopAutoStartEntry entry(path);
    ASSERT_TRUE(entry.write_autostart(*autostart_command_for(executable)).has_value());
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
