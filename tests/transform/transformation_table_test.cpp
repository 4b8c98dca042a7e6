/*
 * Compares the built-in descriptors and their aliases with a tab-separated fixture that has one
 * row for each descriptor. Registration takes the local offset and returns both maps or an error.
 * Further tests cover the offset range, the refusal of duplicates and the replacement titles.
 */
#include "transform/transformation_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace rararodar {
namespace {

std::vector<std::vector<std::string>> read_table_fixture() {
  // RARARODAR_TEST_FIXTURES must be defined by the build as the fixture directory. If the file
  // cannot be opened, no rows are read and the row count assertion fails.
  std::ifstream in(std::string(RARARODAR_TEST_FIXTURES) + "/transform/registry/builtin_table.tsv");
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    // An empty field between tabs is kept, but one after a final tab is lost, so such a row would
    // fail the check for nine fields.
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// Each id is an alias of itself and has two legacy names, so 36 descriptors make 108 aliases. A
// change to the table needs the fixture and these counts changed with it.
TEST(TransformationTable, RegistersEveryDescriptorWithBothAliases) {
  const auto maps = register_builtin_transformations(32400);
  ASSERT_TRUE(maps.has_value());
  EXPECT_EQ(maps->descriptors.size(), 36u);
  EXPECT_EQ(maps->aliases.size(), 108u);
  const auto rows = read_table_fixture();
  ASSERT_EQ(rows.size(), 36u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 9u);
    const std::string& id = row[0];
    SCOPED_TRACE(id);
    const auto found = maps->descriptors.find(id);
    // Stops here when the id is missing, since the end iterator must not be dereferenced below.
    ASSERT_NE(found, maps->descriptors.end());
    const TransformationDescriptor& descriptor = found->second;
    EXPECT_EQ(descriptor.display_name, row[1]);
    EXPECT_EQ(static_cast<int>(descriptor.kind.tag), std::stoi(row[2]));
    EXPECT_EQ(descriptor.kind.prompt_selector, std::stoi(row[3]));
    // The function pointer is set exactly for text functions and null for other kinds.
    EXPECT_EQ(descriptor.kind.tag == TransformationKindTag::TextFunction, descriptor.kind.text_function != nullptr);
    EXPECT_EQ(descriptor.accepted_inputs, std::stoi(row[4]));
    EXPECT_EQ(static_cast<int>(descriptor.primary_input), std::stoi(row[5]));
    EXPECT_EQ(static_cast<int>(descriptor.output), std::stoi(row[6]));
    EXPECT_EQ(maps->aliases.at(id), id);
    EXPECT_EQ(maps->aliases.at(row[7]), id);
    EXPECT_EQ(maps->aliases.at(row[8]), id);
    EXPECT_EQ(legacy_aliases_for(id), std::pair(std::string_view(row[7]), std::string_view(row[8])));
  }
  // The offset given at registration is stored in the descriptor.
  EXPECT_EQ(maps->descriptors.at("text.unix.convert").kind.local_offset_seconds, 32400);
  EXPECT_FALSE(maps->aliases.contains("touppercasetransformation"));
  // Takes only an id; a legacy name gives nothing.
  EXPECT_EQ(legacy_aliases_for("ToUpperCaseTransformation"), std::nullopt);
}

// 86399 seconds is one second short of a day; a full day either way is refused.
TEST(TransformationTable, AcceptsOffsetsWithinADay) {
  EXPECT_TRUE(register_builtin_transformations(86399).has_value());
  EXPECT_TRUE(register_builtin_transformations(-86399).has_value());
  EXPECT_EQ(register_builtin_transformations(86400),
            std::unexpected(TransformationError::rejected("invalid_local_offset")));
  EXPECT_EQ(register_builtin_transformations(-86400),
            std::unexpected(TransformationError::rejected("invalid_local_offset")));
}

// First the id itself is taken, then a new id collides with an existing alias, and each has its
// own error kind. A refused insertion must leave no partial entry behind.
TEST(TransformationTable, RefusesDuplicatesWithoutChangingTheMaps) {
  auto maps = *register_builtin_transformations(0);
  const auto before = maps.aliases;
  TransformationDescriptor copy = maps.descriptors.at("text.case.upper");
  EXPECT_EQ(insert_transformation_descriptor(maps, copy),
            std::unexpected(TransformationError{TransformationErrorKind::DuplicateId, "text.case.upper"}));
  copy.id = "ToUpperCaseTransformation";
  EXPECT_EQ(insert_transformation_descriptor(maps, copy),
            std::unexpected(TransformationError{TransformationErrorKind::DuplicateAlias, "ToUpperCaseTransformation"}));
  EXPECT_EQ(maps.aliases, before);
  EXPECT_EQ(maps.descriptors.size(), 36u);
}

// A replacement title ignores the second argument, even an empty one. Other ids, and legacy names,
// get that argument back.
TEST(TransformationDisplayName, RetitlesNineIds) {
  EXPECT_EQ(transformation_display_name("text.case.upper", "UPPER_CASE"), "UPPER_CASE");
  EXPECT_EQ(transformation_display_name("text.json.format", "anything"), "JSON整形");
  EXPECT_EQ(transformation_display_name("text.color.convert", ""), "カラーコード変換");
  EXPECT_EQ(transformation_display_name("text.unix.convert", "Unix timestamp conversion"), "Unix timestamp conversion");
  EXPECT_EQ(transformation_display_name("JsonFormatTransformation", "fallback"), "fallback");
}

}  // namespace
}  // namespace rararodar
