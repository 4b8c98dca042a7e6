/*
 * Checks two answers drawn from the same clipboard content: the single action that
 * suggest_content_action proposes, and the hint that detect_content_actions gives for one action
 * id. The content helper builds the data for both tables from the kinds a row needs. Both
 * functions rank the kinds when several are present, but not in quite the same way, so each has
 * its own precedence rows.
 */
#include "transform/content_action_suggestion.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/cf_html.h"
#include "transform/test_images.h"

namespace rararodar {
namespace {

// Each argument adds one kind of content, so a row can combine kinds that compete. `text` has no
// default: rows without text pass std::nullopt.
ClipboardData content(std::optional<std::string> text, bool html = false, bool image = false,
                      std::vector<std::string> paths = {}) {
  std::optional<CfHtml> cf_html;
  if (html) cf_html = *build_cf_html_document("<b>x</b>", 8388608);
  std::optional<Bgra8Image> bitmap;
  if (image) bitmap = test::solid_image(2, 2, 10, 20, 30, 255);
  auto data = assemble_clipboard_data(std::move(text), std::move(cf_html), std::move(bitmap), std::move(paths), {});
  EXPECT_TRUE(data.has_value());
  return std::move(*data);
}

TEST(ContentActionSuggestion, FirstMatchingKindWins) {
  struct Case {
    const char* description;
    ClipboardData data;
    std::optional<std::string_view> suggested;
  };
  const Case cases[] = {
      {"a JSON number", content("42"), "text.json.format"},
      {"a JSON object with blanks around", content(" \u3000{\"a\": [1, 2]}\n"), "text.json.format"},
      {"JSON with trailing content", content("{} x"), std::nullopt},
      {"nesting deeper than the formatter takes",
       content(std::string(200, '[') + std::string(200, ']')), std::nullopt},
      {"the scheme alone, trimmed", content("  http://  "), "text.url.open"},
      {"https", content("https://example.test/a"), "text.url.open"},
      {"an upper-case scheme is not a web address", content("HTTP://example.test"), std::nullopt},
      {"plain words", content("hello"), std::nullopt},
      {"HTML over JSON text", content("42", true), "html.text.extract"},
      {"an image over file paths", content(std::nullopt, false, true, {"C:\\a.txt"}), "image.text.ai"},
      {"file paths over JSON text", content("42", false, false, {"C:\\a.txt"}), "path.name.extract"},
  };
  for (const Case& c : cases) EXPECT_EQ(suggest_content_action(c.data), c.suggested) << c.description;
}

// Unlike in the suggestion, file paths do not hide JSON: "[]" with a path still gives the JSON
// hint, though the suggestion would be the path action. An image or HTML does hide the kinds
// ranked below it.
TEST(ContentActionSuggestion, HintsFollowTheContentAndItsPrecedence) {
  struct Case {
    const char* description;
    const char* id;
    // Empty stands for no clipboard content at all and reaches the function as a null pointer.
    std::optional<ClipboardData> data;
    std::optional<std::string_view> hint;
  };
  const Case cases[] = {
      {"no content", "text.json.format", std::nullopt, std::nullopt},
      {"image save", "image.save", content(std::nullopt, false, true), "画像を検出しました。PNG保存できます"},
      {"image AI", "image.text.ai", content(std::nullopt, false, true), "画像を検出しました。文字認識できます"},
      {"image save needs an image", "image.save", content("text"), std::nullopt},
      {"an image hides HTML", "html.text.extract", content("x", true, true), std::nullopt},
      {"an image hides file paths", "path.name.extract", content(std::nullopt, false, true, {"C:\\a"}), std::nullopt},
      {"HTML extract", "html.text.extract", content("x", true), "HTMLを検出しました。表示テキストを抽出できます"},
      {"HTML preview", "html.browser.preview", content("x", true),
       "既定の外部ブラウザーで安全なHTMLプレビューを表示できます"},
      {"HTML hides JSON text", "text.json.format", content("42", true), std::nullopt},
      {"HTML hides file paths", "path.name.extract", content("x", true, false, {"C:\\a"}), std::nullopt},
      {"file paths", "path.name.extract", content(std::nullopt, false, false, {"C:\\a"}), "file pathを検出しました"},
      {"file paths leave the JSON hint", "text.json.format", content("[]", false, false, {"C:\\a"}),
       "JSON形式を検出しました"},
      {"JSON", "text.json.format", content("null"), "JSON形式を検出しました"},
      {"URL", "text.url.open", content("https://example.test"), "HTTP(S) URLを検出しました"},
      {"URL hint only for a URL", "text.url.open", content("42"), std::nullopt},
      {"an id without hints", "text.case.upper", content("42"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect_content_actions(c.id, c.data ? &*c.data : nullptr), c.hint) << c.description;
  }
}

}  // namespace
}  // namespace rararodar
