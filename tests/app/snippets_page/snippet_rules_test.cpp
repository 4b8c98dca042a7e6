/*
 * Checks the page's rules that need no window or store: form validation, building the filtered
 * list and its rows, and filling the preview. Most tests run a table of inputs through one
 * function and compare the whole result, naming the case when it fails. The list and preview tests
 * share one helper that builds a plain text snippet, which they then alter to reach other kinds of
 * content.
 */
#include "app/snippets_page/snippet_form_validation.h"
#include "app/snippets_page/snippet_list.h"
#include "app/snippets_page/snippet_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rararodar {
namespace {

// Appends whole pieces, so a character of several bytes is never cut and the count is in
// characters, not bytes.
std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SnippetFormValidation, FirstBrokenRuleWins) {
  const std::string title_error = "Title must be at most 128 characters without control characters.";
  const std::string group_error = "Group must be at most 128 characters without control characters.";
  const std::string memo_error = "Memo must be at most 2048 characters without unsupported controls.";
  const std::string content_error = "Content is too large or contains unsupported controls.";
  struct Case {
    const char* name;
    std::string title, group, memo, content;
    bool keep;
    std::optional<std::string> expected;
  };
  // Title and memo limits count characters: 128 of "あ" pass although they take 384 bytes. Content
  // is counted in UTF-16 units, where "😀" takes two, and at most 1,048,575 are allowed. Tabs and
  // line breaks are accepted in memo and content, while a title refuses even a tab. The
  // ideographic space U+3000 counts as blank.
  const std::vector<Case> cases = {
      {"valid", "t", "g", "", "c", false, std::nullopt},
      {"blank title", " \t\u3000", "g", "", "c", false, "Title is required."},
      {"title 128", repeat("あ", 128), "g", "", "c", false, std::nullopt},
      {"title 129", repeat("あ", 129), "g", "", "c", false, title_error},
      {"title with tab", "a\tb", "g", "", "c", false, title_error},
      {"title with U+0085", "a\u0085b", "g", "", "c", false, title_error},
      {"empty group", "t", "", "", "c", false, std::nullopt},
      {"group 129", "t", repeat("g", 129), "", "c", false, group_error},
      {"memo lines", "t", "g", "a\tb\nc\r\n", "c", false, std::nullopt},
      {"memo form feed", "t", "g", "a\fb", "c", false, memo_error},
      {"memo 2048", "t", "g", repeat("m", 2048), "c", false, std::nullopt},
      {"memo 2049", "t", "g", repeat("m", 2049), "c", false, memo_error},
      {"empty content", "t", "g", "", "", false, "Content is required."},
      {"empty content kept", "t", "g", "", "", true, std::nullopt},
      {"content BMP at limit", "t", "g", "", repeat("a", 1'048'575), false, std::nullopt},
      {"content one unit over", "t", "g", "", repeat("a", 1'048'576), false, content_error},
      // 524,287 astral characters are 1,048,574 units; one more is 1,048,576.
      {"content astral at limit", "t", "g", "", repeat("😀", 524'287) + "a", false, std::nullopt},
      {"content astral over", "t", "g", "", repeat("😀", 524'288), false, content_error},
      {"content U+0085", "t", "g", "", "a\u0085", false, content_error},
      {"content lines", "t", "g", "", "a\tb\r\nc", false, std::nullopt},
      {"content invalid UTF-8", "t", "g", "", "a\xff", false, content_error},
  };
  for (const auto& test : cases) {
    // An empty result means that the form is valid; otherwise it holds the message to show.
    const auto result = validate_snippet_form(test.title, test.group, test.memo, test.content, test.keep);
    EXPECT_EQ(result ? std::optional<std::string>(*result) : std::nullopt, test.expected) << test.name;
  }
}

// The same text goes into the description, the text and the content, and kind 1 marks it as text.
// A test that wants a snippet without text must therefore reset both the text and the content's
// text.
SnippetItem item(std::string id, std::string title, std::string group, std::string text = "body") {
  SnippetItem snippet;
  snippet.id = std::move(id);
  snippet.title = std::move(title);
  snippet.group = std::move(group);
  snippet.updated_at = "2026-03-04T05:06:07.123";
  snippet.description = text;
  snippet.text = text;
  snippet.content.text = text;
  snippet.content.kinds = 1;
  return snippet;
}

std::vector<std::string> titles(const SnippetListView& view) {
  std::vector<std::string> out;
  for (const auto& row : view.rows) out.push_back(row.title);
  return out;
}

TEST(SnippetList, GroupsAndFilters) {
  // "work" and "Work" are separate groups, and the last snippet's group has the same name as the
  // built-in "All" entry.
  const std::vector<SnippetItem> snippets = {item("1", "Mail", "work"), item("2", "Home address", "home"),
                                             item("3", "Greeting", "Work"), item("4", "Other", "All")};
  struct Case {
    const char* name;
    std::string search, group;
    int index;
    std::string effective_group;
    std::vector<std::string> rows;
    std::string status;
  };
  // The built-in "All" comes first and the real groups follow with capitals before small letters:
  // All, All, Work, home, work. That puts "Work" at 2 and "work" at 4, and choosing "All" gives
  // index 0 with every row, not just the snippet whose group has that name.
  const std::vector<Case> cases = {
      {"all", "", "All", 0, "All", {"Mail", "Home address", "Greeting", "Other"}, "4 snippet(s)"},
      {"one group", "", "work", 4, "work", {"Mail"}, "1 snippet(s)"},
      {"upper case group is its own", "", "Work", 2, "Work", {"Greeting"}, "1 snippet(s)"},
      // A group whose last snippet is gone falls back to "All" and shows every row.
      {"stale group", "", "gone", 0, "All", {"Mail", "Home address", "Greeting", "Other"}, "4 snippet(s)"},
      {"blank search", "   ", "All", 0, "All", {"Mail", "Home address", "Greeting", "Other"}, "4 snippet(s)"},
      {"search in capitals", "ADDRESS", "All", 0, "All", {"Home address"}, "1 snippet(s)"},
      {"search misses", "zzz", "home", 3, "home", {}, "No matching snippets."},
  };
  for (const auto& test : cases) {
    const auto view = build_snippet_list(snippets, test.search, test.group, true);
    EXPECT_EQ(view.groups, (std::vector<std::string>{"All", "All", "Work", "home", "work"})) << test.name;
    EXPECT_EQ(view.group_index, test.index) << test.name;
    EXPECT_EQ(view.group, test.effective_group) << test.name;
    EXPECT_EQ(titles(view), test.rows) << test.name;
    EXPECT_EQ(view.status_text, test.status) << test.name;
  }
  EXPECT_EQ(build_snippet_list({}, "", "All", true).groups, std::vector<std::string>{"All"});
  EXPECT_EQ(build_snippet_list({}, "", "All", true).status_text, "No matching snippets.");
  // The last argument says whether snippets are available. When it is false the status says so,
  // even though the list passed in is not empty.
  EXPECT_EQ(build_snippet_list(snippets, "", "All", false).status_text, "Snippets unavailable.");
}

TEST(SnippetList, RowFields) {
  auto text_only = item("id-1", "T", "g");
  // A memo is not content, so the row must still report no content other than text.
  text_only.memo = "m";
  const auto row = snippet_row(text_only);
  EXPECT_EQ(row.format_label, "Text");
  EXPECT_EQ(row.updated_raw, "2026-03-04T05:06:07.123");
  // The row's short form keeps month, day, hour and minute. A value that is not a date is shown
  // unchanged, as the image row below checks.
  EXPECT_EQ(row.updated_text, "03/04 05:06");
  EXPECT_TRUE(row.has_text);
  EXPECT_FALSE(row.has_non_text_content);
  EXPECT_TRUE(row.has_content);

  auto image = item("id-2", "I", "g");
  image.text.reset();
  image.content.text.reset();
  image.content.image_file_path = "a.png";
  // The kinds are bits: 4 is image and 8 is files, and together they give the label "Image +
  // Files".
  image.content.kinds = 4 | 8;
  image.updated_at = "not a date";
  const auto image_row = snippet_row(image);
  EXPECT_EQ(image_row.format_label, "Image + Files");
  EXPECT_EQ(image_row.updated_text, "not a date");
  EXPECT_FALSE(image_row.has_text);
  EXPECT_TRUE(image_row.has_non_text_content);

  auto unknown_only = item("id-3", "U", "g");
  // The helper's text is still there, yet the row reports no content, because no kind bit is set.
  // The unknown format alone gives the label and counts as content other than text.
  unknown_only.content.kinds = 0;
  unknown_only.content.remaining_keys["UnknownFormats"] = nlohmann::json::array({nlohmann::json::object()});
  const auto unknown_row = snippet_row(unknown_only);
  EXPECT_EQ(unknown_row.format_label, "Unknown");
  EXPECT_FALSE(unknown_row.has_content);
  EXPECT_TRUE(unknown_row.has_non_text_content);

  EXPECT_EQ(content_kind_label(1 | 2 | 4 | 8), "Text + HTML + Image + Files");
}

TEST(SnippetPreviewFill, BodyText) {
  EXPECT_EQ(preview_body_text(repeat("あ", 20'000)), repeat("あ", 20'000));
  // One character over the limit is cut and replaced by an ellipsis, so the result has 20,001
  // characters.
  EXPECT_EQ(preview_body_text(repeat("あ", 20'001)), repeat("あ", 20'000) + "…");
  // Each carriage return and line feed becomes its own space, so "\r\n" gives two.
  EXPECT_EQ(preview_body_text("a\r\nb\nc\rd"), "a  b c d");
  EXPECT_EQ(preview_body_text(""), "");
}

TEST(SnippetPreviewFill, FileNames) {
  std::vector<std::string> many;
  // Of the 150 paths only the first 100 are shown, file0 to file99, joined by 99 line breaks with
  // none at the end.
  for (int i = 0; i < 150; ++i) many.push_back("/data/file" + std::to_string(i) + ".txt");
  const std::string names = preview_file_names(many);
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 99);
  EXPECT_TRUE(names.starts_with("file0.txt\nfile1.txt\n"));
  EXPECT_TRUE(names.ends_with("\nfile99.txt"));

  // The root, "." and ".." give no file name and are skipped without leaving an empty line. A
  // backslash separates folders too, so a Windows path is also cut to its last part.
  EXPECT_EQ(preview_file_names({"/", "/home/user/report.pdf", "/tmp/..", "/tmp/.", "C:\\Users\\a.txt"}),
            "report.pdf\na.txt");
  EXPECT_EQ(preview_file_names({"/tmp/bad\xff" "name"}), "bad\uFFFDname");
  EXPECT_EQ(preview_file_names({}), "");
}

TEST(SnippetPreviewFill, ImageFit) {
  struct Case {
    int width, height;
    PreviewSize expected;
  };
  // Both sides shrink by the same factor to fit 144 by 64. For 100x640 the height decides: 64/640
  // is 0.1, giving 10x64. For 1000x10 the factor is 0.144, and the height of 1.44 becomes 1. An
  // empty side gives 0x0.
  const std::vector<Case> cases = {
      {1, 1, {1, 1}},          // never enlarged
      {144, 64, {144, 64}},    // exactly fits
      {1000, 10, {144, 1}},    // the short side never drops below 1
      {288, 64, {144, 32}},
      {100, 640, {10, 64}},
      {0, 5, {0, 0}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(fit_preview_size(test.width, test.height), test.expected) << test.width << "x" << test.height;
  }
}

TEST(SnippetPreviewFill, FirstFormatAndImageState) {
  auto snippet = item("1", "T", "g", "hello\nworld");
  snippet.content.html = "<b>x</b>";
  snippet.content.kinds = 1 | 2;
  // No image loader is passed, which is fine as long as the snippet has no image. Text is chosen
  // as the format although HTML is there too.
  auto preview = build_snippet_preview(snippet, {});
  EXPECT_EQ(preview.format, "Text");
  EXPECT_EQ(preview.text, "hello world");
  EXPECT_TRUE(preview.has_html);
  EXPECT_EQ(preview.image_state, "No image");

  snippet.content.image_file_path = "/images/a.png";
  // Adding the image bit changes the chosen format from "Text" to "Image", so an image goes before
  // text.
  snippet.content.kinds |= 4;
  QImage wide(1000, 10, QImage::Format_ARGB32);
  // A new QImage of a given size has uninitialised pixels, so it is filled before use.
  wide.fill(Qt::red);
  preview = build_snippet_preview(snippet, [&](const std::filesystem::path&) { return wide; });
  EXPECT_EQ(preview.format, "Image");
  EXPECT_EQ(preview.image_state, "Image preview");
  EXPECT_EQ(preview.image.size(), QSize(144, 1));

  // A null image from the loader means that it could not be read. The preview then reports it as
  // unavailable, not as "No image", because the snippet does name one.
  preview = build_snippet_preview(snippet, [](const std::filesystem::path&) { return QImage(); });
  EXPECT_EQ(preview.image_state, "Image preview unavailable");
  EXPECT_TRUE(preview.image.isNull());

  // With no kind at all the format ends at the last choice, "Files", so that label alone does not
  // mean there are files; has_files tells.
  SnippetItem empty = item("2", "E", "g");
  empty.text.reset();
  empty.content = SnippetContent{};
  preview = build_snippet_preview(empty, {});
  EXPECT_EQ(preview.format, "Files");
  EXPECT_FALSE(preview.has_files);
}

}  // namespace
}  // namespace rararodar
