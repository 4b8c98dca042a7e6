#include "ui/command_palette_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/command_palette.h"

namespace rararodar {
namespace {

SnippetItem snippet(std::string id, std::string title, std::uint32_t kinds, std::string group = {}) {
  SnippetItem item;
  item.id = std::move(id);
  item.title = std::move(title);
  item.group = std::move(group);
  item.content.kinds = kinds;
  return item;
}

ClipboardData text_content(std::string text) {
  auto data = assemble_clipboard_data(std::move(text), std::nullopt, std::nullopt, {}, {});
  EXPECT_TRUE(data.has_value());
  return std::move(*data);
}

std::vector<std::string> ids_of(const std::vector<CommandPaletteEntryData>& entries) {
  std::vector<std::string> ids;
  for (const auto& entry : entries) ids.push_back(entry.command_id);
  return ids;
}

const CommandPaletteEntryData* entry_of(const std::vector<CommandPaletteEntryData>& entries, std::string_view id) {
  const auto found = std::ranges::find(entries, id, &CommandPaletteEntryData::command_id);
  return found == entries.end() ? nullptr : &*found;
}

size_t count_kind(const std::vector<CommandPaletteEntryData>& entries, std::string_view kind) {
  return static_cast<size_t>(std::ranges::count(entries, kind, &CommandPaletteEntryData::kind_label));
}

class CommandPaletteEntries : public testing::Test {
 protected:
  void SetUp() override {
    auto created = create_transformation_registry(0);
    ASSERT_TRUE(created.has_value());
    registry = std::move(*created);
    registry->set_custom_ai_definition_ids({"ai.b", "ai.a", "ai.review"});
    registry->set_custom_ai_formats({{"ai.b", "Text"}, {"ai.a", "Text"}, {"ai.review", "Text"}});
    registry->set_macro_formats({{"m1", {"Text"}}, {"m0", {"Text"}}, {"m2", {"Text"}}});
    registry->set_macros_enabled(true);
  }

  std::vector<CommandPaletteEntryData> build(std::string_view query, const ClipboardData* input = nullptr) {
    const TransformationListSources sources{*registry, custom_ai, macros, [](std::string_view id) {
                                              return id == "m1" ? std::optional<std::string>("Same") : std::nullopt;
                                            }};
    return build_command_palette_entries(sources, snippets, query, input);
  }

  std::unique_ptr<TransformationRegistry> registry;
  std::vector<CustomAiListEntry> custom_ai{
      {"ai.b", "Same", "", true, false}, {"ai.a", "Same", "", true, false}, {"ai.review", "Review", "", true, true}};
  std::vector<RuntimeMacroListEntry> macros{{"m1", "", true, false}, {"m0", "", true, false}, {"m2", "", false, false}};
  std::vector<SnippetItem> snippets{snippet("s2", "挨拶", 1, "仕事"), snippet("s1", "Address", 1),
                                    snippet("s3", "Only formats", 0)};
};

TEST_F(CommandPaletteEntries, EmptyQueryListsEverythingSortedByKindThenTitleBytes) {
  for (const std::string_view query : {"", "  \t "}) {
    const auto entries = build(query);
    const std::vector<std::string> ids = ids_of(entries);
    ASSERT_GE(ids.size(), 11u);
    const std::vector<std::string> head(ids.begin(), ids.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"navigation:home", "navigation:snippets", "navigation:history",
                                              "navigation:settings", "snippet:s1", "snippet:s3", "snippet:s2"}))
        << "query '" << query << "'";
    const std::vector<std::string> system(ids.begin() + 7, ids.begin() + 11);
    EXPECT_EQ(system, (std::vector<std::string>{"system:theme", "system:shortcut-help", "system:screen-capture-cancel",
                                                "system:screen-capture"}));
    EXPECT_EQ(count_kind(entries, "Transformation"), registry->search_transformations("").size() + 2 + 2);
    EXPECT_EQ(entries.size(), 11 + count_kind(entries, "Transformation"));
    EXPECT_TRUE(std::ranges::is_sorted(entries, [](const auto& a, const auto& b) {
      return a.kind_label != b.kind_label ? a.kind_label < b.kind_label : a.title < b.title;
    }));
  }
}

TEST_F(CommandPaletteEntries, EqualTitlesKeepRegistryCustomAiMacroOrder) {
  const auto entries = build("same");
  EXPECT_EQ(ids_of(entries), (std::vector<std::string>{"transformation:ai.a", "transformation:ai.b",
                                                       "transformation:Macro::m1"}));
  EXPECT_EQ(entry_of(entries, "transformation:Macro::m1")->title, "Same");
  const auto bare = build("macro: m0");
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].title, "Macro: m0");
  EXPECT_EQ(entry_of(build(""), "transformation:ai.review"), nullptr);
  EXPECT_EQ(entry_of(build(""), "transformation:Macro::m2"), nullptr);
}

TEST_F(CommandPaletteEntries, MatchesOnTitleOrKindLabelOnly) {
  struct Case {
    std::string_view query;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"JSON", {"transformation:text.json.format"}},
      {"  format json ", {"transformation:text.json.format"}},
      // Catalogue names are the titles: "整形" is in the HTML extraction's name, not in "Format JSON".
      {"整形", {"transformation:html.text.extract"}},
      // Part of an id only.
      {"base64.enc", {}},
      {"system", {"system:theme", "system:shortcut-help", "system:screen-capture-cancel", "system:screen-capture"}},
      {"SNIPPET", {"snippet:s1", "snippet:s3", "snippet:s2"}},
      // A snippet's group is not searched.
      {"仕事", {}},
      {"挨拶", {"snippet:s2"}},
      {"navigation:home", {}},
      {"変換とプレビュー", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids_of(build(c.query)), c.expected) << "query '" << c.query << "'";
}

TEST_F(CommandPaletteEntries, KindNameListsEveryTransformationBuiltInsIncluded) {
  const auto entries = build("Transformation");
  EXPECT_EQ(entries.size(), registry->search_transformations("").size() + 4);
  EXPECT_EQ(count_kind(entries, "Transformation"), entries.size());
  EXPECT_NE(entry_of(entries, "transformation:text.json.format"), nullptr);
  EXPECT_EQ(entries.size(), build("transf").size());
}

TEST_F(CommandPaletteEntries, UnrunnableEntriesAreDisabledNotHidden) {
  const ClipboardData text = text_content("plain words");
  const auto with_input = build("", &text);
  const auto without_input = build("");
  EXPECT_EQ(ids_of(with_input), ids_of(without_input));
  for (const auto& entry : without_input) EXPECT_EQ(entry.enabled, entry.command_id != "snippet:s3") << entry.command_id;
  EXPECT_FALSE(entry_of(with_input, "transformation:text.json.format")->enabled);
  EXPECT_TRUE(entry_of(with_input, "transformation:text.case.upper")->enabled);
  EXPECT_FALSE(entry_of(without_input, "snippet:s3")->enabled);
  EXPECT_TRUE(entry_of(with_input, "snippet:s1")->enabled);
}

TEST_F(CommandPaletteEntries, PaletteGetsHintEntriesAndSelection) {
  CommandPaletteProperties properties;
  CommandPalette palette(&properties);
  const TransformationListSources sources{*registry, custom_ai, macros, {}};
  build_command_palette(palette, sources, snippets, "zzz-nothing", nullptr);
  EXPECT_TRUE(palette.get_command_palette_entries().empty());
  EXPECT_EQ(palette.get_command_palette_status_text(), "No matching commands.");
  EXPECT_EQ(palette.get_command_palette_selected_index(), -1);
  build_command_palette(palette, sources, snippets, "snippet", nullptr);
  EXPECT_EQ(palette.get_command_palette_entries().size(), 3u);
  EXPECT_EQ(palette.get_command_palette_status_text(), "Use Up/Down, Home/End, Enter, or Escape.");
  EXPECT_EQ(palette.get_command_palette_selected_index(), 0);
}

}  // namespace
}  // namespace rararodar
