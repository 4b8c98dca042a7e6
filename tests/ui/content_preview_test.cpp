#include "ui/image_preview_scaling.h"
#include "ui/json_tree_rows.h"
#include "ui/markdown_preview.h"
#include "ui/preview_color.h"
#include "ui/text_preview_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rararodar {
namespace {

TEST(PreviewColor, RecognisedFormsAndTheirChannels) {
  struct Case {
    std::string text;
    PreviewColor color;
  };
  const std::vector<Case> cases{
      {"#FFF", {255, 255, 255}},
      {"#ffffff", {255, 255, 255}},
      {"#f80", {255, 136, 0}},
      {"#bad", {187, 170, 221}},
      {"#1a2B3c", {26, 43, 60}},
      {"rgb(255, 0, 0)", {255, 0, 0}},
      {"rgb( +12 ,0,\t7 )", {12, 0, 7}},
      {"hsl(0, 100%, 50%)", {255, 0, 0}},
      {"hsl(360, 100%, 50%)", {255, 0, 0}},
      {"hsl(120,100%,50%)", {0, 255, 0}},
      {"hsl(240, 100%, 50%)", {0, 0, 255}},
      {"hsl(0, 0%, 50%)", {128, 128, 128}},
      {"hsl(210.5, 50%, 25.5%)", {33, 64, 98}},
      {"hsl(300, 100%, 100%)", {255, 255, 255}},
  };
  for (const Case& c : cases) {
    const auto color = detect_preview_color(c.text);
    ASSERT_TRUE(color.has_value()) << c.text;
    EXPECT_EQ(*color, c.color) << c.text;
  }
}

TEST(PreviewColor, RefusedForms) {
  for (const std::string text : {"#FFFF", "#ff", "#fffffff", "#ggg", "fff", "#FFFFFFFF", "rgb(256,0,0)",
                                 "rgb(1,2)", "rgb(1,2,3,4)", "rgba(1,2,3,1)", "rgb(-1,0,0)", "rgb(1,,2)",
                                 "RGB(1,2,3)", "rgb(1,2,3", "hsl(0, 100 %, 50%)", "hsl(361, 100%, 50%)",
                                 "hsl(0, 101%, 50%)", "hsl(0, 100, 50%)", "hsla(0, 100%, 50%, 1)",
                                 "hsl(-10, 100%, 50%)", "hsl(1e2, 10%, 10%)", "hsl(.5, 10%, 10%)", ""}) {
    EXPECT_FALSE(detect_preview_color(text).has_value()) << text;
  }
}

std::vector<std::pair<std::string, std::string>> paths_and_texts(const std::vector<JsonTreeRowData>& rows) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : rows) out.emplace_back(row.path, row.text);
  return out;
}

TEST(JsonTree, RowsInKeyOrderWithKindsAndCollapsedPaths) {
  const std::string text = R"({"b": [true, null, 1.5, "q\"\t\u0001é"], "a": {}, "": -3})";
  const auto rows = build_json_tree_rows(text, {});
  const std::vector<std::pair<std::string, std::string>> expected{
      {"root", "$: {} (3 properties)"},
      {"root-0", "\"\": -3"},
      {"root-1", "\"a\": {} (0 properties)"},
      {"root-2", "\"b\": [] (4 items)"},
      {"root-2-0", "[0]: true"},
      {"root-2-1", "[1]: null"},
      {"root-2-2", "[2]: 1.5"},
      {"root-2-3", "[3]: \"q\\\"\\t\\u{1}é\""},
  };
  EXPECT_EQ(paths_and_texts(rows), expected);
  std::vector<std::string> kinds;
  for (const auto& row : rows) kinds.push_back(row.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"key", "number", "key", "key", "bool", "null", "number", "string"}));
  EXPECT_EQ(rows[4].depth, 2);
  EXPECT_TRUE(rows[2].expandable && rows[2].expanded) << "an empty object is still a container";
  EXPECT_FALSE(rows[1].expandable);

  const auto collapsed = build_json_tree_rows(text, {"root-2"});
  ASSERT_EQ(collapsed.size(), 4u);
  EXPECT_TRUE(collapsed[3].expandable);
  EXPECT_FALSE(collapsed[3].expanded);
  const auto root_only = build_json_tree_rows(R"({"b":1,"a":2})", {"root"});
  ASSERT_EQ(root_only.size(), 1u);
  EXPECT_EQ(root_only[0].text, "$: {} (2 properties)");
  EXPECT_FALSE(root_only[0].expanded);
}

TEST(JsonTree, RowCapDepthLimitAndInvalidText) {
  std::string numbers = "[";
  for (int i = 0; i < 1000; ++i) numbers += (i ? "," : "") + std::to_string(i);
  numbers += "]";
  const auto rows = build_json_tree_rows(numbers, {});
  ASSERT_EQ(rows.size(), kMaxJsonTreeRows);
  EXPECT_EQ(rows.back().text, "[510]: 510");

  // 40 nested arrays: depths 0 to 31 open, 32 listed closed, nothing deeper.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  const auto deep_rows = build_json_tree_rows(deep, {});
  ASSERT_EQ(deep_rows.size(), 33u);
  EXPECT_TRUE(deep_rows[31].expanded);
  EXPECT_EQ(deep_rows[32].depth, 32);
  EXPECT_TRUE(deep_rows[32].expandable);
  EXPECT_FALSE(deep_rows[32].expanded);

  for (const std::string bad : {"", "[1,]", "{\"a\"}", "[1] x", "{'a':1}", "[\"\xff\"]"}) {
    EXPECT_TRUE(build_json_tree_rows(bad, {}).empty()) << bad;
  }
}

using Runs = std::vector<std::pair<std::string, std::string>>;

Runs runs_of(const std::vector<MarkdownRunData>& runs) {
  Runs out;
  for (const auto& run : runs) out.emplace_back(run.style, run.text);
  return out;
}

TEST(MarkdownRuns, InlineMarkersAndTheirFallbacks) {
  const std::vector<std::pair<std::string, Runs>> cases{
      {"**b** and *i* and `c` and [l](https://x.test)",
       {{"bold", "b"}, {"plain", " and "}, {"italic", "i"}, {"plain", " and "}, {"code", "c"}, {"plain", " and "},
        {"link", "l"}}},
      {"foo ** bar", {{"plain", "foo "}, {"plain", "**"}, {"plain", " bar"}}},
      {"****", {{"bold", ""}}},
      {"a `b", {{"plain", "a "}, {"plain", "`"}, {"plain", "b"}}},
      {"[x] y", {{"plain", "["}, {"plain", "x] y"}}},
      {"[x](y", {{"plain", "["}, {"plain", "x](y"}}},
      {"2 * 3", {{"plain", "2 "}, {"plain", "*"}, {"plain", " 3"}}},
      {"*a**b*", {{"italic", "a**b"}}},
      {"`**`", {{"code", "**"}}},
      {"", {}},
  };
  for (const auto& [content, expected] : cases) EXPECT_EQ(runs_of(markdown_runs(content)), expected) << content;
}

TEST(MarkdownRuns, RunAndLengthLimits) {
  std::string many;
  for (int i = 0; i < 100; ++i) many += "`c`.";
  const auto runs = markdown_runs(many);
  EXPECT_EQ(runs.size(), kMaxMarkdownRuns);

  const std::string long_tail = "**b**" + std::string(5000, 'x');
  const auto tail_runs = markdown_runs(long_tail);
  ASSERT_EQ(tail_runs.size(), 2u);
  EXPECT_EQ(tail_runs[1].text.size(), kMaxMarkdownRunCharacters);
}

TEST(MarkdownBlocks, KindsPerLineAndCodeFences) {
  const std::string text =
      "# Title\r\n"
      "## Sub\n"
      "### three\n"
      "- one\n"
      "  * two\n"
      "      - three\n"
      "| a | b |\n"
      "> said\n"
      "x\n"
      "```\n"
      "  keep  **raw**\n"
      "```\n"
      "after\n";
  const auto blocks = build_markdown_blocks(text);
  std::vector<std::string> kinds;
  for (const auto& block : blocks) kinds.push_back(block.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"heading1", "heading2", "paragraph", "bullet", "bullet-2", "bullet-3",
                                              "table-row", "quote", "paragraph", "code-block", "paragraph"}));
  EXPECT_EQ(runs_of(blocks[0].runs), (Runs{{"plain", "Title"}}));
  EXPECT_EQ(runs_of(blocks[2].runs), (Runs{{"plain", "### three"}}));
  EXPECT_EQ(runs_of(blocks[5].runs), (Runs{{"plain", "three"}}));
  EXPECT_EQ(runs_of(blocks[6].runs), (Runs{{"plain", "a | b"}}));
  EXPECT_EQ(runs_of(blocks[9].runs), (Runs{{"code", "  keep  **raw**"}}));

  const auto unclosed = build_markdown_blocks("```\na\n**b**");
  ASSERT_EQ(unclosed.size(), 2u);
  EXPECT_EQ(unclosed[1].kind, "code-block");
  EXPECT_EQ(runs_of(unclosed[1].runs), (Runs{{"code", "**b**"}}));

  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "- item\n";
  EXPECT_EQ(build_markdown_blocks(lines).size(), kMaxMarkdownBlockLines);
}

TEST(MarkdownText, RecognitionAndDisplayText) {
  for (const std::string text : {"# a", "x\n  - b", "**b**", "see [a](b)", "```", "> q"}) {
    EXPECT_TRUE(looks_like_markdown(text)) << text;
  }
  for (const std::string text : {"#a", "plain", "[a] (b)", "-x", "*a*"}) {
    EXPECT_FALSE(looks_like_markdown(text)) << text;
  }
  EXPECT_EQ(markdown_display_text("# H\n## S\n### T\n# \n- a\n> q\n```\n**b** `c`"),
            "H\nS\nT\n\n• a\n❯ q\n────────\nb c");
}

TEST(TextPreview, ChoosesTheKindAndFallsBack) {
  struct Case {
    std::string text;
    PreviewTextKind kind;
  };
  // Accept and reject cases in the manner of a JSON conformance suite: only arrays and objects that parse
  // are JSON; the rest falls through to Markdown or plain text.
  const std::vector<Case> cases{
      {"  #00ff00\n", PreviewTextKind::Color},
      {"[]", PreviewTextKind::Json},
      {"{}", PreviewTextKind::Json},
      {"[1e5, -0.0, 1E-2, \"\\u00e9\", \"\\ud83d\\ude00\"]", PreviewTextKind::Json},
      {"{\"a\":{\"a\":{\"a\":[null,true,false]}}}", PreviewTextKind::Json},
      {" [\n1 ,2\t]\r\n", PreviewTextKind::Json},
      {"[1,]", PreviewTextKind::Plain},
      {"[01]", PreviewTextKind::Plain},
      {"[\"a\tb\"]", PreviewTextKind::Plain},
      {"[NaN]", PreviewTextKind::Plain},
      {"{\"a\" 1}", PreviewTextKind::Plain},
      {"[1] [2]", PreviewTextKind::Plain},
      {"[\"x\"](y)", PreviewTextKind::Markdown},
      {"[**1**]", PreviewTextKind::Markdown},
      {"123", PreviewTextKind::Plain},
      {"\"text\"", PreviewTextKind::Plain},
      {"- list", PreviewTextKind::Markdown},
      {"just words", PreviewTextKind::Plain},
  };
  for (const Case& c : cases) EXPECT_EQ(build_text_preview(c.text, true).kind, c.kind) << c.text;
}

TEST(TextPreview, RichAndPlainOutputs) {
  const auto json = build_text_preview(" {\"b\":1,\"a\":[2]} ", true);
  EXPECT_TRUE(json.rich_available && json.rich_active);
  EXPECT_EQ(json.text, "{\n  \"a\": [\n    2\n  ],\n  \"b\": 1\n}");
  EXPECT_EQ(json.summary, "JSON preview, 17 UTF-8 bytes");
  EXPECT_EQ(json.json_rows.size(), 4u);
  EXPECT_TRUE(json.markdown_blocks.empty());

  const auto off = build_text_preview("{\"b\":1,\n\"a\":2}", false);
  EXPECT_TRUE(off.rich_available);
  EXPECT_FALSE(off.rich_active);
  EXPECT_EQ(off.text, "{\"b\":1, \"a\":2}");
  EXPECT_EQ(off.summary, "Text, 14 UTF-8 bytes");
  EXPECT_TRUE(off.json_rows.empty());

  const auto color = build_text_preview("\trgb(1,2,3) ", true);
  EXPECT_EQ(color.text, "rgb(1,2,3)");
  EXPECT_EQ(color.summary, "Color preview, 12 UTF-8 bytes");
  EXPECT_EQ(color.color, (PreviewColor{1, 2, 3}));
  EXPECT_FALSE(build_text_preview("#abc", false).color.has_value());

  const auto markdown = build_text_preview("# T\n- a\n", true);
  EXPECT_EQ(markdown.text, "T\n• a");
  EXPECT_EQ(markdown.markdown_blocks.size(), 2u);
  EXPECT_EQ(markdown.summary, "Markdown preview, 8 UTF-8 bytes");

  const auto plain = build_text_preview("hello", true);
  EXPECT_FALSE(plain.rich_available || plain.rich_active);
  EXPECT_EQ(plain.summary, "Text, 5 UTF-8 bytes");
}

TEST(SingleLineSummary, CutsByCharactersAndFlattensLines) {
  const std::string long_line(200, 'x');
  EXPECT_EQ(single_line_summary(long_line, 160), std::string(160, 'x') + "…");
  EXPECT_EQ(single_line_summary(std::string(160, 'x'), 160), std::string(160, 'x'));
  EXPECT_EQ(single_line_summary("a\r\nb\nc", 160), "a  b c");
  EXPECT_EQ(single_line_summary("ééé", 2), "éé…");
  EXPECT_EQ(single_line_summary("", 160), "");
}

Bgra8Image image_of(uint32_t width, uint32_t height, uint32_t stride) {
  std::vector<std::byte> pixels(static_cast<size_t>(stride) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      std::byte* p = pixels.data() + static_cast<size_t>(y) * stride + x * 4;
      p[0] = std::byte(x & 0xFF), p[1] = std::byte(y & 0xFF), p[2] = std::byte(0x80), p[3] = std::byte(0xFF);
    }
  }
  auto image = make_bgra8_image(std::move(pixels), width, height, stride, std::string(BGRA8_IMAGE_FORMAT), UINT64_MAX);
  EXPECT_TRUE(image.has_value());
  return std::move(*image);
}

TEST(ImageScaling, FitsTheBoxWithoutEnlarging) {
  struct Case {
    uint32_t width, height, box_width, box_height, out_width, out_height;
  };
  for (const Case& c : std::vector<Case>{{4000, 1000, 2048, 2048, 2048, 512},
                                         {100, 50, 2048, 2048, 100, 50},
                                         {1, 1, 2048, 2048, 1, 1},
                                         {1000, 10, 2048, 2048, 1000, 10},
                                         {1000, 10, 144, 64, 144, 1},
                                         {4000, 1000, 144, 64, 144, 36},
                                         {3, 1000, 144, 64, 1, 64}}) {
    const RgbaImage out = scale_image_preview(image_of(c.width, c.height, c.width * 4), c.box_width, c.box_height);
    EXPECT_EQ(out.width, c.out_width) << c.width << "x" << c.height;
    EXPECT_EQ(out.height, c.out_height) << c.width << "x" << c.height;
    EXPECT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * out.height * 4);
  }
}

TEST(ImageScaling, NearestSourcePixelInRgbaOrderAcrossPaddedRows) {
  const RgbaImage out = scale_image_preview(image_of(8, 4, 40), 4, 4);
  ASSERT_EQ(out.width, 4u);
  ASSERT_EQ(out.height, 2u);
  // Target (3, 1) reads source (6, 2): red 0x80, green 2, blue 6.
  const uint8_t* p = out.pixels.data() + (1 * 4 + 3) * 4;
  EXPECT_EQ(p[0], 0x80);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 6);
  EXPECT_EQ(p[3], 0xFF);
}

}  // namespace
}  // namespace rararodar
