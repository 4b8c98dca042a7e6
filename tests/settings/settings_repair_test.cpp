/*
 * Exercises the two ways a settings file is rebuilt when it cannot be used as it is.
 * write_json_with_backup serves a first start and keeps an existing file if its record equals the
 * defaults; repair_damaged_settings serves a later start and keeps the stored values that the
 * record accepts. Both first copy the damaged bytes to a quarantine name built from a tag, then
 * rebuild the settings file from what can be salvaged, from the backup or from the defaults. The
 * fixture supplies the paths and the default document, and the tests read the files back to
 * compare them with the returned outcome.
 */
#include "settings/settings_reader.h"
#include "settings/settings_repair.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace rararodar {
namespace {

using test::read_file;
using test::TempFolder;
using test::write_file;

class SettingsRepairTest : public ::testing::Test {
 protected:
  std::expected<SettingsFileOutcome, SettingsError> first_start(std::string_view tag = kFreshInstallTag) {
    // The tag becomes the end of the quarantine file's name. The quarantine_ path below spells out
    // the name for the default tag, so the two have to change together.
    return write_json_with_backup(path_, defaults_, tag);
  }
  std::string rendered_defaults() { return render_settings_json(defaults_).value(); }

  // Must stay the first of these members: the paths below are initialised from folder_.path(), and
  // members are initialised in the order they are declared. The Rararodar folder is not created
  // here, so a test that places a file in it creates it first.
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
  // Writing the defaults does not count as a save; the first real save moves the generation to 1.
  EXPECT_EQ(outcome->store.save_generation, 0u);

  std::string bytes = read_file(path_);
  EXPECT_EQ(bytes, outcome->store.last_bytes);
  // The first and the last key of the file, with its first and last bytes, fix the sorted order
  // and the layout without repeating the whole text.
  EXPECT_TRUE(bytes.starts_with("{\n  \"AdvancedMacroProcessExecutionEnabled\": false,\n"));
  EXPECT_TRUE(bytes.ends_with("\n  \"WindowWidth\": 1000\n}\n"));
  auto root = nlohmann::json::parse(bytes);
  // The defaults are written out in full, one entry for each key of the table, although an empty
  // object would read as the same record.
  EXPECT_EQ(root.size(), 35u);
  EXPECT_EQ(parse_and_validate_settings(outcome->store.document).value(), default_settings());

  struct stat st {};
  ASSERT_EQ(::stat(path_.parent_path().c_str(), &st), 0);
  // The folder did not exist before the call, so this is the mode given by the code under test:
  // access for the owner and for nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsRepairTest, PristineDefaultFileIsKeptUnwritten) {
  std::filesystem::create_directories(path_.parent_path());
  write_file(path_, rendered_defaults());
  // The inode is compared because the bytes cannot tell: a rewrite would put the same text there,
  // but through a new file renamed into place.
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
  // The backup's bytes are taken over as they are and not rendered again, so the rebuilt file has
  // one key instead of thirty-five. The backup counts as pristine because its missing keys take
  // their defaults and the record then equals the default one.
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
  // On a first start a readable file with a changed theme is handled like a damaged one; the
  // later-start tests below keep such a file. The last case passes a length of 3, since a string
  // built from the literal alone would end at its leading null byte.
  const Case cases[] = {
      {"valid but not default", "{\"ThemeMode\": \"Dark\"}", std::nullopt},
      {"broken JSON", "{\"a\":", std::nullopt},
      {"backup not pristine", "[]", "{\"ThemeMode\": \"Light\"}"},
      {"backup broken", std::string("\0\1\2", 3), "{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's quarantine copy as well. If it stayed, the next copy would get a
    // numbered name and the read of quarantine_ below would find the older damage.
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

// A second damaged file used to stop every start: its copy's name was taken by the first one.
TEST_F(SettingsRepairTest, EveryDamagedFileKeepsACopyUnderANameOfItsOwn) {
  std::filesystem::create_directories(path_.parent_path());
  const std::string numbered = quarantine_.string() + ".";
  // A name taken by a link is passed over, never written through.
  const auto target = folder_.path() / "target";
  write_file(target, "not ours");
  std::filesystem::create_symlink(target, numbered + "3");
  // The first copy takes the plain name and later ones count from 2. The link occupies number 3,
  // so the third repair moves on to 4.
  const std::pair<std::string, std::filesystem::path> repairs[] = {
      {"first damage", quarantine_}, {"second damage", numbered + "2"}, {"third damage", numbered + "4"}};
  for (const auto& [damage, copy] : repairs) {
    write_file(path_, damage);
    auto outcome = first_start();
    ASSERT_TRUE(outcome.has_value()) << describe(outcome.error());
    EXPECT_EQ(outcome->set_aside, copy);
  }
  // Checked after the last repair and not inside the loop, so a later repair that overwrote an
  // earlier copy would be noticed.
  for (const auto& [damage, copy] : repairs) EXPECT_EQ(read_file(copy), damage);
  EXPECT_EQ(read_file(target), "not ours");
  EXPECT_EQ(read_file(path_), rendered_defaults());
  // Another tag starts its own names.
  write_file(path_, "fourth damage");
  // The new tag has no copy yet, so its first one gets the plain name without a number, whatever
  // the older tag has used.
  auto retagged = first_start("fresh-install-v2");
  ASSERT_TRUE(retagged.has_value());
  EXPECT_EQ(read_file(path_.parent_path() / "settings.json.corrupt.fresh-install-v2"), "fourth damage");
}

// One refused value used to send every setting back to its default.
TEST_F(SettingsRepairTest, LaterStartKeepsEveryValueTheRecordAccepts) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> reset;  // in the order the record is read
  };
  // A refused key is dropped alone, even where the reader's error names a group: WindowHeight 5
  // goes while WindowWidth 1200 stays. Keys the record does not know, and the sealed key text, are
  // carried over. The limits do not pull a value in: 1099511627777 is one above the largest temp
  // size and is removed, not lowered by one. The last case lists MaxHistoryItems first although it
  // stands near the end of its file.
  const Case cases[] = {
      {"a wrongly typed key among others",
       R"({"WindowWidth": "wide", "ThemeMode": "Dark", "UiFontFamily": "Noto Sans Mono", "GeminiApiKey": "c2VhbGVk",
           "PinnedTransformationIds": ["upper"], "ApprovedNetworkPolicies": [], "KeyOfNoOne": {"a": [1, 2]}})",
       {"WindowWidth"}},
      {"one member of a group out of range", R"({"WindowWidth": 1200, "WindowHeight": 5})", {"WindowHeight"}},
      {"general keys wrongly typed",
       R"({"ThemeMode": 5, "MaxHistoryItems": 500, "AutoPasteEnabled": "yes", "UiHotKey": "Ctrl + Alt + H"})",
       {"ThemeMode", "AutoPasteEnabled"}},
      {"values never clamped",
       R"({"MaxTotalTempSizeBytes": 1099511627777, "FloatingWidgetDisplayDurationMs": 99, "OllamaBaseUrl": null,
           "SelectedAIProvider": "Nobody", "MaxHistoryItems": -1, "AutoStart": true})",
       {"MaxHistoryItems", "MaxTotalTempSizeBytes", "OllamaBaseUrl", "SelectedAIProvider",
        "FloatingWidgetDisplayDurationMs"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path_.parent_path());
    std::filesystem::create_directories(path_.parent_path());
    write_file(path_, c.file);
    // Called directly, since first_start() would discard these files' values and write the
    // defaults.
    auto outcome = repair_damaged_settings(path_, defaults_, kFreshInstallTag);
    ASSERT_TRUE(outcome.has_value()) << describe(outcome.error());
    EXPECT_TRUE(outcome->repaired);
    EXPECT_EQ(outcome->source, SettingsFileSource::Salvaged);
    EXPECT_EQ(outcome->reset_keys, c.reset);
    EXPECT_EQ(read_file(quarantine_), c.file);
    // A save compares the file with last_bytes and refuses when they differ, so a store returned
    // by a repair has to hold exactly what was written.
    EXPECT_EQ(outcome->store.last_bytes, read_file(path_));
    ASSERT_TRUE(parse_and_validate_settings(outcome->store.document).has_value());

    const auto damaged = nlohmann::json::parse(c.file);
    const auto rebuilt = nlohmann::json::parse(read_file(path_));
    for (const auto& [key, value] : damaged.items()) {
      const bool was_reset = std::ranges::find(c.reset, key) != c.reset.end();
      EXPECT_EQ(rebuilt.contains(key), !was_reset) << key;  // a reset key is left out and so takes its default
      if (!was_reset) {
        EXPECT_EQ(rebuilt.at(key), value) << key;
      }
    }
    // The loop above walks the damaged file's keys and would miss an added one. The count shows
    // that the defaults of the reset keys were not written into the file.
    EXPECT_EQ(rebuilt.size(), damaged.size() - c.reset.size());
  }
}

TEST_F(SettingsRepairTest, LaterStartWithNoObjectLeftTakesTheBackupOrTheDefaults) {
  std::filesystem::create_directories(path_.parent_path());
  // Cut off inside a text, so there is no object to take values from, and no backup exists yet
  // either.
  write_file(path_, "{\"ThemeMode\": \"Da");
  auto broken = repair_damaged_settings(path_, defaults_, kFreshInstallTag);
  ASSERT_TRUE(broken.has_value()) << describe(broken.error());
  EXPECT_EQ(broken->source, SettingsFileSource::Defaults);
  EXPECT_EQ(read_file(path_), rendered_defaults());

  const std::string backup = "{\"UiFontFamily\": \"Cascadia Mono\"}\n";
  write_file(backup_, backup);
  // Valid JSON this time, but an array has no keys to keep, so the repair goes on to the backup.
  // The plain quarantine name is taken by the first repair, hence the ".2" below.
  write_file(path_, "[]");
  auto from_backup = repair_damaged_settings(path_, defaults_, kFreshInstallTag);
  ASSERT_TRUE(from_backup.has_value()) << describe(from_backup.error());
  EXPECT_EQ(from_backup->source, SettingsFileSource::Backup);
  EXPECT_EQ(from_backup->set_aside, quarantine_.string() + ".2");
  EXPECT_EQ(read_file(path_), backup);

  // A file that reads by now is kept as it is, and nothing is copied.
  const std::string dark = "{\"ThemeMode\": \"Dark\"}";
  write_file(path_, dark);
  auto fine = repair_damaged_settings(path_, defaults_, kFreshInstallTag);
  ASSERT_TRUE(fine.has_value());
  EXPECT_FALSE(fine->repaired);
  EXPECT_EQ(fine->source, SettingsFileSource::Existing);
  EXPECT_EQ(read_file(path_), dark);
  // Number 3 is the next free name, where a copy would have gone if the file had been set aside.
  EXPECT_FALSE(std::filesystem::exists(quarantine_.string() + ".3"));
}

TEST_F(SettingsRepairTest, BadTagsAreRefusedBeforeTheFileIsRead) {
  // In turn: empty, one character over the limit of 64, an underscore, a dot, and a letter outside
  // ASCII. The accepted tags at the end show that letters, digits and hyphens are allowed and that
  // 64 characters still fit.
  for (const std::string& tag : {std::string(), std::string(65, 'a'), std::string("fresh_install"),
                                std::string("a.b"), std::string("t\xC3\xA9")}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(first_start(tag).error().kind, SettingsErrorKind::InvalidTag);
  }
  // With a valid tag the same call would have written the defaults here, so a missing file shows
  // that the refusal came before any write.
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_TRUE(validate_file_tag(std::string(64, 'Z')).has_value());
  EXPECT_TRUE(validate_file_tag("a-1").has_value());
}

TEST_F(SettingsRepairTest, NonDefaultDefaultsAreRefused) {
  SettingsDocument dark = defaults_;
  // The document holds the theme both in its general part and in its root. Both are changed, so
  // the refusal is due to the value and not to a mismatch between the two.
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
  // Here the data folder itself is the link, and the file is reached through it. The checks at the
  // end look at the real folder, where a copy or a rewrite made through the link would have
  // landed.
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
  // Same call as first_start(), but on the path through the link, which the fixture's path_ does
  // not use. The link is one level higher than in the test above, and that alone changes the
  // result.
  auto outcome = write_json_with_backup(settings, defaults_, kFreshInstallTag);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  EXPECT_EQ(read_file(real_home / "Rararodar" / "settings.json.corrupt.fresh-install-v1"), "damaged");
  EXPECT_NE(read_file(real_home / "Rararodar" / "settings.json"), "damaged");
}

}  // namespace
}  // namespace rararodar
