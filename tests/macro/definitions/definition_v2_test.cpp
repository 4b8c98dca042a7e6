/*
 * Pins down how a macro definition is read, checked and hashed. The text passes through
 * read_definition_wire, which applies the strict JSON rules, then parse_definition_v2, which
 * checks the values and how they fit together, and last compute_definition_hash, which digests a
 * canonical text. The refusal cases are small edits of one valid reference definition, so a case
 * fails for the reason it names. The authoring test closes the circle by sending newly written
 * text back along the same path.
 */
#include "macro/definitions/definition_v2.h"

#include "common/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace rararodar {
namespace {

// Both lists stand out of sorted order here, while the canonical text sorts them. That text also
// calls the trust key "trustLevel" and adds version numbers and an execution contract that the
// definition does not contain, so changing one of those constants changes the hash of every
// definition.
constexpr const char* reference_definition = R"({
  "macroId": "m.1",
  "macroSchemaVersion": 1,
  "isEnabled": true,
  "inputTypes": ["Text", "Html"],
  "inputType": "Text",
  "outputType": "Text",
  "trust": "PrivilegedReviewed",
  "riskLevel": "Medium",
  "declaredCapabilities": ["ProcessExecute", "ClipboardRead"],
  "runtimeCapability": "ProcessExecute",
  "launchKind": "SafePinned",
  "source": {"javascript": "return clip.readText();"}
})";

// The canonical text of the reference definition up to its source.
const std::string canonical_head =
      R"({"canonicalizationVersion":1,"approvalContractVersion":1,"apiContractVersion":1,"brokerProtocolVersion":1,)"
      R"("macroId":"m.1","macroSchemaVersion":1,"isEnabled":true,"inputTypes":["Html","Text"],"inputType":"Text",)"
      R"("outputType":"Text","trustLevel":"PrivilegedReviewed","riskLevel":"Medium",)"
      R"("declaredCapabilities":["ClipboardRead","ProcessExecute"],"runtimeCapability":"ProcessExecute",)"
      R"("launchKind":"SafePinned","executionContract":{"environmentPolicy":"Minimal","stdinPolicy":"Closed",)"
      R"("defaultTimeoutMs":10000,"minimumTimeoutMs":1000,"maximumTimeoutMs":30000,"stdoutLimitBytes":262144,)"
      R"("stderrLimitBytes":262144,"maximumArgumentCount":64,"maximumArgumentElementBytes":32768,)"
      R"("maximumArgumentTotalBytes":262144,"placeholderRulesVersion":1},)";

// A reader failure is turned into the parser's error type, so callers see one kind of refusal and
// cannot tell which of the two stages it came from.
std::expected<std::string, MacroDefinitionInvalid> hash_of(std::string_view text) {
  auto wire = read_definition_wire(text);
  if (!wire) return std::unexpected(MacroDefinitionInvalid{});
  auto definition = parse_definition_v2(*wire);
  if (!definition) return std::unexpected(definition.error());
  return compute_definition_hash(*definition);
}

// Changes only the first match. If the text is not found, the expectation reports it and
// string::replace then throws, so a case can never run on an unedited definition by mistake.
std::string replaced(std::string text, std::string_view find, std::string_view with) {
  auto at = text.find(find);
  EXPECT_NE(at, std::string::npos) << find;
  return text.replace(at, find.size(), with);
}

TEST(DefinitionHash, IgnoresKeyOrderWhiteSpaceAndSetOrderButNotOneScriptCharacter) {
  auto reference = hash_of(reference_definition);
  ASSERT_TRUE(reference.has_value());
  // The prefix "sha256:" has 7 characters and the hex digest 64, which makes 71.
  EXPECT_EQ(reference->size(), 71u);
  EXPECT_TRUE(reference->starts_with("sha256:"));

  // "ClipboardRead" appears twice here, so an equal hash also shows that repeats in the list
  // collapse.
  const std::string reordered = R"({"source":{"javascript":"return clip.readText();"},"launchKind":"SafePinned",
    "runtimeCapability":"ProcessExecute","declaredCapabilities":["ClipboardRead","ProcessExecute","ClipboardRead"],
    "riskLevel":"Medium","trust":"PrivilegedReviewed","outputType":"Text","inputType":"Text",
    "inputTypes":["Html","Text"],"isEnabled":true,"macroSchemaVersion":1,"macroId":"m.1"})";
  EXPECT_EQ(hash_of(reordered), reference);

  // White space between JSON tokens does not count, but this space is inside the script string and
  // must change the hash.
  auto changed = hash_of(replaced(reference_definition, "readText()", "readText( )"));
  ASSERT_TRUE(changed.has_value());
  EXPECT_NE(*changed, *reference);
  // The enabled flag is part of the canonical text, so a macro switched off has a different hash
  // from the same macro switched on.
  auto disabled = hash_of(replaced(reference_definition, "\"isEnabled\": true", "\"isEnabled\": false"));
  ASSERT_TRUE(disabled.has_value());
  EXPECT_NE(*disabled, *reference);
}

TEST(DefinitionHash, CanonicalDocumentIsTheDocumentedCompactText) {
  // The expected digest is computed over the canonical text written out by hand, so a change of key
  // order, escaping or contract values in the writer shows here.
  const std::string canonical =
      canonical_head + R"("sourceKind":"JavaScript",)"
      R"("script":"return clip.readText();"})";
  // Comparing with a digest of handwritten text, and not with a second call of the writer, is what
  // catches a change that would affect both calls alike.
  EXPECT_EQ(hash_of(reference_definition), "sha256:" + sha256_hex(canonical));
}

TEST(DefinitionHash, LegacyStepsHashWithAllSeventeenKeysOfEachStep) {
  // Stored definitions are approved by this hash, so the canonical text is spelled out byte by byte.
  std::string steps = replaced(
      reference_definition, R"({"javascript": "return clip.readText();"})",
      R"({"legacySteps": [{"type": "RunProcess", "executable": "/bin/\u00e9cho", "arguments": ["a b", "\"q\"\\"],)"
      R"( "timeoutMs": 1500, "captureStdout": true, "allowedExitCodes": [3, -1, 0], "url": "http://x/)" "\xC3\xBC" R"(",)"
      R"( "headers": {"X-b": "2", "A": "1\t"}}, {"type": "RenderTemplate", "template": "{{input}}"}]})");
  // Exit codes 3, -1, 0 come out as -1, 0, 3, and header A moves ahead of X-b, but arguments and
  // steps keep their order because it has meaning. Keys a step leaves out are still written: null
  // for single values, false for the capture flags, and an empty list or object for the rest. The
  // second step, which sets only its type and template, shows them all.
  const std::string canonical =
      canonical_head + R"("sourceKind":"LegacySteps","steps":[)"
      R"({"type":"RunProcess","transformationId":null,"promptTemplate":null,"template":null,)"
      R"("executable":"/bin/)" "\xC3\xA9" R"(cho","processExecutionMode":null,"arguments":["a b","\"q\"\\"],)"
      R"("workingDirectory":null,"timeoutMs":1500,"captureStdout":true,"captureStderr":false,)"
      R"("allowedExitCodes":[-1,0,3],"method":null,"url":"http://x/)" "\xC3\xBC" R"(","headers":{"A":"1\t","X-b":"2"},)"
      R"("bodyTemplate":null,"responseMode":null},)"
      R"({"type":"RenderTemplate","transformationId":null,"promptTemplate":null,"template":"{{input}}",)"
      R"("executable":null,"processExecutionMode":null,"arguments":[],"workingDirectory":null,"timeoutMs":null,)"
      R"("captureStdout":false,"captureStderr":false,"allowedExitCodes":[],"method":null,"url":null,)"
      R"("headers":{},"bodyTemplate":null,"responseMode":null}]})";
  EXPECT_EQ(hash_of(steps), "sha256:" + sha256_hex(canonical));
}

TEST(DefinitionHash, RefusesEachInvalidDefinition) {
  std::string steps_4097 = "[";
  for (int i = 0; i < 4097; ++i) steps_4097 += i ? ",{}" : "{}";
  steps_4097 += "]";
  const std::string js = R"({"javascript": "return clip.readText();"})";
  struct Case {
    const char* what;
    std::string text;
  };
  // The case of the undeclared capability changes the launch kind and the runtime capability
  // together. Changing the launch kind alone would only repeat the case above it, a mismatch
  // between the two, and never reach the check against the declared list.
  const Case cases[] = {
      {"both sources", replaced(reference_definition, js, R"({"javascript":"x","legacySteps":[{}]})")},
      {"no source", replaced(reference_definition, js, "{}")},
      {"other trust", replaced(reference_definition, "\"PrivilegedReviewed\"", "\"Reviewed\"")},
      {"unknown capability", replaced(reference_definition, "\"ClipboardRead\"]", "\"ClipboardRead\",\"Clip\"]")},
      {"extra top-level key", replaced(reference_definition, "\"macroId\"", "\"schema\": \"x\", \"macroId\"")},
      {"advanced launch under the safe capability", replaced(reference_definition, "\"SafePinned\"", "\"AdvancedRun\"")},
      {"runtime capability not declared",
       replaced(replaced(reference_definition, "\"SafePinned\"", "\"AdvancedRun\""), "\"runtimeCapability\": \"ProcessExecute\"",
                "\"runtimeCapability\": \"ProcessExecuteAdvanced\"")},
      {"unknown launch kind", replaced(reference_definition, "\"SafePinned\"", "\"Safe\"")},
      {"4097 steps", replaced(reference_definition, js, "{\"legacySteps\": " + steps_4097 + "}")},
      {"no steps", replaced(reference_definition, js, R"({"legacySteps": []})")},
      {"257-byte id", replaced(reference_definition, "\"m.1\"", "\"" + std::string(257, 'a') + "\"")},
      {"schema version 0", replaced(reference_definition, "\"macroSchemaVersion\": 1", "\"macroSchemaVersion\": 0")},
      {"empty risk", replaced(reference_definition, "\"Medium\"", "\"\"")},
      {"empty script", replaced(reference_definition, "return clip.readText();", "")},
      {"NUL in script", replaced(reference_definition, "return clip", "return\\u0000clip")},
  };
  for (const auto& c : cases) EXPECT_FALSE(hash_of(c.text).has_value()) << c.what;
  // The counterpart of the 257-byte case: 256 bytes are accepted, which places the limit exactly
  // there.
  EXPECT_TRUE(hash_of(replaced(reference_definition, "\"m.1\"", "\"" + std::string(256, 'a') + "\"")).has_value());
}

TEST(DefinitionWireReader, AppliesTheStrictRecordRules) {
  const std::string js = R"({"javascript": "return clip.readText();"})";
  // Swaps only the source object, so the top-level keys stay valid in the cases about steps.
  auto with_source = [&](std::string source) { return replaced(reference_definition, js, source); };
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
  };
  // Only the reader runs here, so an accepted text is well formed but not necessarily a valid
  // definition. A repeated key is refused even when its first value is null, except for header
  // names, which are data and not declared keys. 2147483648 is one above the largest signed 32-bit
  // value, and 4294967296 one above the largest unsigned one. Integers must also be written
  // plainly, so 1.0 and -0 are refused.
  const Case cases[] = {
      {"javascript null reads as absent beside steps", with_source(R"({"javascript":null,"legacySteps":[{}]})"), true},
      {"javascript twice, first null", with_source(R"({"javascript":null,"javascript":"x"})"), false},
      {"step with arguments null", with_source(R"({"legacySteps":[{"arguments":null}]})"), false},
      {"step with timeout -1", with_source(R"({"legacySteps":[{"timeoutMs":-1}]})"), false},
      {"exit code out of range", with_source(R"({"legacySteps":[{"allowedExitCodes":[2147483648]}]})"), false},
      {"header value null", with_source(R"({"legacySteps":[{"headers":{"a":null}}]})"), false},
      {"header named twice", with_source(R"({"legacySteps":[{"headers":{"a":"1","a":"2"}}]})"), true},
      {"other key named twice in a step", with_source(R"({"legacySteps":[{"url":"a","url":"b"}]})"), false},
      {"undeclared key in a step", with_source(R"({"legacySteps":[{"Url":"a"}]})"), false},
      {"version 1.0", replaced(reference_definition, "\"macroSchemaVersion\": 1", "\"macroSchemaVersion\": 1.0"), false},
      {"version -0", replaced(reference_definition, "\"macroSchemaVersion\": 1", "\"macroSchemaVersion\": -0"), false},
      {"version 2^32", replaced(reference_definition, "\"macroSchemaVersion\": 1", "\"macroSchemaVersion\": 4294967296"), false},
      {"missing key", replaced(reference_definition, "\"isEnabled\": true,", ""), false},
      {"second value after the object", std::string(reference_definition) + " {}", false},
      {"white space after the object", std::string(reference_definition) + " \n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(read_definition_wire(c.text).has_value(), c.accepted) << c.what;

  auto step = read_definition_wire(with_source(
      R"({"legacySteps":[{"timeoutMs":0,"allowedExitCodes":[3,-1,3],"headers":{"b":"1","a":"2","b":"3"}}]})"));
  ASSERT_TRUE(step.has_value());
  const auto& read = step->source.legacy_steps->at(0);
  // A timeout of 0 passes the reader and stays 0; it is not treated as absent.
  EXPECT_EQ(read.timeout_ms, 0u);
  // Exit codes are read into a set, so the second 3 disappears and the order in the file is lost.
  EXPECT_EQ(read.allowed_exit_codes, (std::set<int32_t>{-1, 3}));
  // For a repeated header the last value wins: "b" is first "1" and ends as "3".
  EXPECT_EQ(read.headers, (std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}));
}

TEST(DefinitionAuthoring, WritesSortedKeysAndPrefersTextAsInputType) {
  // This entry does not accept Text, so the single input type has to fall back to one it does
  // accept, Html.
  NativeMacroEntry entry{"m.1", "Name", "", "return clip.readText();", {"Html", "Image"}, "Text", true, {}, "", ""};
  auto text = author_macro_definition(entry, "Medium", {"ClipboardRead", "ProcessExecute"});
  ASSERT_TRUE(text.has_value());
  // Keys are written in alphabetical order, so "declaredCapabilities" opens the object and "trust"
  // closes it, with a newline after the brace.
  EXPECT_TRUE(text->starts_with("{\n  \"declaredCapabilities\": [\n    \"ClipboardRead\",\n    \"ProcessExecute\"\n  ],"));
  EXPECT_TRUE(text->ends_with("  \"trust\": \"PrivilegedReviewed\"\n}\n"));
  EXPECT_NE(text->find("\"inputType\": \"Html\""), std::string::npos);
  EXPECT_NE(text->find("\"macroSchemaVersion\": 1,"), std::string::npos);
  EXPECT_NE(text->find("\"launchKind\": \"SafePinned\""), std::string::npos);

  // What authoring writes reads back and hashes.
  EXPECT_TRUE(hash_of(*text).has_value());

  // Text is chosen although it is listed second, so the preference does not depend on position.
  entry.input_types = {"Html", "Text"};
  EXPECT_NE(author_macro_definition(entry, "Medium", {"ProcessExecute"})->find("\"inputType\": \"Text\""),
            std::string::npos);
  // With no input types there is nothing to choose a single one from, so the entry is refused as
  // invalid fields.
  entry.input_types.clear();
  EXPECT_EQ(author_macro_definition(entry, "Low", {"ProcessExecute"}).error(), MacroStoreError::InvalidFields);
  entry.input_types = {"Text"};
  // The script alone is as long as the largest allowed file, so the keys around it push the text
  // over the limit. That gives a different error from a bad field.
  entry.script = std::string(max_definition_file_bytes, 'x');
  EXPECT_EQ(author_macro_definition(entry, "Low", {"ProcessExecute"}).error(), MacroStoreError::Invalid);
}

TEST(DefinitionHelpers, CapabilityNames) {
  // The launch kind determines the capability a macro runs under.
  EXPECT_EQ(runtime_capability_of(LaunchKind::AdvancedOpen), Capability::ProcessOpenAdvanced);
  EXPECT_EQ(parse_capability_name("NetworkLoopback"), Capability::NetworkLoopback);
  // Capability names are matched by exact case.
  EXPECT_FALSE(parse_capability_name("networkloopback").has_value());
}

}  // namespace
}  // namespace rararodar
