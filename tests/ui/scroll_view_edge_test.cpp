// Text views that scroll: a click on the strip along a view's lower edge reaches the text under it.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <string>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::settle;

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// A text taller than its view, scrolled to the top: a click just above the view's lower edge puts the cursor on
// the line shown there, well past the start. An unseen horizontal bar along that edge would take the click.
TEST(ScrollViewEdge, AClickJustAboveTheLowerEdgeReachesTheText) {
  struct Case {
    const char* description;
    const char* text_area;
    std::function<void(MainWindow&, const std::string&)> open;
  };
  const std::vector<Case> cases = {
      {"clipboard preview", "clipboard-preview",
       [](MainWindow& w, const std::string& text) {
         w.home_page().set_clipboard_has_text(true);
         w.home_page().set_preview_format("text");
         w.home_page().set_preview_text(text);
       }},
      {"snippet preview", "snippet-preview-text",
       [](MainWindow& w, const std::string& text) {
         w.set_current_page("snippets");
         SnippetsPage snippets = w.snippets_page();
         snippets.set_snippet_preview_title("Preview");
         snippets.set_snippet_preview_has_text(true);
         snippets.set_snippet_preview_text(text);
         snippets.set_snippet_preview_format("Text");
         snippets.set_snippet_preview_visible(true);
       }},
      {"snippet editor's content", "snippet-content-input",
       [](MainWindow& w, const std::string& text) {
         w.set_current_page("snippets");
         SnippetsPage snippets = w.snippets_page();
         snippets.set_snippet_editor_content(text);
         snippets.set_snippet_editor_visible(true);
       }},
      {"custom AI editor's prompt", "custom-ai-prompt",
       [](MainWindow& w, const std::string& text) {
         w.set_current_page("settings");
         CustomAiPage custom_ai = w.custom_ai_page();
         custom_ai.set_custom_ai_editor_prompt(text);
         custom_ai.set_custom_ai_editor_visible(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    test::OffscreenMainWindow main;
    main.facade().on_localize_text([](const std::string& text) { return text; });
    c.open(main.facade(), numbered_lines(60));
    settle();
    QTest::qWait(30);  // pages and cards lay out over a few polish passes
    main.settle_with_frame();
    QQuickItem* text = main.item(QString::fromUtf8(c.text_area));
    ASSERT_NE(text, nullptr);
    QQuickItem* view = test::enclosing_scroll_view(text);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(text->height(), view->height() + 20) << "the text runs on under the edge";
    test::click_just_above_lower_edge(main.window(), view);
    settle();
    EXPECT_GT(text->property("cursorPosition").toInt(), 20);
  }
}

}  // namespace
}  // namespace rararodar
