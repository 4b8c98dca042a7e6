/*
 * Exercises the parser of a generated macro answer, the replacement of a store file under a digest
 * check, and small helpers for hex epochs, name ordering and path components. The tests call these
 * functions directly and share no state. The store test is a chain on one path, where later steps
 * start from what earlier ones left on disk, so its order matters.
 */
#include "common/digest.h"
#include "macro/definitions/macro_draft.h"
#include "macro/definitions/store_path_utilities.h"
#include "support/temp_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

TEST(GeneratedMacro, AcceptsOnlyOneCleanObject) {
  const std::string good = R"({"name":" Upper ","description":"d","script":"return clip.readText();"})";
  auto macro = parse_generated_macro(good);
  ASSERT_TRUE(macro.has_value());
  EXPECT_EQ(macro->name, " Upper ");
  // A missing description reads as empty, while a missing script is refused in the cases below.
  EXPECT_EQ(parse_generated_macro(R"({"name":"n","script":"return 1;"})")->description, "");

  struct Case {
    const char* what;
    std::string answer;
    MacroStoreError error;
  };
  // Invalid means the answer does not have the expected JSON shape; ScriptRejected means it parsed
  // but a value is not acceptable, such as a name of 201 characters or a blank script.
  const Case cases[] = {
      {"fenced", "```json\n" + good + "\n```", MacroStoreError::Invalid},
      {"prose before", "Here it is: " + good, MacroStoreError::Invalid},
      {"no script", R"({"name":"n"})", MacroStoreError::Invalid},
      {"extra key", R"({"name":"n","script":"x","inputTypes":["Text"]})", MacroStoreError::Invalid},
      {"key twice", R"({"name":"n","name":"m","script":"x"})", MacroStoreError::Invalid},
      {"empty", "", MacroStoreError::Invalid},
      {"too long", std::string(max_generated_macro_answer_bytes + 1, ' '), MacroStoreError::Invalid},
      {"blank name", R"({"name":"  ","script":"x"})", MacroStoreError::ScriptRejected},
      {"201-character name", R"({"name":")" + std::string(201, 'n') + R"(","script":"x"})", MacroStoreError::ScriptRejected},
      {"2001-character description", R"({"name":"n","description":")" + std::string(2001, 'd') + R"(","script":"x"})",
       MacroStoreError::ScriptRejected},
      {"unsupported call", R"j({"name":"n","script":"clip.copy()"})j", MacroStoreError::ScriptRejected},
      {"blank script", R"({"name":"n","script":" "})", MacroStoreError::ScriptRejected},
  };
  for (const auto& c : cases) {
    auto result = parse_generated_macro(c.answer);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
}

TEST(StoreReplace, ReplacesOnlyWhatWasLoaded) {
  test::TempFolder temp{"store-replace"};
  fs::path path = temp.path() / "approvals.json";
  // The file does not exist yet, so its content counts as empty and the digest of x conflicts; the
  // digest of the empty text then creates it.
  EXPECT_EQ(replace_store_if_unchanged(path, sha256("x"), "new").error(), StoreReplaceError::Conflict);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(replace_store_if_unchanged(path, sha256(""), "first"));
  EXPECT_EQ(test::read_file(path), "first");
  EXPECT_EQ(replace_store_if_unchanged(path, sha256(""), "again").error(), StoreReplaceError::Conflict);
  EXPECT_TRUE(replace_store_if_unchanged(path, sha256("first"), "second"));

  // 163,840 bytes is the largest current content accepted; one byte more gives TooLarge although
  // the digest matches.
  std::string largest(163'840, 'a');
  test::write_file(path, largest);
  EXPECT_TRUE(replace_store_if_unchanged(path, sha256(largest), "x"));
  test::write_file(path, largest + "a");
  EXPECT_EQ(replace_store_if_unchanged(path, sha256(largest + "a"), "x").error(), StoreReplaceError::TooLarge);
  fs::remove(path);
  // A folder at the path gives IoFailure and is not taken for an empty store.
  fs::create_directory(path);
  EXPECT_EQ(replace_store_if_unchanged(path, sha256(""), "x").error(), StoreReplaceError::IoFailure);
}

TEST(SmallDefinitionHelpers, Hex128OrderingAndParentSteps) {
  // Digits may mix case; index 11 is the twelfth pair, 0B.
  auto epoch = parse_optional_hex128(std::string("000102030405060708090a0B0c0D0e0F"));
  ASSERT_TRUE(epoch.has_value());
  EXPECT_EQ((*epoch)[11], std::byte{0x0B});
  // Refused in turn: all zeros, 31 digits, and a g among the digits.
  for (const char* refused : {"00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0",
                              "000102030405060708090a0b0c0d0e0g"}) {
    EXPECT_FALSE(parse_optional_hex128(std::string(refused)).has_value()) << refused;
  }
  EXPECT_FALSE(parse_optional_hex128(std::nullopt).has_value());

  // Compared in capitals, E sorts before M, so temp comes before TMP; TEMP and temp are equal, so
  // neither is less.
  EXPECT_TRUE(ascii_uppercase_less("temp", "TMP"));
  EXPECT_FALSE(ascii_uppercase_less("TMP", "temp"));
  EXPECT_FALSE(ascii_uppercase_less("TEMP", "temp"));
  EXPECT_FALSE(ascii_uppercase_less("temp", "TEMP"));
  EXPECT_TRUE(ascii_uppercase_less("PATH", "PATHEXT"));
  EXPECT_TRUE(ascii_uppercase_less("Z", "_"));  // '_' sorts after the capitals

  // Either path may hold the parent step, and it must be a whole component: a..b and a single dot
  // do not count.
  EXPECT_FALSE(has_parent_component("/data/a..b/c", "/x"));
  EXPECT_TRUE(has_parent_component("/x", "a/../b"));
  EXPECT_FALSE(has_parent_component("./a", "/b/."));
}

}  // namespace
}  // namespace rararodar
