#include "settings/settings_reader.h"
#include "settings/settings_repair.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace rararodar {
namespace {

using test::read_file;
using test::TempFolder;
using test::write_file;

class SettingsRepairTest : public ::testing::Test {
 protected:
  std::expected<SettingsFileOutcome, SettingsError> first_start(std::string_view tag = kFreshInstallTag) {
    return write_json_with_backup(path_, defaults_, tag);
  }
  std::string rendered_defaults() { return render_settings_json(defaults_).value(); }

  TempFolder folder_;
  std::filesystem::path path_ = folder_.path() / "Rararodar" / "settings.json";
  std::filesystem::path backup_ = folder_.path() / "Rararodar" / "settings.json.bak";
  std::filesystem::path quarantine_ = folder_.path() / "Rararodar" / "settings.json.corrupt.fresh-install-v1";
  SettingsDocument defaults_ = build_default_settings_document().value();
};

TEST_F(SettingsRepairTest, NoFileWritesTheDefaults) {
  auto outcome = first_start();
  ASSERT_TRUE(outcome.has_value()) << describe(outcome.error());
  EXPECT_FALSE(outcome->repaired);
  EXPECT_EQ(outcome->source, SettingsFileSource::Defaults);
  EXPECT_EQ(outcome->store.save_generation, 0u);

  std::string bytes = read_file(path_);
  EXPECT_EQ(bytes, outcome->store.last_bytes);
  EXPECT_TRUE(bytes.starts_with("{\n  \"AdvancedMacroProcessExecutionEnabled\": false,\n"));
  EXPECT_TRUE(bytes.ends_with("\n  \"WindowWidth\": 1000\n}\n"));
  auto root = nlohmann::json::parse(bytes);
  EXPECT_EQ(root.size(), 35u);
  EXPECT_EQ(parse_and_validate_settings(outcome->store.document).value(), default_settings());

  struct stat st {};
  ASSERT_EQ(::stat(path_.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsRepairTest, PristineDefaultFileIsKeptUnwritten) {
  std::filesystem::create_directories(path_.parent_path());
  write_file(path_, rendered_defaults());
  struct stat before {};
  ::stat(path_.c_str(), &before);
  auto outcome = first_start();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->repaired);
  EXPECT_EQ(outcome->source, SettingsFileSource::Existing);
  struct stat after {};
  ::stat(path_.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);  // not replaced
  EXPECT_FALSE(std::filesystem::exists(quarantine_));
}

TEST_F(SettingsRepairTest, DamagedFileWithPristineBackupIsRebuiltFromTheBackup) {
  std::filesystem::create_directories(path_.parent_path());
  const std::string damaged = "{\"ThemeMode\": \"Da";
  // A pristine backup in its own formatting, so it is told apart from freshly rendered defaults.
  const std::string backup = "{\"UiFontFamily\": \"Cascadia Mono\"}\n";
  write_file(path_, damaged);
  write_file(backup_, backup);
  auto outcome = first_start();
  ASSERT_TRUE(outcome.has_value()) << describe(outcome.error());
  EXPECT_TRUE(outcome->repaired);
  EXPECT_EQ(outcome->source, SettingsFileSource::Backup);
  EXPECT_EQ(read_file(quarantine_), damaged);
  EXPECT_EQ(read_file(path_), backup);
  EXPECT_EQ(outcome->store.last_bytes, backup);
  EXPECT_EQ(read_file(backup_), backup);
}

TEST_F(SettingsRepairTest, DamagedFileWithoutUsableBackupIsRebuiltFromTheDefaults) {
  struct Case {
    const char* name;
    std::string file;
    std::optional<std::string> backup;
  };
  const Case cases[] = {
      {"valid but not default", "{\"ThemeMode\": \"Dark\"}", std::nullopt},
      {"broken JSON", "{\"a\":", std::nullopt},
      {"backup not pristine", "[]", "{\"ThemeMode\": \"Light\"}"},
      {"backup broken", std::string("\0\1\2", 3), "{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path_.parent_path());
    std::filesystem::create_directories(path_.parent_path());
    write_file(path_, c.file);
    if (c.backup) write_file(backup_, *c.backup);
    auto outcome = first_start();
    ASSERT_TRUE(outcome.has_value()) << describe(outcome.error());
    EXPECT_TRUE(outcome->repaired);
    EXPECT_EQ(outcome->source, SettingsFileSource::Defaults);
    EXPECT_EQ(read_file(quarantine_), c.file);
    EXPECT_EQ(read_file(path_), rendered_defaults());
    if (c.backup) {
      EXPECT_EQ(read_file(backup_), *c.backup);  // never deleted nor rewritten
    }
  }
}

TEST_F(SettingsRepairTest, ExistingQuarantineCopyStopsTheRepairWithTheFileUntouched) {
  std::filesystem::create_directories(path_.parent_path());
  write_file(path_, "first damage");
  ASSERT_TRUE(first_start().has_value());
  write_file(path_, "second damage");
  auto outcome = first_start();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, SettingsErrorKind::Io);
  EXPECT_EQ(read_file(path_), "second damage");
  EXPECT_EQ(read_file(quarantine_), "first damage");
  // Another tag sets it aside under its own name.
  auto retagged = first_start("fresh-install-v2");
  ASSERT_TRUE(retagged.has_value());
  EXPECT_EQ(read_file(path_.parent_path() / "settings.json.corrupt.fresh-install-v2"), "second damage");
}

TEST_F(SettingsRepairTest, BadTagsAreRefusedBeforeTheFileIsRead) {
  for (const std::string& tag : {std::string(), std::string(65, 'a'), std::string("fresh_install"),
                                std::string("a.b"), std::string("t\xC3\xA9")}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(first_start(tag).error().kind, SettingsErrorKind::InvalidTag);
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_TRUE(validate_file_tag(std::string(64, 'Z')).has_value());
  EXPECT_TRUE(validate_file_tag("a-1").has_value());
}

TEST_F(SettingsRepairTest, NonDefaultDefaultsAreRefused) {
  SettingsDocument dark = defaults_;
  dark.general.theme_mode = "Dark";
  dark.root["ThemeMode"] = "Dark";
  EXPECT_EQ(write_json_with_backup(path_, dark, kFreshInstallTag).error().kind, SettingsErrorKind::InvalidDefaults);
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_TRUE(is_default_settings_document(defaults_));
  EXPECT_FALSE(is_default_settings_document(dark));
}

TEST_F(SettingsRepairTest, LinkOnThePathStopsTheRepairBeforeAnythingIsWritten) {
  auto real = folder_.path() / "real";
  std::filesystem::create_directories(real);
  std::filesystem::create_directory_symlink(real, path_.parent_path());
  write_file(real / "settings.json", "damaged");
  auto outcome = first_start();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, SettingsErrorKind::Io);
  EXPECT_EQ(outcome.error().detail, "reparse point rejected");
  EXPECT_EQ(read_file(real / "settings.json"), "damaged");
  EXPECT_FALSE(std::filesystem::exists(real / "settings.json.corrupt.fresh-install-v1"));
}

TEST_F(SettingsRepairTest, LinkAboveTheDataFolderIsTrusted) {
  // A home folder reached through a link: the damaged file is still set aside and rebuilt.
  auto real_home = folder_.path() / "real-home";
  std::filesystem::create_directories(real_home / "Rararodar");
  std::filesystem::create_directory_symlink(real_home, folder_.path() / "home");
  const auto settings = folder_.path() / "home" / "Rararodar" / "settings.json";
  write_file(settings, "damaged");
  auto outcome = write_json_with_backup(settings, defaults_, kFreshInstallTag);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  EXPECT_EQ(read_file(real_home / "Rararodar" / "settings.json.corrupt.fresh-install-v1"), "damaged");
  EXPECT_NE(read_file(real_home / "Rararodar" / "settings.json"), "damaged");
}

}  // namespace
}  // namespace rararodar
