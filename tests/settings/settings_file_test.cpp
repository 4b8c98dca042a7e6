#include "settings/data_folder.h"
#include "settings/settings_file.h"
#include "settings_test_support.h"

#include "common/display_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace rararodar {
namespace {

using test::TempFolder;
using test::write_file;

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A JSON object of exactly `size` bytes.
std::string object_of_size(size_t size) {
  std::string text = "{\"Padding\": \"\"}";
  text.insert(text.size() - 2, size - text.size(), 'x');
  return text;
}

TEST(SettingsFile, EmptyObjectLoadsTheDefaultGeneralPreferences) {
  auto document = load_settings_bytes("{}");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->general, default_theme_and_hotkey());
  EXPECT_EQ(document->general.max_history_items, 100u);
  EXPECT_EQ(document->general.theme_mode, "System");
  EXPECT_FALSE(document->general.auto_paste_enabled);
  EXPECT_EQ(document->general.ui_hot_key, "Ctrl + Shift + V");
}

TEST(SettingsFile, BytesAreRefusedByTheirFormRules) {
  using enum SettingsErrorKind;
  struct Case {
    std::string bytes;
    SettingsErrorKind kind;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {object_of_size(kMaxSettingsBytes + 1), TooLarge},
      {"", Json},
      {"{} x", Json},
      {"\xEF\xBB\xBF{}", Json},
      {"\xEF\xBB", Json},
      {"{}\0 x"s, Json},
      {"{\"a\": 1e400}", Json},
      {"{\"a\": " + nested_arrays(127) + "}", Json},
      {"[]", NotObject},
      {"5", NotObject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    auto document = load_settings_bytes(c.bytes);
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error().kind, c.kind);
  }
  EXPECT_EQ(load_settings_bytes("\xEF\xBB\xBF{}").error().detail, "UTF-8 BOM is not allowed");
}

// The reader's messages quote bytes of the file; what reaches a terminal holds only safe text.
TEST(SettingsFile, ErrorTextsHoldNoRawBytesOfTheFile) {
  for (std::string bytes : {"{\"a\": \xFF}", "{\"a\": \"\x1B]0;x\x07\"}", "{\"a\xC3\": 1}"}) {
    auto loaded = load_settings_bytes(bytes);
    ASSERT_FALSE(loaded.has_value());
    const std::string text = describe(loaded.error());
    EXPECT_TRUE(is_safe_display_text(text, text.size(), false)) << text;
  }
  EXPECT_NE(describe(load_settings_bytes("{\"a\": \xFF}").error()).find("\\xFF"), std::string::npos);
}

// A key written twice keeps its last value, at any depth and for the keys the loader reads itself.
TEST(SettingsFile, RepeatedKeysKeepTheirLastValue) {
  auto document =
      load_settings_bytes(R"({"a": 1, "b": {"c": 1, "c": [2]}, "a": "last", "ThemeMode": "Bad", "ThemeMode": "Dark"})");
  ASSERT_TRUE(document.has_value()) << document.error().detail;
  EXPECT_EQ(document->root.dump(), R"({"ThemeMode":"Dark","a":"last","b":{"c":[2]}})");
  EXPECT_EQ(document->general.theme_mode, "Dark");
}

TEST(SettingsFile, BytesWithinTheRulesLoad) {
  EXPECT_TRUE(load_settings_bytes(object_of_size(kMaxSettingsBytes)).has_value());
  EXPECT_TRUE(load_settings_bytes("{} \n\r\t").has_value());
  EXPECT_TRUE(load_settings_bytes("{\"a\": " + nested_arrays(126) + "}").has_value());
  auto cased = load_settings_bytes(R"({"b": 1, "a": 2, "A": 3})");
  ASSERT_TRUE(cased.has_value());
  EXPECT_EQ(cased->root.dump(), R"({"A":3,"a":2,"b":1})");
  // Other keys of the record are not read by the loader.
  EXPECT_TRUE(load_settings_bytes(R"({"WindowWidth": 5})").has_value());
}

TEST(SettingsFile, GeneralKeysAreCheckedOnLoad) {
  struct Case {
    const char* json;
    SettingsError error;
  };
  const Case cases[] = {
      {R"({"MaxHistoryItems": -1})", SettingsError::invalid_value("MaxHistoryItems")},
      {R"({"MaxHistoryItems": 2.5})", SettingsError::wrong_type("MaxHistoryItems")},
      {R"({"MaxHistoryItems": "100"})", SettingsError::wrong_type("MaxHistoryItems")},
      {R"({"MaxHistoryItems": null})", SettingsError::wrong_type("MaxHistoryItems")},
      {R"({"MaxHistoryItems": 18446744073709551615})", SettingsError::wrong_type("MaxHistoryItems")},
      {R"({"ThemeMode": "dark"})", SettingsError::invalid_value("ThemeMode")},
      {R"({"ThemeMode": 2})", SettingsError::wrong_type("ThemeMode")},
      {R"({"AutoPasteEnabled": "yes"})", SettingsError::wrong_type("AutoPasteEnabled")},
      {"{\"UiHotKey\": \"Ctrl+\\tV\"}", SettingsError::invalid_value("UiHotKey")},
      // Types are checked for all four keys before any value.
      {R"({"MaxHistoryItems": -1, "UiHotKey": 7})", SettingsError::wrong_type("UiHotKey")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto document = load_settings_bytes(c.json);
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error(), c.error);
  }
  std::string long_hotkey = "{\"UiHotKey\": \"" + std::string(129, 'a') + "\"}";
  EXPECT_EQ(load_settings_bytes(long_hotkey).error(), SettingsError::invalid_value("UiHotKey"));
  auto loaded = load_settings_bytes(R"({"UiHotKey": "", "ThemeMode": "Dark", "MaxHistoryItems": 7})");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->general.ui_hot_key, "");
  EXPECT_EQ(loaded->general.theme_mode, "Dark");
  EXPECT_EQ(loaded->general.max_history_items, 7u);
}

TEST(SettingsFile, OpenStoreReadsTheFileAtGenerationZero) {
  TempFolder folder;
  auto path = folder.path() / "settings.json";
  write_file(path, "{\"ThemeMode\": \"Light\"}\n");
  auto store = open_settings_store(path);
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->path, path);
  EXPECT_EQ(store->last_bytes, "{\"ThemeMode\": \"Light\"}\n");
  EXPECT_EQ(store->document.general.theme_mode, "Light");
  EXPECT_EQ(store->save_generation, 0u);

  write_file(path, object_of_size(kMaxSettingsBytes + 1));
  EXPECT_EQ(open_settings_store(path).error().kind, SettingsErrorKind::TooLarge);
  EXPECT_EQ(open_settings_store(folder.path() / "missing.json").error().kind, SettingsErrorKind::Io);
  write_file(path, "{");
  EXPECT_EQ(open_settings_store(path).error().kind, SettingsErrorKind::Json);
}

TEST(SettingsFile, LinksOnThePathAreReparsePoints) {
  TempFolder folder;
  auto real = folder.path() / "real";
  std::filesystem::create_directory(real);
  std::filesystem::create_directory_symlink(real, folder.path() / "link");
  EXPECT_TRUE(path_has_reparse_point(folder.path() / "link" / "settings.json"));
  EXPECT_TRUE(path_has_reparse_point(folder.path() / "link"));
  EXPECT_FALSE(path_has_reparse_point(real / "not" / "yet" / "settings.json"));
  write_file(real / "settings.json", "{}");
  EXPECT_FALSE(path_has_reparse_point(real / "settings.json"));
}

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  static constexpr const char* kNames[] = {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DataFolderTest, EnvironmentChoosesTheFolderInOrder) {
  EXPECT_EQ(data_folder_path(), std::nullopt);
  EXPECT_EQ(default_settings_path(), std::nullopt);
  ::setenv("HOME", "/home/a", 1);
  EXPECT_EQ(data_folder_path(), std::filesystem::path("/home/a/.local/share/Rararodar"));
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(data_folder_path(), std::filesystem::path("/home/a/.local/share/Rararodar"));
  ::setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(data_folder_path(), std::filesystem::path("/xdg/Rararodar"));
  ::setenv("LOCALAPPDATA", "", 1);
  EXPECT_EQ(data_folder_path(), std::filesystem::path("/xdg/Rararodar"));
  ::setenv("LOCALAPPDATA", "/local", 1);
  EXPECT_EQ(default_settings_path(), std::filesystem::path("/local/Rararodar/settings.json"));
}

TEST_F(DataFolderTest, EnsureDataFolderCreatesAPrivateFolder) {
  TempFolder folder;
  ::setenv("LOCALAPPDATA", folder.path().c_str(), 1);
  auto made = ensure_data_folder();
  ASSERT_TRUE(made.has_value()) << describe(made.error());
  EXPECT_EQ(*made, folder.path() / "Rararodar");
  struct stat st {};
  ASSERT_EQ(::stat(made->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::unsetenv("LOCALAPPDATA");
  EXPECT_EQ(ensure_data_folder().error().kind, SettingsErrorKind::Io);
}

}  // namespace
}  // namespace rararodar
