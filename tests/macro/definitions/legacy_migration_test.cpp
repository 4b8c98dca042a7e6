/*
 * Checks the migration of a legacy settings.json into definition files, a runtime document and a
 * marker, mostly by comparing exact bytes. build_migration_plan works on text in memory,
 * run_legacy_runtime_migration puts the result on disk, and verify_legacy_migration compares the
 * disk with the marker. The marker holds digests of the source and of the outputs, so a folder
 * without one counts as an unfinished run, and a folder with one must match it. Tests that touch
 * files start from a fixture copied into a temporary data folder, and the verifier tests start
 * from a folder already migrated.
 */
#include "macro/definitions/legacy_migration.h"

#include "common/digest.h"
#include "common/json.h"
#include "macro/definitions/migration_marker.h"
#include "support/temp_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::replaced;
using test::write_file;
using Code = MigrationErrorCode;

std::string digest(std::string_view bytes) { return "sha256:" + sha256_hex(bytes); }
// The name is taken from the content: the first 32 hex digits of its SHA-256. Equal bytes
// therefore land in the same file, which lets an interrupted run be repeated.
std::string file_name_of(std::string_view bytes) { return "legacy-macro-" + sha256_hex(bytes).substr(0, 32) + ".json"; }

// The exact bytes matter, since both the file name and the digest in the marker are computed from
// them; a change in key order or spacing would alter both. The macro is enabled in legacyRaw, yet
// isEnabled is false, because a migrated macro waits for review.
const std::string upper_definition =
    R"({"createdAtUtc":null,"createdBy":"","description":"","executionSource":{"javascript":"return clip.readText().toUpperCase();","kind":"JavaScript"},)"
    R"("inputType":"Text","inputTypes":["Text"],"isEnabled":false,"lastEditedAtUtc":null,)"
    R"("legacyRaw":{"Id":"macro.upper","IsEnabled":true,"Name":"Upper","Script":"return clip.readText().toUpperCase();","TrustLevel":"PrivilegedReviewed"},)"
    R"("legacyStepsRaw":[],"macroId":"macro.upper","macroSchemaVersion":1,)"
    R"("migrationReviewReasons":{"capabilityRequiresRecalculation":true,"formatUnsupported":false,"legacyTrustRequiresReview":false,"sourceMissing":false},)"
    R"("name":"Upper","needsReview":true,"outputType":"Text","requiredCapabilities":[],"riskLevel":"Low",)"
    R"("schema":"rararodar-macro-definition-v2","trustLevel":"PrivilegedReviewed"})";

class LegacyMigrationTest : public ::testing::Test {
 protected:
  // The folder has to exist before the copy, as copy_file does not create missing parents.
  void SetUp() override {
    fs::create_directories(data);
    fs::copy_file(fs::path(RARARODAR_TEST_FIXTURES) / "macro" / "legacy_settings.json", settings);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to give a stable result.
    std::ranges::sort(names);
    return names;
  }

  test::TempFolder temp{"legacy-migration"};
  // A subfolder rather than the temporary folder itself, which leaves room beside it for links and
  // link targets that must lie outside the data. The paths below build on this one, so the
  // declaration order matters.
  fs::path data = temp.path() / "data";
  fs::path settings = data / "settings.json";
  fs::path runtime = data / "runtime-transformations.json";
  fs::path marker = data / "runtime-transformations.migration.json";
};

TEST_F(LegacyMigrationTest, FixtureMigratesToTheExpectedFilesAndMarker) {
  auto outcome = run_legacy_runtime_migration(settings, data);
  ASSERT_TRUE(outcome.has_value()) << describe(outcome.error());
  EXPECT_FALSE(outcome->already_migrated);
  EXPECT_EQ(outcome->definition_count, 2u);

  const std::string upper_name = file_name_of(upper_definition);
  EXPECT_EQ(read_file(data / upper_name), upper_definition);
  std::string steps_name;
  // The name of the other definition depends on its hash, so it is found by elimination: the one
  // legacy-macro file that is not the expected first one.
  for (const auto& name : files()) {
    if (name.starts_with("legacy-macro-") && name != upper_name) steps_name = name;
  }
  ASSERT_FALSE(steps_name.empty());
  std::string steps_bytes = read_file(data / steps_name);
  // Hashing what was read back shows that the name really belongs to the content.
  EXPECT_EQ(file_name_of(steps_bytes), steps_name);
  EXPECT_NE(steps_bytes.find(R"("executionSource":{"kind":"LegacySteps","legacySteps":[{"Template":"[{{input}}]","Type":"RenderTemplate"}]})"),
            std::string::npos);

  // cmd.summary converts cleanly and stays enabled, while cmd.image, with FilePaths output and an
  // empty prompt, is disabled and held for review. Both macros are disabled as well, and refer to
  // their definitions by file name alone.
  const std::string expected_runtime =
      R"({"customAi":[{"description":"","enabled":true,"iconName":"Bot","id":"cmd.summary","inputFormat":"Html",)"
      R"("legacyRaw":{"Id":"cmd.summary","InputType":"Html","Name":"要約","OutputType":"Text","PromptTemplate":"Summarize {{input}}"},)"
      R"("name":"要約","needsReview":false,"outputFormat":"Text","promptTemplate":"Summarize {{input}}"},)"
      R"({"description":"","enabled":false,"iconName":"Bot","id":"cmd.image","inputFormat":"Text",)"
      R"("legacyRaw":{"Id":"cmd.image","Name":"Image","OutputType":"FilePaths","PromptTemplate":""},)"
      R"("name":"Image","needsReview":true,"outputFormat":"FilePaths","promptTemplate":""}],)"
      R"("macros":[{"definitionFile":")" + upper_name + R"(","enabled":false,"id":"macro.upper","needsReview":true},)"
      R"({"definitionFile":")" + steps_name + R"(","enabled":false,"id":"macro.steps","needsReview":true}],)"
      R"("schema":"rararodar-runtime-transformations-v2"})";
  EXPECT_EQ(read_file(runtime), expected_runtime);

  // The marker lists definitions sorted by file name, and that order depends on the hashes, so it
  // is worked out here. std::minmax returns references, so both name strings must outlive first
  // and second.
  auto [first, second] = std::minmax(upper_name, steps_name);
  // Unlike the definition and runtime documents, the marker has its keys in a fixed order that is
  // not alphabetical. The source digest covers the raw bytes of the settings file, not the parsed
  // content.
  const std::string expected_marker =
      R"({"schema":"rararodar-legacy-runtime-migration-v1","migrationVersion":1,"sourceSha256":")" +
      digest(read_file(settings)) + R"(","sourceCustomCount":2,"sourceMacroCount":2,"runtimeTransformationsSha256":")" +
      digest(expected_runtime) + R"(","macroDefinitionSha256":{")" + first + R"(":")" + digest(read_file(data / first)) +
      R"(",")" + second + R"(":")" + digest(read_file(data / second)) + R"("}})";
  EXPECT_EQ(read_file(marker), expected_marker);

  // Nothing else is left behind, and the source is untouched.
  EXPECT_EQ(files().size(), 5u);
  EXPECT_TRUE(verify_legacy_migration(data).has_value());
}

TEST_F(LegacyMigrationTest, RerunsVerifyOrCompleteWhatIsThere) {
  ASSERT_TRUE(run_legacy_runtime_migration(settings, data).has_value());
  std::string marker_bytes = read_file(marker);
  // With a marker in place the second run checks the files instead of converting again, and
  // reports that through already_migrated.
  auto again = run_legacy_runtime_migration(settings, data);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->already_migrated);

  // An interrupted run (no marker) is completed with identical files.
  fs::remove(marker);
  auto completed = run_legacy_runtime_migration(settings, data);
  ASSERT_TRUE(completed.has_value());
  EXPECT_FALSE(completed->already_migrated);
  EXPECT_EQ(read_file(marker), marker_bytes);

  // Any change of the source after the marker no longer matches what it vouches for.
  std::string original = read_file(settings);
  write_file(settings, replaced(original, "\"Dark\"", "\"Light\""));
  EXPECT_EQ(run_legacy_runtime_migration(settings, data).error().code, Code::ContentMismatch);

  // A source changed between two interrupted runs differs from the files already written.
  fs::remove(marker);
  // With the marker gone there is no source digest left to compare. The conflict shows because the
  // new name of cmd.image gives a runtime document that differs from the one on disk, and that
  // file is not overwritten with the new content.
  write_file(settings, replaced(original, "\"Image\"", "\"Picture\""));
  auto differing = run_legacy_runtime_migration(settings, data);
  ASSERT_FALSE(differing.has_value());
  EXPECT_EQ(differing.error().code, Code::ContentMismatch);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(LegacyMigrationTest, SourceChangedWhileWritingLeavesNoMarker) {
  MigrationHooks hooks;
  // The hook fires between the definitions and the runtime document. One added space leaves the
  // settings equal as JSON, but the source is compared by its bytes, so the run stops before the
  // runtime document and the marker are written.
  hooks.after_definitions_written = [&] { write_file(settings, read_file(settings) + " "); };
  auto outcome = run_legacy_runtime_migration(settings, data, hooks);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().code, Code::SourceChanged);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(runtime));
}

TEST_F(LegacyMigrationTest, RefusesUnsafePathsBeforeReadingAnything) {
  // The copy has valid content under a name that differs only in case, so the refusal concerns the
  // name.
  write_file(data / "Settings.json", read_file(settings));
  EXPECT_EQ(run_legacy_runtime_migration(data / "Settings.json", data).error().code, Code::PathUnsafe);
  // The settings file must lie directly in the data folder; here the folder given is one level
  // above it.
  EXPECT_EQ(run_legacy_runtime_migration(settings, temp.path()).error().code, Code::PathUnsafe);
  EXPECT_EQ(run_legacy_runtime_migration("settings.json", "data").error().code, Code::PathUnsafe);
  // The path leads to the very same folder, but a ".." component is refused without being
  // resolved.
  EXPECT_EQ(run_legacy_runtime_migration(data / ".." / "data" / "settings.json", data / ".." / "data").error().code,
            Code::PathUnsafe);
  // A trailing separator is the one variation accepted here. This run succeeds and leaves its
  // files behind, so the folder is emptied before the next case.
  std::string trailing = data.string() + "/";
  EXPECT_TRUE(run_legacy_runtime_migration(settings, trailing).has_value());
  fs::remove_all(data);
  fs::create_directories(data);
  // The two braces add to the padding, which makes the file two bytes larger than the limit.
  write_file(settings, "{" + std::string(max_legacy_settings_bytes, ' ') + "}");
  EXPECT_EQ(run_legacy_runtime_migration(settings, data).error().code, Code::SourceTooLarge);
  fs::path linked = temp.path() / "linked";
  fs::create_directory_symlink(data, linked);
  // The file behind the link is still the oversized one. Getting PathUnsafe instead of
  // SourceTooLarge shows that the path is judged before the size.
  EXPECT_EQ(run_legacy_runtime_migration(linked / "settings.json", linked).error().code, Code::PathUnsafe);
  EXPECT_FALSE(fs::exists(runtime));
}

// Returns an empty optional when a plan could be built, which lets accepted and refused sources
// share one table.
std::optional<MigrationError> plan_error(std::string_view settings) {
  auto plan = build_migration_plan(settings);
  if (plan) return std::nullopt;
  return plan.error();
}

TEST(LegacyMigrationPlan, RefusesBrokenSources) {
  std::string many_macros = R"({"ClipboardMacros":[)";
  // Produces m0 to m4096, which is 4,097 macros, with a comma before each one but the first.
  for (int i = 0; i < 4097; ++i) many_macros += (i ? "," : "") + std::string(R"({"Id":"m)") + std::to_string(i) + "\"}";
  many_macros += "]}";
  struct Case {
    const char* what;
    std::string settings;
    std::optional<MigrationError> error;
  };
  // The comparison covers the detail text as well as the code, so renaming a reported field breaks
  // these cases. Ids may have up to 128 bytes and must be unique across commands and macros
  // together. A null list counts as absent, whereas null Steps inside a macro are refused.
  const Case cases[] = {
      {"not JSON", "{", MigrationError{Code::JsonFailure, {}}},
      {"not an object", "[]", MigrationError{Code::SourceNotObject, {}}},
      {"commands as an object", R"({"CustomCommands":{}})", MigrationError{Code::FieldInvalid, "CustomCommands"}},
      {"command as a string", R"({"CustomCommands":["x"]})", MigrationError{Code::FieldInvalid, "CustomCommands"}},
      {"macro as a string", R"({"ClipboardMacros":["x"]})", MigrationError{Code::FieldInvalid, "ClipboardMacros"}},
      {"command without Id", R"({"CustomCommands":[{"Name":"x"}]})", MigrationError{Code::FieldInvalid, "field"}},
      {"macro with numeric Id", R"({"ClipboardMacros":[{"Id":5}]})", MigrationError{Code::FieldInvalid, "field"}},
      {"Id with a space", R"({"CustomCommands":[{"Id":"a b"}]})", MigrationError{Code::IdInvalid, {}}},
      {"129-byte Id", R"({"CustomCommands":[{"Id":")" + std::string(129, 'a') + "\"}]}", MigrationError{Code::IdInvalid, {}}},
      {"128-byte Id", R"({"CustomCommands":[{"Id":")" + std::string(128, 'a') + "\"}]}", std::nullopt},
      {"command and macro share an Id", R"({"CustomCommands":[{"Id":"x"}],"ClipboardMacros":[{"Id":"x"}]})",
       MigrationError{Code::IdDuplicate, {}}},
      {"Steps null", R"({"ClipboardMacros":[{"Id":"x","Steps":null}]})", MigrationError{Code::FieldInvalid, "Steps"}},
      {"more macros than a marker may list", many_macros, MigrationError{Code::OutputTooLarge, {}}},
      {"null lists", R"({"CustomCommands":null,"ClipboardMacros":null})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(plan_error(c.settings), c.error) << c.what;

  // Spaces between two braces give valid JSON of exactly the permitted size, so the limit itself
  // is accepted and one byte more is not.
  std::string exact(max_legacy_settings_bytes, ' ');
  exact[0] = '{';
  exact[exact.size() - 1] = '}';
  EXPECT_FALSE(plan_error(exact).has_value());
  EXPECT_EQ(plan_error(exact + " ")->code, Code::SourceTooLarge);
}

// Settings without either list are no error: they still yield a runtime document and a marker with
// zero counts, so such a folder can be marked as migrated too.
TEST(LegacyMigrationPlan, EmptySourceGivesEmptyDocumentAndMarker) {
  auto plan = build_migration_plan(R"({"Other":1})");
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->runtime_bytes, R"({"customAi":[],"macros":[],"schema":"rararodar-runtime-transformations-v2"})");
  EXPECT_TRUE(plan->definitions.empty());
  EXPECT_NE(plan->marker_bytes.find(R"("sourceCustomCount":0,"sourceMacroCount":0,)"), std::string::npos);
  EXPECT_TRUE(plan->marker_bytes.ends_with(R"("macroDefinitionSha256":{}})"));
}

TEST(LegacyMigrationPlan, CustomCommandsConvertCleanlyOrAreHeldForReview) {
  struct Case {
    const char* command;
    bool clean;
  };
  // A prompt of one space passes as clean, while an empty or missing one does not. A wrong type
  // such as the number 5 for InputType holds the command for review instead of failing the
  // conversion.
  const Case cases[] = {
      {R"({"Id":"c","InputType":"Html","OutputType":"Text","PromptTemplate":"p"})", true},
      {R"({"Id":"c","PromptTemplate":" "})", true},
      {R"({"Id":"c","OutputType":"FilePaths","PromptTemplate":"p"})", false},
      {R"({"Id":"c","PromptTemplate":""})", false},
      {R"({"Id":"c","InputType":5,"PromptTemplate":"p"})", false},
      {R"({"Id":"c"})", false},
  };
  for (const auto& c : cases) {
    auto converted = convert_legacy_custom_command(*read_json(c.command, {}));
    ASSERT_TRUE(converted.has_value()) << c.command;
    // The two flags are exact opposites: a command held for review is also switched off.
    EXPECT_EQ((*converted)["enabled"], c.clean) << c.command;
    EXPECT_EQ((*converted)["needsReview"], !c.clean) << c.command;
  }
  auto defaults = convert_legacy_custom_command(*read_json(R"({"Id":"c","IconName":""})", {}));
  // The default icon stands in for a missing key only; an empty string that is present is kept.
  EXPECT_EQ((*defaults)["iconName"], "");
  EXPECT_EQ((*convert_legacy_custom_command(*read_json(R"({"Id":"c"})", {})))["iconName"], "Bot");
}

// Begins each test with a finished, valid migration.
class MigrationVerifierTest : public LegacyMigrationTest {
 protected:
  void SetUp() override {
    // The base set-up provides the settings file that the migration reads, so it must come first.
    LegacyMigrationTest::SetUp();
    ASSERT_TRUE(run_legacy_runtime_migration(settings, data).has_value());
    marker_bytes = read_file(marker);
  }
  // The valid marker as written, used to build damaged variants and to restore the file
  // afterwards.
  std::string marker_bytes;
};

TEST_F(MigrationVerifierTest, RefusesAnyDriftInMarkerOrFiles) {
  auto parsed = parse_legacy_migration_marker(marker_bytes);
  ASSERT_TRUE(parsed.has_value());
  const std::string first_name = parsed->macro_definition_sha256.begin()->first;
  struct Case {
    const char* what;
    std::string marker;
    Code code;
  };
  // RecordInvalid means that the marker cannot be accepted as a record, ContentMismatch that it
  // was read but does not fit the files. A digest is "sha256:" plus 64 digits, 71 characters, so
  // keeping 70 drops one digit. In the last case substr(7, 8) skips that prefix and swaps the
  // first eight digits for capitals, which pass as hex digits but do not match the computed
  // digest.
  const Case cases[] = {
      {"extra key", replaced(marker_bytes, "{\"schema\"", "{\"version\":1,\"schema\""), Code::RecordInvalid},
      {"version 2", replaced(marker_bytes, "\"migrationVersion\":1", "\"migrationVersion\":2"), Code::RecordInvalid},
      {"63-digit digest", replaced(marker_bytes, parsed->source_sha256, parsed->source_sha256.substr(0, 70)),
       Code::RecordInvalid},
      {"name that is not 32 hex digits",
       replaced(marker_bytes, first_name, "legacy-macro-" + std::string(31, 'a') + "g.json"), Code::RecordInvalid},
      {"digest in capitals", replaced(marker_bytes, parsed->runtime_transformations_sha256.substr(7, 8),
                                      "ABCDEF01"),
       Code::ContentMismatch},
  };
  for (const auto& c : cases) {
    write_file(marker, c.marker);
    auto verified = verify_legacy_migration(data);
    ASSERT_FALSE(verified.has_value()) << c.what;
    EXPECT_EQ(verified.error().code, c.code) << c.what;
  }
  // Restores the marker and confirms that it verifies, so the failures below come from the files
  // alone.
  write_file(marker, marker_bytes);
  ASSERT_TRUE(verify_legacy_migration(data).has_value());

  std::string runtime_bytes = read_file(runtime);
  write_file(runtime, runtime_bytes + " ");
  EXPECT_EQ(verify_legacy_migration(data).error(), (MigrationError{Code::ContentMismatch, "runtime-transformations.json"}));
  // An oversized file is reported as a mismatch like any other difference, not with a code of its
  // own.
  write_file(runtime, std::string(max_migrated_file_bytes + 1, ' '));
  EXPECT_EQ(verify_legacy_migration(data).error().code, Code::ContentMismatch);
  write_file(runtime, runtime_bytes);

  std::string definition = read_file(data / first_name);
  write_file(data / first_name, definition + " ");
  EXPECT_EQ(verify_legacy_migration(data).error(), (MigrationError{Code::ContentMismatch, first_name}));
  fs::remove(data / first_name);
  // The target is written after the link and gets the original bytes, so the content would match.
  // The link alone causes the refusal.
  fs::create_symlink(temp.path() / "elsewhere", data / first_name);
  write_file(temp.path() / "elsewhere", definition);
  EXPECT_EQ(verify_legacy_migration(data).error().code, Code::PathUnsafe);
}

TEST(MigrationMarkerReader, StrictObjectOrSevenValueArray) {
  // The numbers are the largest values of 32 and 64 unsigned bits, which must be read without
  // loss. The repeated "x" in the inner map is allowed and the last value wins, whereas a repeated
  // key at the top level is refused below.
  const std::string object =
      R"({"schema":"s","migrationVersion":4294967295,"sourceSha256":"a","sourceCustomCount":0,"sourceMacroCount":18446744073709551615,)"
      R"("runtimeTransformationsSha256":"b","macroDefinitionSha256":{"x":"1","x":"2"}})";
  auto marker = parse_legacy_migration_marker(object);
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->macro_definition_sha256.at("x"), "2");
  // Writing the parsed marker gives back the same text, apart from the repeated entry, which is
  // now single.
  EXPECT_EQ(write_migration_marker(*marker), replaced(object, R"("x":"1","x":"2")", R"("x":"2")"));
  // The array form carries the same seven values by position, in the order of the object's keys.
  auto array_form = parse_legacy_migration_marker(R"(["s",1,"a",0,0,"b",{"x":"1","x":"2"}])");
  ASSERT_TRUE(array_form.has_value());
  EXPECT_EQ(array_form->macro_definition_sha256.at("x"), "2");

  // In turn: one above the 32-bit range, a fraction, a negative number, a missing key, a repeated
  // top-level key, an array of six values, and a digest that is not a string.
  for (const std::string& refused : {
           replaced(object, "4294967295", "4294967296"), replaced(object, "4294967295", "1.0"),
           replaced(object, "4294967295", "-1"), replaced(object, "\"sourceMacroCount\":18446744073709551615,", ""),
           replaced(object, "\"schema\":\"s\"", "\"schema\":\"s\",\"schema\":\"s\""), std::string(R"(["s",1,"a",0,0,"b"])"),
           replaced(object, "{\"x\":\"1\",\"x\":\"2\"}", "{\"x\":1}")}) {
    EXPECT_FALSE(parse_legacy_migration_marker(refused).has_value()) << refused;
  }
}

}  // namespace
}  // namespace rararodar
