#include "clipboard/snippet_content.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using nlohmann::json;

TEST(SnippetContentFromClipboardData, AcceptanceTable) {
  struct Case {
    const char* what;
    SnippetContent content;
    std::optional<SnippetContentError> error;
  };
  auto with_text = [](std::string text) {
    SnippetContent c;
    c.text = std::move(text);
    return c;
  };
  auto with_html = [](std::string html) {
    SnippetContent c;
    c.html = std::move(html);
    return c;
  };
  auto with_image = [](std::string path) {
    SnippetContent c;
    c.image_file_path = std::move(path);
    return c;
  };
  auto with_paths = [](std::vector<std::string> paths) {
    SnippetContent c;
    c.file_paths = std::move(paths);
    return c;
  };
  std::string astral_limit;
  for (int i = 0; i < 524'287; ++i) astral_limit += "\xF0\x9F\x98\x80";  // 1,048,574 units
  const std::vector<Case> cases = {
      {"tabs and CR LF", with_text("a\tb\r\nc"), std::nullopt},
      {"form feed", with_text("a\fb"), SnippetContentError::TextNotAcceptable},
      {"DEL", with_text("a\x7F"), SnippetContentError::TextNotAcceptable},
      {"C1 control U+0085", with_text("a\xC2\x85"), SnippetContentError::TextNotAcceptable},
      {"U+00A0 is not a control", with_text("a\xC2\xA0"), std::nullopt},
      {"invalid UTF-8", with_text("a\xFF"), SnippetContentError::TextNotAcceptable},
      {"1,048,575 units", with_text(std::string(1'048'575, 'x')), std::nullopt},
      {"1,048,576 units", with_text(std::string(1'048'576, 'x')), SnippetContentError::TextNotAcceptable},
      {"astral characters count two units", with_text(astral_limit + "ab"), SnippetContentError::TextNotAcceptable},
      {"HTML with U+0001", with_html("<b>\x01</b>"), std::nullopt},
      {"HTML too long", with_html(std::string(1'048'576, 'x')), SnippetContentError::HtmlTooLong},
      {"empty image path", with_image(""), SnippetContentError::ImagePathNotAcceptable},
      {"image path with control", with_image("a\x01.bmp"), SnippetContentError::ImagePathNotAcceptable},
      {"1,024 paths", with_paths(std::vector<std::string>(1'024, "p")), std::nullopt},
      {"1,025 paths", with_paths(std::vector<std::string>(1'025, "p")), SnippetContentError::TooManyFilePaths},
      {"empty path", with_paths({"a", ""}), SnippetContentError::FilePathNotAcceptable},
      {"path with line feed", with_paths({"a\nb"}), std::nullopt},
  };
  for (const auto& c : cases) {
    auto object = snippet_content_from_clipboard_data(c.content);
    if (c.error) {
      ASSERT_FALSE(object.has_value()) << c.what;
      EXPECT_EQ(object.error(), *c.error) << c.what;
    } else {
      EXPECT_TRUE(object.has_value()) << c.what;
    }
  }
}

TEST(SnippetContentFromClipboardData, WritesKeysAndComputesKinds) {
  SnippetContent content;
  content.text = "hello";
  content.file_paths = {"/a", "/b"};
  content.kinds = 4;  // ignored: computed kinds win when not zero
  content.remaining_keys = json{{"UnknownFormats", json::array({1})}, {"TextData", "old"}, {"Formats", 99}};
  auto object = snippet_content_from_clipboard_data(content).value();
  EXPECT_EQ(object, (json{{"UnknownFormats", json::array({1})},
                          {"Formats", 9},
                          {"DataType", 9},
                          {"TextData", "hello"},
                          {"HtmlData", nullptr},
                          {"ImageFilePath", nullptr},
                          {"FilePathsData", json::array({"/a", "/b"})}}));
}

TEST(SnippetContentFromClipboardData, EmptyPartsKeepTheStoredKinds) {
  SnippetContent content;
  content.text = "";
  content.kinds = 6;
  auto object = snippet_content_from_clipboard_data(content).value();
  EXPECT_EQ(object["Formats"], 6);
  EXPECT_EQ(object["DataType"], 6);
  EXPECT_EQ(object["TextData"], "");
  EXPECT_TRUE(object["FilePathsData"].is_null());

  content.remaining_keys = json{{"DataType", "legacy"}};
  object = snippet_content_from_clipboard_data(content).value();
  EXPECT_EQ(object["DataType"], "legacy");
  EXPECT_EQ(object["Formats"], 6);
}

}  // namespace
}  // namespace rararodar
