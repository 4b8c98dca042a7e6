/*
 * Checks the prompts and purposes that build_ai_prompt gives for a numeric selector. One prompt is
 * compared in full; the five known selectors are then measured by how many bytes stand before and
 * after the input, so a changed wording shows up as a shifted length.
 */
#include "transform/ai_prompt_templates.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(BuildAiPrompt, SummarizeSurroundsTheInputExactly) {
  const AiPromptRequest request = build_ai_prompt(2, "abc");
  EXPECT_EQ(request.prompt,
            "Please summarize the following text into about 3 bullet points in the same language as the text:\n\n"
            "<text>\nabc\n</text>");
  EXPECT_EQ(request.purpose, "transformation-summarize");
}

TEST(BuildAiPrompt, EachSelectorHasItsTextLengthsAndPurpose) {
  struct Row {
    uint8_t selector;
    size_t before;
    size_t after;
    const char* purpose;
  };
  const Row rows[] = {{0, 269, 21, "transformation-translate-english"},
                      {1, 269, 21, "transformation-translate-japanese"},
                      {2, 105, 8, "transformation-summarize"},
                      {3, 168, 8, "transformation-proofread"},
                      {4, 155, 8, "transformation-code-explain"}};
  // The control bytes keep the search from matching the template's own words.
  const std::string marker = "\x01MARK\x01";
  for (const Row& row : rows) {
    const AiPromptRequest request = build_ai_prompt(row.selector, marker);
    const size_t at = request.prompt.find(marker);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at, row.before) << int(row.selector);
    EXPECT_EQ(request.prompt.size() - at - marker.size(), row.after) << int(row.selector);
    EXPECT_EQ(request.purpose, row.purpose);
  }
  // Selectors 0 and 1 have equal lengths, 269 and 21, so only the language code in the text tells
  // their prompts apart.
  EXPECT_NE(build_ai_prompt(1, "x").prompt.find("tags to ja.\n"), std::string::npos);
  EXPECT_NE(build_ai_prompt(0, "x").prompt.find("tags to en.\n"), std::string::npos);
}

// Besides the fallback, the input carries a marker and a tag, and both selectors must treat them
// alike.
TEST(BuildAiPrompt, UnknownSelectorsUseTheEnglishTranslation) {
  EXPECT_EQ(build_ai_prompt(9, " {0} <x> "), build_ai_prompt(0, " {0} <x> "));
  EXPECT_EQ(build_ai_prompt(255, "x").purpose, "transformation-translate-english");
}

}  // namespace
}  // namespace rararodar
