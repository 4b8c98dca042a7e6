// Text views that scroll: a click on the strip along a view's lower edge, or along its right edge while nothing
// scrolls, reaches the text under it.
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

// The view's vertical scroll bar, or nothing when it has none.
QQuickItem* vertical_bar(QQuickItem* view) {
  for (QQuickItem* child : view->childItems()) {
    if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical) return child;
  }
  return nullptr;
}

struct TextViewCase {
  const char* description;
  const char* text_area;
  std::function<void(MainWindow&, const std::string&)> open;
};

// The text views that scroll, each opened on a given text.
std::vector<TextViewCase> text_view_cases() {
  return {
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
}

// Opens the case's view on `text` in `main` and lays it out; its text area is then `c.text_area`.
void open_text_view(test::OffscreenMainWindow& main, const TextViewCase& c, const std::string& text) {
  main.facade().on_localize_text([](const std::string& shown) { return shown; });
  c.open(main.facade(), text);
  test::settle_windows();  // pages and cards lay out over a few polish passes
}

// A text taller than its view, scrolled to the top: a click just above the view's lower edge puts the cursor on
// the line shown there, well past the start. An unseen horizontal bar along that edge would take the click.
TEST(ScrollViewEdge, AClickJustAboveTheLowerEdgeReachesTheText) {
  for (const TextViewCase& c : text_view_cases()) {
    SCOPED_TRACE(c.description);
    test::OffscreenMainWindow main;
    open_text_view(main, c, numbered_lines(60));
    QQuickItem* text = main.item(QString::fromUtf8(c.text_area));
    ASSERT_NE(text, nullptr);
    QQuickItem* view = test::enclosing_scroll_view(text);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(text->height(), view->height() + 20) << "the text runs on under the edge";
    QQuickItem* bar = vertical_bar(view);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible()) << "the text scrolls, so its bar is there";
    test::click_just_above_lower_edge(main.window(), view);
    settle();
    EXPECT_GT(text->property("cursorPosition").toInt(), 20);
  }
}

// A text shorter than its view: a click just inside the view's right edge, beside the second line, puts the
// cursor at that line's end. An unseen vertical bar along that edge would take the click.
TEST(ScrollViewEdge, AClickJustInsideTheRightEdgeReachesTheTextThatDoesNotScroll) {
  for (const TextViewCase& c : text_view_cases()) {
    SCOPED_TRACE(c.description);
    test::OffscreenMainWindow main;
    open_text_view(main, c, numbered_lines(3));
    QQuickItem* text = main.item(QString::fromUtf8(c.text_area));
    ASSERT_NE(text, nullptr);
    QQuickItem* view = test::enclosing_scroll_view(text);
    ASSERT_NE(view, nullptr);
    ASSERT_LT(text->property("contentHeight").toDouble(), view->height()) << "nothing scrolls";
    QRectF second_line;
    ASSERT_TRUE(QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, second_line), Q_ARG(int, 8)));
    test::click_just_inside_right_edge(main.window(), view, text->mapToScene(second_line.center()).y());
    settle();
    EXPECT_EQ(text->property("cursorPosition").toInt(), 13) << "the end of \"line 2\"";
  }
}

// Lists of clickable rows shorter than the list: a click just inside the list's right edge, on the second row,
// selects that row.
TEST(ScrollViewEdge, AClickJustInsideTheRightEdgeOfAListThatDoesNotScrollReachesTheRow) {
  struct Case {
    const char* description;
    const char* list;
    const char* second_row;
    std::function<void(MainWindow&)> open;
    std::function<int(MainWindow&)> selected;
  };
  const std::vector<Case> cases = {
      {"history", "history-list", "history-row-b",
       [](MainWindow& w) {
         std::vector<HistoryRowData> rows(3);
         for (int i = 0; i < 3; ++i) {
           rows[i].item_id = std::string(1, char('a' + i));
           rows[i].preview_text = "copied " + rows[i].item_id;
           rows[i].kind_label = "Text";
           rows[i].thumbnail_state = "none";
           rows[i].has_text = true;
           rows[i].index = i;
         }
         w.history_page().set_history_rows(rows);
         w.set_current_page("history");
       },
       [](MainWindow& w) { return w.history_page().get_history_selected_index(); }},
      {"snippets", "snippet_list", "snippet-row-b",
       [](MainWindow& w) {
         std::vector<SnippetRowData> rows(3);
         for (int i = 0; i < 3; ++i) {
           rows[i].snippet_id = std::string(1, char('a' + i));
           rows[i].title = "snippet " + rows[i].snippet_id;
           rows[i].group = "General";
           rows[i].has_text = rows[i].has_content = true;
         }
         w.set_current_page("snippets");
         w.snippets_page().set_snippet_rows(rows);
       },
       [](MainWindow& w) { return w.snippets_page().get_snippet_selected_index(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    test::OffscreenMainWindow main;
    main.facade().on_localize_text([](const std::string& text) { return text; });
    c.open(main.facade());
    test::settle_windows();
    QQuickItem* list = main.item(QString::fromUtf8(c.list));
    QQuickItem* row = main.item(QString::fromUtf8(c.second_row));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_LT(list->property("contentHeight").toDouble(), list->height()) << "nothing scrolls";
    ASSERT_NE(c.selected(main.facade()), 1);
    test::click_just_inside_right_edge(main.window(), list, row->mapToScene(QPointF(0, row->height() / 2)).y());
    settle();
    EXPECT_EQ(c.selected(main.facade()), 1);
  }
}

}  // namespace
}  // namespace rararodar
