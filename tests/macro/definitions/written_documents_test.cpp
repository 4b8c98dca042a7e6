/*
 * Compares the output of three document writers with expected texts, byte by byte. Entries built
 * in memory go through the writers, and nothing is read from disk. The fixtures hold non-ASCII
 * text, quotes, backslashes, control characters and empty lists, so a change in escaping,
 * indentation, key order or the final newline fails a test.
 */
#include "macro/definitions/custom_ai_commands_document.h"
#include "macro/definitions/definition_v2.h"
#include "macro/definitions/native_macros_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rararodar {
namespace {

// The files below are the users' own: their bytes are pinned so that a change of writer shows in their diffs.

TEST(WrittenDocuments, NativeMacrosKeepTheirExactBytes) {
  const std::vector<NativeMacroEntry> entries = {
      {"m.1", "Caf\xC3\xA9 \xE2\x9C\x93", "", "let s = \"a\\b\";\n\treturn s;\x01", {"Html", "Text"}, "Text", true,
       {"ClipboardRead"}, "Low", "m.1.json"},
      {"m.2", "/", "d", "", {}, "Image", false, {}, "", ""},
  };
  EXPECT_EQ(write_native_macros_document(entries),
            "{\n"
            "  \"schema\": \"rararodar-native-macros-v1\",\n"
            "  \"macros\": [\n"
            "    {\n"
            "      \"id\": \"m.1\",\n"
            "      \"name\": \"Caf\xC3\xA9 \xE2\x9C\x93\",\n"
            "      \"description\": \"\",\n"
            "      \"script\": \"let s = \\\"a\\\\b\\\";\\n\\treturn s;\\u0001\",\n"
            "      \"inputTypes\": [\n"
            "        \"Html\",\n"
            "        \"Text\"\n"
            "      ],\n"
            "      \"outputType\": \"Text\",\n"
            "      \"enabled\": true,\n"
            "      \"capabilities\": [\n"
            "        \"ClipboardRead\"\n"
            "      ],\n"
            "      \"riskLevel\": \"Low\",\n"
            "      \"definitionFile\": \"m.1.json\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"m.2\",\n"
            "      \"name\": \"/\",\n"
            "      \"description\": \"d\",\n"
            "      \"script\": \"\",\n"
            "      \"inputTypes\": [],\n"
            "      \"outputType\": \"Image\",\n"
            "      \"enabled\": false,\n"
            "      \"capabilities\": [],\n"
            "      \"riskLevel\": \"\",\n"
            "      \"definitionFile\": \"\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
  // With no entries the schema line and an empty array are still written, the array on one line.
  EXPECT_EQ(write_native_macros_document({}), "{\n  \"schema\": \"rararodar-native-macros-v1\",\n  \"macros\": []\n}\n");
}

TEST(WrittenDocuments, CustomAiCommandsKeepTheirExactBytes) {
  StoredCustomAiCommands stored;
  // b goes in before a, yet a is written first: the output follows the ids and not the order of
  // insertion.
  stored.commands.emplace("b", CustomAiCommandEntry{"b", "\xE6\x97\xA5\xE6\x9C\xAC", "say \"hi\"", "Bot",
                                                    "{{input}}\r\n\\", "Text", "Markdown", true});
  stored.commands.emplace("a", CustomAiCommandEntry{"a", "A", "", "Edit", "p", "Text", "Text", false});
  // Given as z, c and written as c, z, so the same set gives the same bytes.
  stored.deleted_ids = {"z", "c"};
  EXPECT_EQ(write_custom_ai_commands_document(stored),
            "{\n"
            "  \"schema\": \"rararodar-native-custom-ai-v1\",\n"
            "  \"commands\": [\n"
            "    {\n"
            "      \"id\": \"a\",\n"
            "      \"name\": \"A\",\n"
            "      \"description\": \"\",\n"
            "      \"iconName\": \"Edit\",\n"
            "      \"promptTemplate\": \"p\",\n"
            "      \"inputFormat\": \"Text\",\n"
            "      \"outputFormat\": \"Text\",\n"
            "      \"enabled\": false\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"b\",\n"
            "      \"name\": \"\xE6\x97\xA5\xE6\x9C\xAC\",\n"
            "      \"description\": \"say \\\"hi\\\"\",\n"
            "      \"iconName\": \"Bot\",\n"
            "      \"promptTemplate\": \"{{input}}\\r\\n\\\\\",\n"
            "      \"inputFormat\": \"Text\",\n"
            "      \"outputFormat\": \"Markdown\",\n"
            "      \"enabled\": true\n"
            "    }\n"
            "  ],\n"
            "  \"deletedIds\": [\n"
            "    \"c\",\n"
            "    \"z\"\n"
            "  ]\n"
            "}\n");
  // deletedIds is written even when empty, so both lists are present in an empty document.
  EXPECT_EQ(write_custom_ai_commands_document({}),
            "{\n  \"schema\": \"rararodar-native-custom-ai-v1\",\n  \"commands\": [],\n  \"deletedIds\": []\n}\n");
}

TEST(WrittenDocuments, AuthoredDefinitionKeepsItsExactBytes) {
  // The type list is out of order here, and the risk level and capabilities are empty, so what the
  // definition shows for the latter two comes from the arguments of the call below.
  const NativeMacroEntry entry{"m.\xC3\xA9", "N", "", "return \"\xE2\x9C\x93\";\n", {"Text", "Html"}, "Text", false,
                               {}, "", ""};
  // Keys come out in alphabetical order and both lists are sorted: ProcessExecute, ClipboardRead
  // becomes ClipboardRead, ProcessExecute. inputType stays Text although Html leads the sorted
  // inputTypes. The entry's name and description do not appear.
  EXPECT_EQ(author_macro_definition(entry, "Medium", {"ProcessExecute", "ClipboardRead"}),
            "{\n"
            "  \"declaredCapabilities\": [\n"
            "    \"ClipboardRead\",\n"
            "    \"ProcessExecute\"\n"
            "  ],\n"
            "  \"inputType\": \"Text\",\n"
            "  \"inputTypes\": [\n"
            "    \"Html\",\n"
            "    \"Text\"\n"
            "  ],\n"
            "  \"isEnabled\": false,\n"
            "  \"launchKind\": \"SafePinned\",\n"
            "  \"macroId\": \"m.\xC3\xA9\",\n"
            "  \"macroSchemaVersion\": 1,\n"
            "  \"outputType\": \"Text\",\n"
            "  \"riskLevel\": \"Medium\",\n"
            "  \"runtimeCapability\": \"ProcessExecute\",\n"
            "  \"source\": {\n"
            "    \"javascript\": \"return \\\"\xE2\x9C\x93\\\";\\n\"\n"
            "  },\n"
            "  \"trust\": \"PrivilegedReviewed\"\n"
            "}\n");
  // 32 characters are the opening brace with its newline (2) and the declaredCapabilities line
  // with its newline (30), so just the empty list is compared here.
  EXPECT_EQ(author_macro_definition(entry, "Low", {})->substr(0, 32), "{\n  \"declaredCapabilities\": [],\n");
}

}  // namespace
}  // namespace rararodar
