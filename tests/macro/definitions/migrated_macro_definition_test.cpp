/*
 * Checks two conversions: a legacy macro into a definition document, and a list of legacy steps
 * into JavaScript. Definitions are turned into compact bytes, named after those bytes, written out
 * and read back through readers that check them again. Generated scripts are first compared as
 * text, then compiled in a QJSEngine, and one is run with simple substitutes for the host objects.
 * That last part shows that text from a template stays text once it is inside a script literal.
 */
#include "macro/definitions/migrated_macro_definition.h"

#include "common/json.h"
#include "macro/definitions/capability_inference.h"
#include "macro/definitions/legacy_macro_script.h"
#include "support/temp_folder.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// Dereferences the parse result unchecked, so it is meant for literals known to be valid JSON.
nlohmann::json json(std::string_view text) { return *read_json(text, {}); }

// A failed conversion is recorded and yields a null value, so the calling test can go on to its
// other checks.
nlohmann::json converted(std::string_view legacy) {
  auto definition = convert_legacy_macro(json(legacy));
  EXPECT_TRUE(definition.has_value()) << legacy;
  return definition.value_or(nlohmann::json());
}

TEST(MigratedMacroDefinition, ReviewReasonsAndDefaults) {
  auto script_only = converted(R"({"Id":"m","Script":"return 1;"})");
  EXPECT_TRUE(write_json_compact(script_only).starts_with(
      R"({"createdAtUtc":null,"createdBy":"","description":"","executionSource":{"javascript":"return 1;","kind":"JavaScript"},"inputType":"Text","inputTypes":["Text"],"isEnabled":false,)"));
  EXPECT_EQ(script_only["legacyStepsRaw"], nlohmann::json::array());
  EXPECT_EQ(script_only["requiredCapabilities"], nlohmann::json::array());
  EXPECT_EQ(script_only["riskLevel"], "Low");
  // With no TrustLevel in the source the macro becomes "Reviewed", and legacyTrustRequiresReview
  // is set so that this default is not taken as given.
  EXPECT_EQ(script_only["trustLevel"], "Reviewed");
  EXPECT_EQ(script_only["migrationReviewReasons"],
            json(R"({"capabilityRequiresRecalculation":true,"formatUnsupported":false,"legacyTrustRequiresReview":true,"sourceMissing":false})"));

  struct Case {
    const char* legacy;
    const char* reason;
    bool expected;
  };
  // A script of blanks with no steps counts as no source at all. PrivilegedReviewed clears the
  // trust reason, while a TrustLevel of the wrong type sets it.
  const Case cases[] = {
      {R"({"Id":"m","Script":"  ","Steps":[]})", "sourceMissing", true},
      {R"({"Id":"m","TrustLevel":"PrivilegedReviewed"})", "legacyTrustRequiresReview", false},
      {R"({"Id":"m","TrustLevel":3})", "legacyTrustRequiresReview", true},
      {R"({"Id":"m","OutputType":"Image"})", "formatUnsupported", true},
      {R"({"Id":"m","InputType":"Html"})", "formatUnsupported", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(converted(c.legacy)["migrationReviewReasons"][c.reason], c.expected) << c.legacy;
  }
  // A blank script is not kept as JavaScript; the definition falls back to the step list, even an
  // empty one.
  EXPECT_EQ(converted(R"({"Id":"m","Script":" ","Steps":[]})")["executionSource"],
            json(R"({"kind":"LegacySteps","legacySteps":[]})"));
  EXPECT_EQ(converted(R"({"Id":"m","Version":3})")["macroSchemaVersion"], 3);
  // A negative number, a fraction or a string is replaced by version 1 rather than refused.
  for (const char* version : {"-1", "1.5", "\"3\""}) {
    EXPECT_EQ(converted(std::string(R"({"Id":"m","Version":)") + version + "}")["macroSchemaVersion"], 1) << version;
  }
  EXPECT_EQ(converted(R"({"Id":"m","IsEnabled":true})")["isEnabled"], false);

  // Steps may be missing, but if the key is present it must hold an array.
  EXPECT_EQ(convert_legacy_macro(json(R"({"Id":"m","Steps":null})")).error(), LegacyMacroError::StepsInvalid);
  EXPECT_EQ(convert_legacy_macro(json(R"({"Id":"m","Steps":{}})")).error(), LegacyMacroError::StepsInvalid);
  EXPECT_EQ(convert_legacy_macro(json(R"({"Name":"m"})")).error(), LegacyMacroError::IdMissing);
  EXPECT_EQ(convert_legacy_macro(json(R"({"Id":"a b"})")).error(), LegacyMacroError::IdInvalid);
}

TEST(MigratedMacroDefinition, SameContentGivesTheSameBytesAndName) {
  auto a = write_json_compact(converted(R"({"Id":"m","Name":"N","Steps":[{"Type":"RenderTemplate","Template":"x"}]})"));
  // The same macro with other spacing and key order. The bytes have to agree because the file name
  // is a hash of them.
  auto b = write_json_compact(
      converted("{ \"Steps\" : [ { \"Template\":\"x\", \"Type\":\"RenderTemplate\" } ],\n \"Name\":\"N\", \"Id\":\"m\" }"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(migrated_definition_file_name(a), migrated_definition_file_name(b));
  // 13 characters for "legacy-macro-", 32 hex digits and 5 for ".json".
  EXPECT_EQ(migrated_definition_file_name(a).size(), 50u);
}

TEST(MigratedMacroDefinition, ReadersCheckSchemaIdAndFile) {
  test::TempFolder temp{"migrated-definition"};
  std::string bytes = write_json_compact(converted(R"({"Id":"m","Name":"  Name  ","Description":" d "})"));
  fs::path path = temp.path() / migrated_definition_file_name(bytes);
  test::write_file(path, bytes);
  auto summary = read_migrated_macro_summary(path, "m");
  ASSERT_TRUE(summary.has_value());
  // The padding from the legacy name and description is trimmed by the reader.
  EXPECT_EQ(summary->name, "Name");
  EXPECT_EQ(summary->description, "d");
  EXPECT_FALSE(read_migrated_definition(path, "other").has_value());

  // Rewrites the file under its first name although the content changes. The case with 1,000
  // characters still passes, so this reader does not compare the name with the bytes.
  auto summary_of = [&](std::string_view legacy) {
    test::write_file(path, write_json_compact(converted(legacy)));
    return read_migrated_macro_summary(path, "m");
  };
  // Trimming leaves nothing of this name, and a name may not be empty.
  EXPECT_FALSE(summary_of(R"({"Id":"m","Name":"   "})").has_value());
  EXPECT_FALSE(summary_of(R"({"Id":"m","Name":")" + std::string(201, 'n') + "\"}").has_value());
  EXPECT_TRUE(summary_of(R"({"Id":"m","Name":"n","Description":")" + std::string(1000, 'd') + "\"}").has_value());
  EXPECT_FALSE(summary_of(R"({"Id":"m","Name":"n","Description":")" + std::string(1001, 'd') + "\"}").has_value());

  test::write_file(path, "");
  EXPECT_FALSE(read_migrated_definition(path, "m").has_value());
  test::write_file(temp.path() / "real.json", bytes);
  fs::remove(path);
  // The link target holds valid bytes for the right id, so the refusal is due to the link.
  fs::create_symlink(temp.path() / "real.json", path);
  EXPECT_FALSE(read_migrated_definition(path, "m").has_value());
}

TEST(LegacyMacroScript, GeneratesTheDocumentedLines) {
  // current carries the value from step to step, previous holds what it was before the running
  // step, and original keeps the clipboard text from the start.
  const std::string prologue = "let current = clip.readText();\nlet previous = current;\nconst original = current;\n";
  const std::string epilogue = "clip.writeText(current);\nreturn current;";
  EXPECT_EQ(prologue.size(), 81u);
  EXPECT_EQ(generate_legacy_macro_script(json(R"([{"Type":"RenderTemplate","Template":"{{input}}"}])")),
            prologue + "previous = current;\ncurrent = `${original}`;\n" + epilogue);

  struct Case {
    const char* step;
    const char* line;
  };
  // {0} stands for current and {{previous}} for previous, while {{input}} above became original.
  // Arguments that are not an array turn into an empty list. AdvancedOpen assigns nothing, so
  // current passes through that step unchanged.
  const Case cases[] = {
      {R"({"Type":"HttpRequest","Url":"https://example.test/a?b=\"c\""})",
       "current = net.fetch(\"https://example.test/a?b=\\\"c\\\"\");\n"},
      {R"({"Type":"ApplyCustomPrompt","PromptTemplate":"Fix {0} after {{previous}}"})",
       "current = ai.prompt(`Fix ${current} after ${previous}`);\n"},
      {R"({"Type":"ApplyBuiltInTransformation","TransformationId":"text.upper"})",
       "current = transform.run(\"text.upper\", current);\n"},
      {R"({"Type":"ExecuteProcess","Executable":"/bin/tr","Arguments":["a","b"]})",
       "current = process.run(\"/bin/tr\", [\"a\", \"b\"]);\n"},
      {R"({"Type":"ExecuteProcess","ProcessExecutionMode":"AdvancedRun","Executable":"x","Arguments":"a"})",
       "current = process.runAdvanced(\"x\", []);\n"},
      {R"({"Type":"ExecuteProcess","ProcessExecutionMode":"AdvancedOpen","Executable":"x"})",
       "process.openAdvanced(\"x\", []);\n"},
  };
  for (const auto& c : cases) {
    auto script = generate_legacy_macro_script(json(std::string("[") + c.step + "]"));
    ASSERT_TRUE(script.has_value()) << c.step;
    EXPECT_EQ(*script, prologue + "previous = current;\n" + c.line + epilogue) << c.step;
  }

  // No partial script is produced: an empty list, an entry that is not an object, an unknown or
  // missing type, an unknown mode, or one argument that is not a string fails the whole list.
  for (const char* refused : {"[]", R"(["x"])", R"([{"Type":"Unknown"}])", R"([{"Url":"x"}])",
                              R"([{"Type":"ExecuteProcess","ProcessExecutionMode":"Elevated"}])",
                              R"([{"Type":"ExecuteProcess","Arguments":["a",5]}])"}) {
    EXPECT_FALSE(generate_legacy_macro_script(json(refused)).has_value()) << refused;
  }
}

TEST(LegacyMacroScript, HttpRequestThatWasMoreThanAGetSaysSoForTheReviewer) {
  auto script = generate_legacy_macro_script(
      json(R"([{"Type":"HttpRequest","Method":"POST","Url":"u","Headers":{"A":"b"},"BodyTemplate":"{{input}}"}])"));
  ASSERT_TRUE(script.has_value());
  EXPECT_NE(script->find("// Review: this step was an HTTP request with a method other than GET, its headers and its "
                         "body; net.fetch sends a GET without them.\ncurrent = net.fetch(\"u\");\n"),
            std::string::npos);
  // A lower-case "get" with empty headers loses nothing by becoming net.fetch, so no note is
  // added.
  auto plain = generate_legacy_macro_script(json(R"([{"Type":"HttpRequest","Method":"get","Url":"u","Headers":{}}])"));
  EXPECT_EQ(plain->find("Review"), std::string::npos);
}

// Generated scripts run as the body of a function in the worker; parse them that way, and run them with
// stand-ins for the host objects to see the literal text survive.
class GeneratedScriptEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they need
    // static storage. Only one application object may exist in a process, hence the test for an
    // existing one.
    static int argc = 1;
    static char name[] = "macro_definitions_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
  }

  // The outer parentheses make this a function expression, so evaluating it returns the function
  // without running it. A syntax error gives an error value instead, which is not callable. The
  // newline before the closing brace keeps a comment on the last script line from swallowing it.
  QJSValue compile(const std::string& script) {
    return engine_.evaluate(QString::fromStdString("(function (clip, net, ai, transform, process) {\n" + script + "\n})"));
  }

  // Only clip and ai have substitutes here; net, transform and process are undefined, so a script
  // that uses them would end in an error. writeText keeps its text on the clip object, which lets
  // the written text be compared with the returned one.
  QString run(const std::string& script, const QString& clipboard) {
    QJSValue function = compile(script);
    EXPECT_TRUE(function.isCallable()) << function.toString().toStdString();
    QJSValue clip = engine_.evaluate(
        "(function (text) { return { readText: function () { return text; }, writeText: function (t) { this.written = t; } }; })")
                        .call({clipboard});
    QJSValue identity = engine_.evaluate("({ prompt: function (p) { return 'AI:' + p; } })");
    QJSValue result = function.call({clip, QJSValue(), identity, QJSValue(), QJSValue()});
    EXPECT_FALSE(result.isError()) << result.toString().toStdString();
    EXPECT_EQ(clip.property("written").toString(), result.toString());
    return result.toString();
  }

  static inline QCoreApplication* app_ = nullptr;
  QJSEngine engine_;
};

TEST_F(GeneratedScriptEngine, EveryGeneratedScriptParses) {
  const char* steps[] = {
      R"([{"Type":"RenderTemplate","Template":"a`b\\c${d}{{input}}\u2028"}])",
      R"j([{"Type":"HttpRequest","Url":"http://x/\u2029\"","Method":"PUT","Headers":{"a":"b"},"BodyTemplate":"*/ evil()"}])j",
      R"j([{"Type":"ApplyCustomPrompt","PromptTemplate":"{{result}}`"},{"Type":"ApplyBuiltInTransformation","TransformationId":"\"); x("}])j",
      R"([{"Type":"ExecuteProcess","Executable":"C:\\a\\b","Arguments":["\n","'"]},{"Type":"ExecuteProcess","ProcessExecutionMode":"AdvancedOpen"}])",
  };
  for (const char* list : steps) {
    auto script = generate_legacy_macro_script(json(list));
    ASSERT_TRUE(script.has_value()) << list;
    // Compiling is enough here, and since nothing is called, no host objects are needed.
    QJSValue compiled = compile(*script);
    EXPECT_TRUE(compiled.isCallable()) << list << "\n" << compiled.toString().toStdString();
    // The generated script also passes the host API scan that the store applies.
    EXPECT_TRUE(infer_script_capabilities(*script).has_value()) << list;
  }
}

TEST_F(GeneratedScriptEngine, TemplatesKeepBacktickBackslashAndDollarBraceAsText) {
  auto script = generate_legacy_macro_script(
      json(R"([{"Type":"RenderTemplate","Template":"<`\\${x}> {{input}} {0}"},{"Type":"ApplyCustomPrompt","PromptTemplate":"{{previous}}|{{original}}"}])"));
  ASSERT_TRUE(script.has_value());
  // The first step turns "in" into the literal text followed by "in in", from {{input}} and {0}.
  // In the second, {{previous}} is that whole result and {{original}} is still "in", which gives
  // the part after the bar.
  EXPECT_EQ(run(*script, "in"), "AI:<`\\${x}> in in|in");
}

}  // namespace
}  // namespace rararodar
