#include "settings/pinned_transformations.h"
#include "settings/policy_fields.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using test::document_of;

std::vector<std::string> distinct_ids(size_t count) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < count; ++i) ids.push_back("id." + std::to_string(i));
  return ids;
}

TEST(PinnedTransformationIds, ReadAndSetApplyTheSameLimits) {
  EXPECT_TRUE(read_pinned_transformation_ids(document_of("{}")).value().empty());
  EXPECT_TRUE(read_pinned_transformation_ids(document_of(R"({"PinnedTransformationIds": []})")).value().empty());
  auto ids = read_pinned_transformation_ids(document_of(R"({"PinnedTransformationIds": [" b", "a", "A"]})"));
  EXPECT_EQ(ids.value(), (std::vector<std::string>{" b", "a", "A"}));

  const std::vector<std::vector<std::string>> refused = {
      distinct_ids(257),
      {std::string(257, 'x')},
      {"   "},
      {""},
      {"same", "same"},
  };
  for (const auto& list : refused) {
    nlohmann::json root = {{"PinnedTransformationIds", list}};
    SettingsDocument document = document_of(root.dump());
    EXPECT_EQ(read_pinned_transformation_ids(document).error(), SettingsError::invalid_value("PinnedTransformationIds"));
    EXPECT_EQ(set_pinned_transformation_ids(document_of("{}"), list).error(),
              SettingsError::invalid_value("PinnedTransformationIds"));
  }
  for (const char* stored : {R"({"PinnedTransformationIds": ["a", 1]})", R"({"PinnedTransformationIds": "a"})"}) {
    EXPECT_EQ(read_pinned_transformation_ids(document_of(stored)).error(),
              SettingsError::invalid_value("PinnedTransformationIds"));
  }

  auto set = set_pinned_transformation_ids(document_of(R"({"Other": 1, "PinnedTransformationIds": ["old"]})"),
                                           distinct_ids(256));
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(read_pinned_transformation_ids(*set).value(), distinct_ids(256));
  EXPECT_EQ(set->root["Other"], 1);
  std::vector<std::string> longest{std::string(256, 'y')};
  EXPECT_TRUE(set_pinned_transformation_ids(document_of("{}"), longest).has_value());
}

TEST(PinnedTransformationIds, SaveWritesTheFileAndRefusesAHandEdit) {
  test::TempFolder folder;
  auto path = folder.path() / "settings.json";
  test::write_file(path, "{}");
  auto store = open_settings_store(path).value();
  std::vector<std::string> ids{"text.upper", "Macro::tidy"};
  ASSERT_TRUE(save_pinned_transformations(store, ids).has_value());
  EXPECT_EQ(read_pinned_transformation_ids(open_settings_store(path).value().document).value(), ids);

  test::write_file(path, "{\"PinnedTransformationIds\": []}");
  EXPECT_EQ(save_pinned_transformations(store, {}).error().kind, SettingsErrorKind::ExternalChange);
  EXPECT_EQ(test::read_file(path), "{\"PinnedTransformationIds\": []}");
}

TEST(PolicyFields, CommandElements) {
  EXPECT_EQ(command_policy_fields(nlohmann::json::parse(R"({"Name": "Build", "Executable": 3})")),
            (CommandPolicyFields{"", "Build", false}));
  EXPECT_EQ(command_policy_fields(nlohmann::json::parse(R"({"Executable": "/bin/ls", "SkipConfirmation": true})")),
            (CommandPolicyFields{"/bin/ls", "", true}));
  EXPECT_EQ(command_policy_fields(nlohmann::json::parse(R"({"SkipConfirmation": "yes"})")),
            (CommandPolicyFields{"", "", false}));
  EXPECT_EQ(command_policy_fields("text"), std::nullopt);
  EXPECT_EQ(command_policy_fields(nlohmann::json::array()), std::nullopt);
}

TEST(PolicyFields, NetworkElements) {
  struct Case {
    const char* element;
    NetworkPolicyFields row;
  };
  const Case cases[] = {
      {R"({"HostPattern": "*.example"})", {"GET", "", "*.example", false}},
      {R"({"UrlPattern": "  ", "HostPattern": "h"})", {"GET", "", "h", false}},
      {R"({"UrlPattern": "  "})", {"GET", "", "", false}},
      {R"({"UrlPattern": 5, "HostPattern": 6})", {"GET", "", "", false}},
      {R"({"UrlPattern": "https://a/*", "HostPattern": "h"})", {"GET", "", "https://a/*", false}},
      {R"({"AllowedMethods": ["GET", "POST", 1]})", {"GET, POST", "", "", false}},
      {R"({"AllowedMethods": []})", {"", "", "", false}},
      {R"({"AllowedMethods": "POST"})", {"GET", "", "", false}},
      {R"({"Name": "API", "SkipConfirmation": true})", {"GET", "API", "", true}},
      {R"({"Name": "API", "SkipConfirmation": "yes"})", {"GET", "API", "", false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(network_policy_fields(nlohmann::json::parse(c.element)), c.row) << c.element;
  }
  EXPECT_EQ(network_policy_fields("https://a"), std::nullopt);
}

}  // namespace
}  // namespace rararodar
