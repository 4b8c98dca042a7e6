#include "macro/definitions/runtime_definitions.h"

#include "common/digest.h"
#include "common/json.h"
#include "macro/definitions/legacy_migration.h"
#include "support/temp_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using test::replaced;
using test::write_file;

constexpr std::string_view v1 = "rararodar-runtime-transformations-v1";
constexpr std::string_view v2 = "rararodar-runtime-transformations-v2";

std::string document(std::string_view schema, std::string custom_ai = "", std::string macros = "",
                     std::string extra = "") {
  return "{\"schema\":\"" + std::string(schema) + "\",\"customAi\":[" + custom_ai + "],\"macros\":[" + macros + "]" +
         extra + "}";
}

const std::string clean_ai =
    R"({"id":"ai.1","name":"Summary","promptTemplate":"Summarize {{input}}","inputFormat":"Text","outputFormat":"Html"})";

std::optional<std::string> error_of(std::string_view bytes) {
  auto parsed = parse_runtime_transformations(bytes);
  if (!parsed) return parsed.error().code;
  auto built = build_runtime_definitions("/data/runtime-transformations.json", *parsed);
  if (!built) return built.error().code;
  return std::nullopt;
}

// The custom AI entry with the command of the earlier generation it came from.
std::string with_legacy(const std::string& raw) {
  return replaced(clean_ai, R"("outputFormat":"Html")", R"("outputFormat":"Html","legacyRaw":)" + raw);
}

TEST(RuntimeDefinitions, ValidatesDocumentsByTheirRules) {
  const std::string held = R"({"id":"h","promptTemplate":"","inputFormat":"Rtf","outputFormat":"?","enabled":false})";
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"schema only", R"({"schema":"rararodar-runtime-transformations-v1"})", std::nullopt},
      {"clean custom AI entry", document(v1, clean_ai), std::nullopt},
      {"disabled entry skips the strict columns", document(v1, held), std::nullopt},
      {"entry held for review skips them too", document(v1, replaced(held, "\"enabled\":false", "\"needsReview\":true")),
       std::nullopt},
      {"enabled entry must pass them", document(v1, replaced(held, ",\"enabled\":false", "")),
       "runtime_definitions_invalid"},
      {"unknown top-level key", document(v1, "", "", ",\"version\":1"), "runtime_definitions_invalid"},
      {"unknown key in an entry", document(v1, replaced(clean_ai, "\"name\"", "\"Name\":1,\"name\"")),
       "runtime_definitions_invalid"},
      {"key given twice", R"({"schema":"rararodar-runtime-transformations-v1","schema":"rararodar-runtime-transformations-v1"})",
       "runtime_definitions_invalid"},
      {"text after the object", document(v1) + " x", "runtime_definitions_invalid"},
      {"legacy command with a key given twice", document(v1, with_legacy(R"({"Id":"a","Id":"b"})")), std::nullopt},
      {"legacy command nested to the 127th level",
       document(v1, with_legacy(std::string(124, '[') + std::string(124, ']'))), std::nullopt},
      {"legacy command nested beyond it", document(v1, with_legacy(std::string(125, '[') + std::string(125, ']'))),
       "runtime_definitions_invalid"},
      {"entry as an array", document(v1, R"(["ai.1","Summary","","Bot","Summarize {{input}}","Text","Html"])"),
       "runtime_definitions_invalid"},
      {"other schema", document("rararodar-runtime-transformations-v3"), "runtime_definitions_invalid"},
      {"empty document", "", "runtime_definitions_invalid"},
      {"128-byte id", document(v1, replaced(clean_ai, "ai.1", std::string(128, 'i'))), std::nullopt},
      {"129-byte id", document(v1, replaced(clean_ai, "ai.1", std::string(129, 'i'))), "invalid_runtime_definition_id"},
      {"id with a space", document(v1, replaced(clean_ai, "ai.1", "a i")), "invalid_runtime_definition_id"},
      {"same custom AI id twice", document(v1, clean_ai + "," + clean_ai), "runtime_definitions_duplicate"},
      {"custom AI and macro may share an id", document(v1, clean_ai, R"({"id":"ai.1","definitionFile":"a.json"})"),
       std::nullopt},
      {"definition file .json", document(v1, "", R"({"id":"m","definitionFile":".json"})"), std::nullopt},
      {"definition file with a slash", document(v1, "", R"({"id":"m","definitionFile":"a/b.json"})"),
       "runtime_definitions_invalid"},
      {"definition file with a backslash", document(v1, "", R"({"id":"m","definitionFile":"a\\b.json"})"),
       "runtime_definitions_invalid"},
      {"definition file with a NUL", document(v1, "", R"({"id":"m","definitionFile":"a\u0000.json"})"),
       "runtime_definitions_invalid"},
      {"definition file in capitals", document(v1, "", R"({"id":"m","definitionFile":"a.JSON"})"),
       "runtime_definitions_invalid"},
      {"definition file too short", document(v1, "", R"({"id":"m","definitionFile":"json"})"),
       "runtime_definitions_invalid"},
      {"consent epoch mixed case", document(v1, "", "", R"(,"consentEpoch":"00112233445566778899AaBbCcDdEeFf")"),
       std::nullopt},
      {"consent epoch null", document(v1, "", "", R"(,"consentEpoch":null)"), std::nullopt},
      {"consent epoch all zero", document(v1, "", "", ",\"consentEpoch\":\"" + std::string(32, '0') + "\""),
       "runtime_definitions_invalid"},
      {"consent epoch of 31 digits", document(v1, "", "", ",\"consentEpoch\":\"" + std::string(31, '1') + "\""),
       "runtime_definitions_invalid"},
      {"consent epoch of 33 digits", document(v1, "", "", ",\"consentEpoch\":\"" + std::string(33, '1') + "\""),
       "runtime_definitions_invalid"},
      {"consent epoch as a number", document(v1, "", "", R"(,"consentEpoch":1)"), "runtime_definitions_invalid"},
      {"approval file outside the folder", document(v1, "", "", R"(,"approvalFile":"../a.json")"),
       "runtime_definitions_invalid"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.what;
}

TEST(RuntimeDefinitions, DefaultsAndLookups) {
  auto built = build_runtime_definitions(
      "/data/runtime-transformations.json",
      *parse_runtime_transformations(document(
          v1,
          clean_ai + R"(,{"id":"held","promptTemplate":"p","inputFormat":"Text","outputFormat":"Text","needsReview":true})",
          R"({"id":"m1","definitionFile":"m1.json"},{"id":"m2","definitionFile":"m2.json","enabled":false})",
          R"(,"approvalFile":"approvals.json")")));
  ASSERT_TRUE(built.has_value());
  const auto& ai = built->custom_ai.at("ai.1");
  EXPECT_TRUE(ai.enabled);
  EXPECT_FALSE(ai.needs_review);
  EXPECT_EQ(ai.icon_name, "Bot");
  EXPECT_EQ(built->approval_file, fs::path("/data/approvals.json"));
  EXPECT_EQ(built->macros.at("m1").definition_path, fs::path("/data/m1.json"));

  EXPECT_EQ(runtime_definitions_iter(*built), std::vector<std::string>{"ai.1"});
  EXPECT_TRUE(has_custom_ai_definition(*built, "held"));
  EXPECT_FALSE(find_enabled_custom_ai(*built, "held").has_value());
  EXPECT_TRUE(find_enabled_custom_ai(*built, "ai.1").has_value());
  EXPECT_TRUE(runtime_definitions_any_enabled(*built));
  EXPECT_FALSE(runtime_definitions_any_enabled(without_runtime_macros(*built, {"m1"})));
  EXPECT_TRUE(has_runtime_macro(*built, "m2"));
  EXPECT_FALSE(has_runtime_macro(*built, "m"));
  EXPECT_FALSE(has_custom_ai_definition(without_custom_ai_definitions(*built, {"held"}), "held"));
  EXPECT_TRUE(has_custom_ai_definition(*built, "held"));  // the original is unchanged
}

TEST(RuntimeDefinitions, AddingStoredCommandsRefusesWhatTheStrictColumnsRefuse) {
  RuntimeDefinitions base;
  CustomAiCommandEntry command{"c1", "Name", "", "Bot", "Prompt", "Text", "Text", true};
  auto with = with_custom_ai_commands(base, {command});
  ASSERT_TRUE(with.has_value());
  EXPECT_FALSE(with->custom_ai.at("c1").needs_review);

  struct Case {
    const char* what;
    std::function<void(CustomAiCommandEntry&)> change;
    const char* error;
  };
  const Case cases[] = {
      {"bad id", [](auto& c) { c.id = "a b"; }, "invalid_runtime_definition_id"},
      {"empty prompt", [](auto& c) { c.prompt_template = ""; }, "runtime_definitions_duplicate"},
      {"prompt over the byte limit", [](auto& c) { c.prompt_template = std::string(max_prompt_template_bytes + 1, 'p'); },
       "runtime_definitions_duplicate"},
      {"unknown output", [](auto& c) { c.output_format = "FilePaths"; }, "runtime_definitions_duplicate"},
  };
  for (const auto& c : cases) {
    auto changed = command;
    c.change(changed);
    EXPECT_EQ(with_custom_ai_commands(base, {changed}).error().code, c.error) << c.what;
  }
  EXPECT_EQ(with_custom_ai_commands(*with, {command}).error().code, "runtime_definitions_duplicate");
}

class RuntimeLoadTest : public ::testing::Test {
 protected:
  test::TempFolder temp{"runtime-definitions"};
  fs::path data = temp.path();
  fs::path document_path = data / "runtime-transformations.json";
  fs::path marker_path = data / "runtime-transformations.migration.json";
};

TEST_F(RuntimeLoadTest, MigrationGate) {
  // No marker, no document: absent, the start-up migrates.
  auto nothing = load_runtime_transformations(data);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());

  write_file(document_path, document(v1, clean_ai));
  auto version1 = load_runtime_transformations(data);
  ASSERT_TRUE(version1.has_value() && version1->has_value());
  EXPECT_EQ((*version1)->source, document_path);

  write_file(document_path, document(v2, clean_ai));
  auto version2 = load_runtime_transformations(data);
  ASSERT_TRUE(version2.has_value());
  EXPECT_FALSE(version2->has_value());

  write_file(document_path, document(v2, replaced(clean_ai, "ai.1", "a b")));
  EXPECT_EQ(load_runtime_transformations(data).error().code, "invalid_runtime_definition_id");

  write_file(document_path, "{");
  EXPECT_EQ(load_runtime_transformations(data).error().code, "runtime_definitions_invalid");

  fs::remove(document_path);
  fs::create_directory(document_path);
  EXPECT_EQ(load_runtime_transformations(data).error().code, "runtime_definitions_invalid");
  fs::remove(document_path);

  // A marker that is only a dangling link still counts as present, and does not verify.
  fs::create_symlink(data / "missing", marker_path);
  EXPECT_EQ(load_runtime_transformations(data).error().code, "runtime_migration_not_verified");
}

TEST_F(RuntimeLoadTest, SizeLimitIsExact) {
  std::string base = document(v1);
  std::string exact = base.substr(0, base.size() - 1) + std::string(1'048'576 - base.size(), ' ') + "}";
  ASSERT_EQ(exact.size(), 1'048'576u);
  write_file(document_path, exact);
  EXPECT_TRUE(load_runtime_transformations(data).has_value());
  write_file(document_path, exact + " ");
  EXPECT_EQ(load_runtime_transformations(data).error().code, "runtime_definitions_invalid");
  write_file(document_path, "");
  EXPECT_EQ(load_runtime_transformations(data).error().code, "runtime_definitions_invalid");
}

TEST_F(RuntimeLoadTest, MigratedEntryHeldByEarlierRulesLoadsEnabledWhileTheFileStaysAsStored) {
  // Written as an earlier conversion would have: held for review though the command converts cleanly now.
  nlohmann::json legacy = {{"Id", "c1"}, {"Name", "Old"}, {"PromptTemplate", "Do {{input}}"}};
  auto converted = convert_legacy_custom_command(legacy);
  ASSERT_TRUE(converted.has_value());
  nlohmann::json held = *converted;
  held["enabled"] = false;
  held["needsReview"] = true;
  nlohmann::json edited = held;
  edited["id"] = "c2";
  edited["name"] = "Edited";
  edited["legacyRaw"]["Id"] = "c2";
  edited["legacyRaw"]["Name"] = "Changed since";
  nlohmann::json runtime = {{"customAi", {held, edited}}, {"macros", nlohmann::json::array()}, {"schema", v2}};
  std::string runtime_bytes = write_json_compact(runtime);
  write_file(document_path, runtime_bytes);
  write_file(marker_path, R"({"schema":"rararodar-legacy-runtime-migration-v1","migrationVersion":1,"sourceSha256":"sha256:)" +
                              std::string(64, 'a') + R"(","sourceCustomCount":2,"sourceMacroCount":0,"runtimeTransformationsSha256":")" +
                              "sha256:" + sha256_hex(runtime_bytes) + R"(","macroDefinitionSha256":{}})");

  auto loaded = load_runtime_transformations(data);
  ASSERT_TRUE(loaded.has_value() && loaded->has_value()) << (loaded ? "" : loaded.error().code);
  EXPECT_TRUE((*loaded)->custom_ai.at("c1").enabled);
  EXPECT_FALSE((*loaded)->custom_ai.at("c1").needs_review);
  EXPECT_TRUE((*loaded)->custom_ai.at("c2").needs_review);  // differs in more than the flags
  EXPECT_EQ(test::read_file(document_path), runtime_bytes);

  write_file(document_path, runtime_bytes + " ");
  EXPECT_EQ(load_runtime_transformations(data).error().code, "runtime_migration_not_verified");
}

}  // namespace
}  // namespace rararodar
