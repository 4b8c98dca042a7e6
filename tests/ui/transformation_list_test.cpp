/*
 * Checks which transformations the page lists for a search, an input and a set of pins, in what
 * order and with which titles and hints. The fixture fills a registry and parallel lists of custom
 * AI and macro entries; build passes them to build_transformation_list and the tests inspect the
 * returned state. One test sends the same sources through refresh_transformation_list to see the
 * state written to a page. The remaining tests cover where the page's input is taken from and how
 * the pinned ids are toggled.
 */
#include "ui/transformation_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/cf_html.h"
#include "ui/home_page.h"

namespace rararodar {
namespace {

ClipboardData text_content(std::string text, bool html = false) {
  std::optional<CfHtml> cf_html;
  if (html) cf_html = *build_cf_html_document("<b>x</b>", 8388608);
  auto data = assemble_clipboard_data(std::move(text), std::move(cf_html), std::nullopt, {}, {});
  EXPECT_TRUE(data.has_value());
  return std::move(*data);
}

// Two rows of two 4-byte pixels: a stride of 8 and 16 bytes in total.
Bgra8Image small_image() {
  return *make_bgra8_image(std::vector<std::byte>(16, std::byte{0x80}), 2, 2, 8, std::string(BGRA8_IMAGE_FORMAT),
                           UINT64_MAX);
}

// Copies the ids, so it can be called directly on the temporary that build returns.
std::vector<std::string> ids_of(const TransformationListState& state) {
  std::vector<std::string> ids;
  for (const TransformationChoiceData& row : state.choices) ids.push_back(row.transformation_id);
  return ids;
}

// Returns a pointer into state.choices, or null when the id is not listed. The state must outlive
// the pointer, so callers keep it in a named variable instead of passing a temporary.
const TransformationChoiceData* row_of(const TransformationListState& state, std::string_view id) {
  const auto found = std::ranges::find(state.choices, id, &TransformationChoiceData::transformation_id);
  return found == state.choices.end() ? nullptr : &*found;
}

class TransformationList : public testing::Test {
 protected:
  void SetUp() override {
    auto created = create_transformation_registry(0);
    ASSERT_TRUE(created.has_value());
    registry = std::move(*created);
    // The disabled entry and the one awaiting review are registered as well, so their absence from
    // a list comes from the flags in custom_ai and not from an unknown id.
    registry->set_custom_ai_definition_ids({"ai.enabled", "ai.review", "ai.off", "ai.same"});
    registry->set_custom_ai_formats({{"ai.enabled", "Text"}, {"ai.review", "Text"}, {"ai.off", "Text"},
                                     {"ai.same", "Text"}});
    // Macros are registered under their bare ids; the "Macro::" prefix appears only on the ids of
    // listed rows and in pins.
    registry->set_macro_formats({{"m.named", {"Text"}}, {"m.file", {"Text"}}, {"m.bare", {"Text"}},
                                 {"m.review", {"Text"}}, {"m.same", {"Text"}}});
    registry->set_macros_enabled(true);
  }
  TransformationListState build(std::string_view search, const ClipboardData* input,
                                std::vector<std::string> pinned = {}, std::string_view selected = "text.case.upper") {
    // The lookup stands for macro definition files and knows a title for m.file only. m.bare
    // therefore has neither a recorded name nor a file title and shows the last fallback.
    const TransformationListSources sources{*registry, custom_ai, macros, [](std::string_view id) {
                                              return id == "m.file" ? std::optional<std::string>("From file")
                                                                    : std::nullopt;
                                            }};
    return build_transformation_list(sources, search, input, pinned, selected);
  }

  std::unique_ptr<TransformationRegistry> registry;
  // Deliberately out of id order.
  std::vector<CustomAiListEntry> custom_ai{
      {"ai.same", "Same", "", true, false},
      {"ai.enabled", "議事録まとめ", "Summarises", true, false},
      {"ai.review", "Review me", "", true, true},
      {"ai.off", "Off", "", false, false},
  };
  // Id, recorded name, then the enabled and needs-review flags, which also end each custom_ai
  // entry. An entry is listed only with true, false. Both lists have an entry titled "Same" to
  // test ties between them.
  std::vector<RuntimeMacroListEntry> macros{
      {"m.same", "Same", true, false}, {"m.named", "Named", true, false}, {"m.file", "", true, false},
      {"m.bare", "", true, false},     {"m.review", "R", true, true},
  };
};

TEST_F(TransformationList, WithoutInputEveryEnabledReviewedEntryIsListedAndAvailable) {
  const TransformationListState state = build("", nullptr, {"ai.review", "ai.off"});
  const size_t built_ins = registry->search_transformations("").size();
  // Two of the four custom AI entries (ai.same, ai.enabled) and four of the five macros (all but
  // m.review) pass the flags. The registry's own search must therefore not count them already.
  EXPECT_EQ(state.choices.size(), built_ins + 2 + 4);
  EXPECT_TRUE(std::ranges::all_of(state.choices, &TransformationChoiceData::available));
  EXPECT_TRUE(std::ranges::none_of(state.choices, &TransformationChoiceData::suggested));
  EXPECT_EQ(row_of(state, "ai.review"), nullptr);  // pinned, but it needs review
  EXPECT_EQ(row_of(state, "ai.off"), nullptr);
  EXPECT_EQ(row_of(state, "Macro::m.review"), nullptr);
  EXPECT_EQ(state.suggestion_text, "");
  // With no input to judge by, the shortcut flags are on, as is every row's available flag.
  EXPECT_TRUE(state.upper_case_available && state.camel_case_available && state.json_format_available &&
              state.base64_encode_available);
  EXPECT_FALSE(state.no_match);

  const TransformationChoiceData* json = row_of(state, "text.json.format");
  ASSERT_NE(json, nullptr);
  EXPECT_EQ(json->title, "JSON整形");
  EXPECT_EQ(json->category, "text");
  EXPECT_EQ(json->description, "JSONを読みやすくインデント整形します");
  const TransformationChoiceData* ai = row_of(state, "ai.enabled");
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->category, "ai");
  EXPECT_EQ(ai->description, "Summarises");
  // Macro titles: the recorded name, then the definition file's, then the id.
  EXPECT_EQ(row_of(state, "Macro::m.named")->title, "Named");
  EXPECT_EQ(row_of(state, "Macro::m.file")->title, "From file");
  EXPECT_EQ(row_of(state, "Macro::m.bare")->title, "Macro: m.bare");
  EXPECT_EQ(row_of(state, "Macro::m.bare")->category, "code");
}

TEST_F(TransformationList, PinnedThenSuggestedThenTitleBytesWithStableTies) {
  const ClipboardData json = text_content("{\"a\": 1}");
  // The pins are not in display order, and m.bare lacks its prefix, so neither the order of this
  // list nor a bare id may influence the result.
  const TransformationListState state = build("", &json, {"Macro::m.named", "m.bare", "text.case.upper"});
  const std::vector<std::string> ids = ids_of(state);
  ASSERT_GE(ids.size(), 4u);
  // Pinned rows by title bytes ("Named" < "大文字..." in UTF-8), then the suggested one.
  EXPECT_EQ(ids[0], "Macro::m.named");
  EXPECT_EQ(ids[1], "text.case.upper");
  EXPECT_EQ(ids[2], "text.json.format");
  EXPECT_TRUE(state.choices[2].suggested);
  EXPECT_EQ(state.choices[2].suggestion, "JSON形式を検出しました");
  EXPECT_FALSE(row_of(state, "Macro::m.bare")->pinned);  // a bare macro id pins nothing
  // Starts after the two pinned rows and the suggested one, since titles are in order only within
  // a group. Writing i + 1 < size avoids subtracting from an unsigned size.
  for (size_t i = 3; i + 1 < state.choices.size(); ++i) {
    EXPECT_LE(state.choices[i].title, state.choices[i + 1].title) << i;
  }
  // Equal titles keep custom AI before macros.
  const auto same_ai = std::ranges::find(ids, "ai.same");
  const auto same_macro = std::ranges::find(ids, "Macro::m.same");
  EXPECT_LT(same_ai, same_macro);
  EXPECT_EQ(state.suggestion_text, "JSON形式を検出しました \u2014 text.json.format");
  // build selects text.case.upper by default, which is among the pins above.
  EXPECT_TRUE(state.selected_pinned);
}

TEST_F(TransformationList, SearchTrimsFoldsCaseAndFindsTitles) {
  const std::vector<std::string> json_only{"text.json.format"};
  struct Case {
    const char* search;
    bool contains_json;
    bool no_match;
  };
  // The first two match the id after folding case and trimming, and 整形 matches the title. Blanks
  // alone trim to an empty search, which lists everything and so is not a failed match.
  const Case cases[] = {
      {"JSON.FORMAT", true, false}, {"  json.format  ", true, false}, {"整形", true, false},
      {"   ", true, false},         {"no such thing", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    const TransformationListState state = build(c.search, nullptr);
    EXPECT_EQ(row_of(state, "text.json.format") != nullptr, c.contains_json);
    EXPECT_EQ(state.no_match, c.no_match);
  }
  // These three match a title, a description in another case, and a title that comes only from the
  // definition file lookup, so a search must use the resolved title and not the recorded name.
  EXPECT_EQ(ids_of(build("議事録", nullptr)), std::vector<std::string>{"ai.enabled"});
  EXPECT_EQ(ids_of(build("summarises", nullptr)), std::vector<std::string>{"ai.enabled"});
  EXPECT_EQ(ids_of(build("from file", nullptr)), std::vector<std::string>{"Macro::m.file"});
}

TEST_F(TransformationList, InputDecidesWhatIsListedAndAvailable) {
  const ClipboardData html = text_content("x", true);
  const TransformationListState state = build("", &html);
  // Being listed and being available are separate: a row must accept this kind of input to appear,
  // but it may appear while unavailable, as the registry decides.
  for (const TransformationChoiceData& row : state.choices) {
    EXPECT_TRUE(registry->transformation_accepts_input(row.transformation_id, html)) << row.transformation_id;
    EXPECT_EQ(row.available, registry->is_transformation_available(row.transformation_id, html))
        << row.transformation_id;
  }
  EXPECT_EQ(row_of(state, "image.save"), nullptr);
  // The first row and the id in the suggestion line differ for HTML: rows are ordered by title
  // within their group, while the line names html.text.extract.
  EXPECT_EQ(state.choices.front().transformation_id, "html.browser.preview");  // suggested rows lead
  EXPECT_EQ(state.upper_case_available, registry->is_transformation_available("text.case.upper", html));
  EXPECT_EQ(state.suggestion_text, "HTMLを検出しました。表示テキストを抽出できます \u2014 html.text.extract");
}

// Each kind of content the suggestion knows leads the list with a registry transformation that shows its
// hint, and the suggestion line names that same id.
TEST_F(TransformationList, SuggestedIdsAreRowsOfTheRegistry) {
  struct Case {
    ClipboardData content;
    std::string id, hint;
  };
  // The contents are a URL as text, a single file path and a bare image. For the last two the text
  // is absent, so the hint has to come from the kind of content.
  const Case cases[] = {
      {text_content("https://example.com/x"), "text.url.open", "HTTP(S) URLを検出しました"},
      {*assemble_clipboard_data(std::nullopt, std::nullopt, std::nullopt, {"/home/u/report.txt"}, {}),
       "path.name.extract", "file pathを検出しました"},
      {*assemble_clipboard_data(std::nullopt, std::nullopt, small_image(), {}, {}),
       "image.text.ai", "画像を検出しました。文字認識できます"},
  };
  for (const Case& c : cases) {
    const TransformationListState state = build("", &c.content);
    const TransformationChoiceData* row = row_of(state, c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_TRUE(row->suggested) << c.id;
    EXPECT_EQ(row->suggestion, c.hint);
    EXPECT_FALSE(row->description.empty()) << c.id;
    // The line is the hint, a dash between spaces, then the id, so a renamed id breaks this test
    // as well as the lookup above.
    EXPECT_EQ(state.suggestion_text, c.hint + " \u2014 " + c.id);
  }
}

TEST(TransformPageInput, LoadedContentOrPageText) {
  HomePageProperties properties;
  HomePage page(&properties);
  NamedMutex<std::optional<ClipboardData>> snapshot("clipboard snapshot");

  // Empty page text counts as no input, not as an input with empty text.
  page.set_transform_input_text("");
  EXPECT_FALSE(current_transform_page_input(page, snapshot).has_value());
  page.set_transform_input_text("page text");
  EXPECT_EQ(current_transform_page_input(page, snapshot)->text(), std::optional<std::string>("page text"));
  // The length is 4 * 1024 * 1024 + 1, one byte past 4 MiB. Text that is too long gives no input;
  // it is not cut short.
  page.set_transform_input_text(std::string(4194305, 'x'));  // over the text limit
  EXPECT_FALSE(current_transform_page_input(page, snapshot).has_value());

  // Loaded content comes from the snapshot only, whatever the page text.
  page.set_transform_input_text("page text");
  // From here the flag makes the snapshot the source. It is still empty, so there is no input even
  // though the page has text.
  page.set_transform_input_from_clipboard(true);
  EXPECT_FALSE(current_transform_page_input(page, snapshot).has_value());
  *snapshot.lock() = text_content("held", true);
  // The lock in the assignment above is a temporary that ends with its statement, so the mutex is
  // free again when this call needs it.
  const auto held = current_transform_page_input(page, snapshot);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->text(), std::optional<std::string>("held"));
  EXPECT_TRUE(held->html().has_value());
  // The content is still in the snapshot, but a poisoned mutex makes it count as absent, and the
  // page text is not used in its place.
  snapshot.mark_poisoned();
  EXPECT_FALSE(current_transform_page_input(page, snapshot).has_value());
}

TEST_F(TransformationList, RefreshWritesTheRowsAndCompanionProperties) {
  HomePageProperties properties;
  HomePage page(&properties);
  // refresh_transformation_list takes no selected id as an argument; it reads this one from the
  // page, so it must be set before the call.
  page.set_selected_transformation_id("text.json.format");
  const ClipboardData json = text_content("[1]");
  const std::vector<std::string> pinned{"text.json.format"};
  // The title lookup is left empty, although two of the macros have no recorded name.
  const TransformationListSources sources{*registry, custom_ai, macros, {}};
  refresh_transformation_list(page, sources, "", &json, pinned);
  const std::vector<TransformationChoiceData> rows = page.get_transformation_choices();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().transformation_id, "text.json.format");
  EXPECT_TRUE(rows.front().pinned && rows.front().suggested);
  EXPECT_TRUE(page.get_selected_transformation_pinned());
  EXPECT_EQ(page.get_transformation_suggestion_text(), "JSON形式を検出しました \u2014 text.json.format");
  // The second refresh on the same page must replace the earlier rows: a search without a match
  // leaves none and raises the filter flag.
  refresh_transformation_list(page, sources, "nothing like it", &json, pinned);
  EXPECT_TRUE(page.get_transformation_choices().empty());
  EXPECT_TRUE(page.get_transformation_filter_empty());
}

// Toggling removes an id that is present and inserts one that is absent. The result is sorted even
// when the input was not: {"z", "a"} with "m" gives {"a", "m", "z"}.
TEST(PinnedIds, ToggleKeepsTheSetInByteOrder) {
  const std::vector<std::string> pinned{"b", "d"};
  EXPECT_EQ(toggled_pinned_ids(pinned, "c"), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(toggled_pinned_ids(pinned, "b"), (std::vector<std::string>{"d"}));
  EXPECT_EQ(toggled_pinned_ids({}, "Macro::x"), (std::vector<std::string>{"Macro::x"}));
  EXPECT_EQ(toggled_pinned_ids(std::vector<std::string>{"z", "a"}, "m"), (std::vector<std::string>{"a", "m", "z"}));
}

}  // namespace
}  // namespace rararodar
