// The JSON and Markdown preview dialog driven through the window facade: its flag, its mode, the row
// geometry of the JSON tree, the toggle callback and the Markdown rows' look.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFont>
#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "offscreen_window.h"
#include "ui/transform_page_content.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// A light or dark main window of fixed size, 1000 by 760, so positions can be compared as exact
// numbers. A test changes the facade, calls settle() and only then looks items up by object name.
struct PreviewWindow {
  explicit PreviewWindow(SystemColorScheme scheme = SystemColorScheme::light) : main(scheme, 1000, 760) {
    // The localizer hands each text back unchanged, so a label that goes through it shows the very
    // text it was given.
    main.facade().on_localize_text([](const std::string& text) { return text; });
    settle();
  }
  void settle() { main.settle_with_frame(); }
  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  // Position of a named element inside the item that holds it.
  QPointF position_in(QQuickItem* container, const char* name) {
    // A null container or an unknown name gives (-1, -1). None of the expected positions has that
    // value, so a missing element shows up as a failed comparison instead of a null dereference.
    QQuickItem* inner = container ? container->findChild<QQuickItem*>(QString::fromUtf8(name)) : nullptr;
    return inner ? inner->mapToItem(container, QPointF(0, 0)) : QPointF(-1, -1);
  }
  OffscreenMainWindow main;
};

// One window goes through every state in turn, and each step starts from what the step before left
// in the models. The dialog's object name tells the mode: clipboard-markdown-dialog without JSON
// rows, clipboard-json-tree-dialog with them.
TEST(PreviewDialog, OpensWithItsFlagAndTakesItsModeFromTheJsonRows) {
  PreviewWindow w;
  EXPECT_EQ(w.item("clipboard-markdown-dialog"), nullptr);

  w.main.facade().home_page().set_json_markdown_preview_visible(true);
  w.settle();
  QQuickItem* empty = w.item("clipboard-markdown-dialog");
  ASSERT_NE(empty, nullptr) << "both models empty: Markdown mode with the header only";
  EXPECT_EQ(w.item("clipboard-json-tree"), nullptr);
  EXPECT_EQ(w.item("clipboard-markdown-blocks"), nullptr);
  QQuickItem* title = w.item("preview_title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->property("text").toString(), QString::fromUtf8("Markdownプレビュー"));
  // The card keeps 40 px from every edge of the content area.
  QQuickItem* area = w.item("page_area");
  EXPECT_EQ(empty->mapToItem(area, QPointF(0, 0)), QPointF(40, 40));
  EXPECT_EQ(empty->width(), area->width() - 80);
  EXPECT_EQ(empty->height(), area->height() - 80);

  // The dialog is still open from the step above and the flag is not set again, so the new rows
  // alone must change its name, title and body.
  build_preview_model(w.main.facade().home_page(), "{\"a\": 1}\n", true);
  w.settle();
  ASSERT_NE(w.item("clipboard-json-tree-dialog"), nullptr) << "an open dialog switches mode on its own";
  EXPECT_EQ(w.item("preview_title")->property("text").toString(), QString::fromUtf8("JSONプレビュー"));
  EXPECT_NE(w.item("clipboard-json-tree"), nullptr);
  EXPECT_EQ(w.item("clipboard-markdown-blocks"), nullptr);

  // The JSON rows stay in the model, so both lists now exist at once, with JSON above Markdown.
  // The height check allows one pixel, enough for an odd height that cannot be halved evenly.
  w.main.facade().home_page().set_markdown_blocks({{"paragraph", {{"plain", "x"}}}});
  w.settle();
  QQuickItem* json_list = w.item("clipboard-json-tree");
  QQuickItem* markdown_list = w.item("clipboard-markdown-blocks");
  ASSERT_NE(json_list, nullptr);
  ASSERT_NE(markdown_list, nullptr);
  EXPECT_LT(json_list->mapToScene(QPointF(0, 0)).y(), markdown_list->mapToScene(QPointF(0, 0)).y());
  EXPECT_NEAR(json_list->height(), markdown_list->height(), 1.0) << "the bodies share the height";

  QQuickItem* close = w.item("clipboard-json-tree-close");
  ASSERT_NE(close, nullptr);
  // mouseClick takes window coordinates, so the point (10, 10) inside the button is first mapped
  // to the scene. The click then has to find the button by normal hit testing.
  QTest::mouseClick(&w.main.window(), Qt::LeftButton, {}, close->mapToScene(QPointF(10, 10)).toPoint());
  w.settle();
  // The click must reach the facade's flag as well as the screen. Were the flag left true, setting
  // it to true again further down would not be a change.
  EXPECT_FALSE(w.main.facade().home_page().get_json_markdown_preview_visible());
  EXPECT_EQ(w.item("clipboard-json-tree-dialog"), nullptr);

  // A rebuild that leaves no rows closes an open dialog.
  w.main.facade().home_page().set_json_markdown_preview_visible(true);
  build_preview_model(w.main.facade().home_page(), "plain words", true);
  w.settle();
  EXPECT_FALSE(w.main.facade().home_page().get_json_markdown_preview_visible());
  EXPECT_EQ(w.item("clipboard-markdown-dialog"), nullptr);
}

// Rows are set by hand rather than built from JSON, so depth, kind and the two booleans can be
// combined freely, including a kind the dialog does not know.
TEST(PreviewDialog, JsonRowsLineUpByDepthAndToggleThroughTheWindow) {
  PreviewWindow w;
  std::vector<std::string> toggled;
  w.main.facade().home_page().on_json_node_toggled([&](const std::string& path) { toggled.push_back(path); });
  // Each row gives its id, text, kind and depth, then whether it has a toggle and whether it is
  // expanded. The box is an empty container: it still gets a toggle, but a collapsed one. Depth
  // goes straight from 0 to 3, so an indent error per level would show three times over.
  w.main.facade().home_page().set_json_tree_rows({{"root", "$: {} (1 properties)", "key", 0, true, true},
                                      {"root-0-0-0", "\"leaf\": 1", "number", 3, false, false},
                                      {"root-0-0-1", "\"box\": [] (0 items)", "key", 3, true, false},
                                      {"root-0-0-2", "\"odd\": x", "KEY", 3, false, false}});
  w.main.facade().home_page().set_json_markdown_preview_visible(true);
  w.settle();

  QQuickItem* root_row = w.item("clipboard-json-row-root");
  QQuickItem* leaf_row = w.item("clipboard-json-row-root-0-0-0");
  QQuickItem* box_row = w.item("clipboard-json-row-root-0-0-1");
  ASSERT_NE(root_row, nullptr);
  ASSERT_NE(leaf_row, nullptr);
  ASSERT_NE(box_row, nullptr);
  EXPECT_EQ(root_row->height(), 28);
  // The toggle starts at 16 plus 16 per level, and the text 36 further right. At depth 0 that
  // gives 16 and 52, at depth 3 it gives 16 + 3 * 16 = 64 and 64 + 36 = 100.
  EXPECT_EQ(w.position_in(root_row, "clipboard-json-toggle-root"), QPointF(16, 8));
  EXPECT_EQ(w.position_in(root_row, "json_row_text"), QPointF(52, 8));
  EXPECT_EQ(w.position_in(leaf_row, "json_spacer_slot"), QPointF(64, 8));
  EXPECT_EQ(w.position_in(leaf_row, "json_row_text"), QPointF(100, 8));
  EXPECT_EQ(w.position_in(box_row, "json_row_text"), QPointF(100, 8)) << "in line with its leaf sibling";
  // A leaf has the spacer in place of the toggle. The spacer takes the same room, which is what
  // keeps the leaf's text in line with its container sibling.
  EXPECT_EQ(leaf_row->findChild<QQuickItem*>("clipboard-json-toggle-root-0-0-0"), nullptr);

  // Only rows with a toggle have their state added to the accessible name; the leaf is read as its
  // text alone.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(root_row)->text(QAccessible::Name), "$: {} (1 properties), expanded");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(box_row)->text(QAccessible::Name), "\"box\": [] (0 items), collapsed");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(leaf_row)->text(QAccessible::Name), "\"leaf\": 1");
  QQuickItem* root_toggle = w.item("clipboard-json-toggle-root");
  QQuickItem* box_toggle = w.item("clipboard-json-toggle-root-0-0-1");
  EXPECT_EQ(root_toggle->property("text").toString(), QString::fromUtf8("▼"));
  EXPECT_EQ(root_toggle->property("accessible_label").toString(), "Collapse $: {} (1 properties)");
  EXPECT_EQ(box_toggle->property("text").toString(), QString::fromUtf8("▶"));
  EXPECT_EQ(box_toggle->property("accessible_label").toString(), "Expand \"box\": [] (0 items)");

  // Kind colours: fixed for values, the accent for containers, the foreground for unknown kinds.
  const auto text_colour = [&](const char* row_name) {
    // The colour belongs to the text item inside the row, so it is read there and not from the
    // row.
    QQuickItem* row = w.item(row_name);
    return row->findChild<QQuickItem*>("json_row_text")->property("color").value<QColor>();
  };
  EXPECT_EQ(text_colour("clipboard-json-row-root-0-0-0"), QColor("#6A9955"));
  EXPECT_EQ(text_colour("clipboard-json-row-root"), QColor("#005FB8"));
  // Kinds are matched with their case: "KEY" is not "key" and falls back to the foreground. The
  // colour is written alpha first, so this is black at E6, 230 of 255.
  EXPECT_EQ(text_colour("clipboard-json-row-root-0-0-2"), QColor("#E6000000"));

  // The toggle only reports the row's id through the callback. Nobody changes the rows here, so
  // the glyph has to stay as it was.
  QTest::mouseClick(&w.main.window(), Qt::LeftButton, {}, box_toggle->mapToScene(QPointF(14, 6)).toPoint());
  w.settle();
  EXPECT_EQ(toggled, (std::vector<std::string>{"root-0-0-1"}));
  EXPECT_EQ(box_toggle->property("text").toString(), QString::fromUtf8("▶")) << "only a rebuild changes the glyph";
}

// Uses the dark scheme, so the accent expected here is #60CDFF, where the light window above has
// #005FB8.
TEST(PreviewDialog, MarkdownRowsByKindAndStyle) {
  PreviewWindow w(SystemColorScheme::dark);
  // A block is a kind and its runs, each run a style and a text. "Bullet" with a capital is not a
  // known kind and must come out as an ordinary row without a prefix, while "bullet-2" has no runs
  // at all and still keeps its row and glyph.
  w.main.facade().home_page().set_markdown_blocks({{"heading1", {{"italic", "Big"}}},
                                       {"quote", {{"plain", "said"}, {"link", "here"}}},
                                       {"code-block", {{"code", "x = 1"}}},
                                       {"Bullet", {{"bold", "B"}}},
                                       {"bullet-2", {}}});
  w.main.facade().home_page().set_json_markdown_preview_visible(true);
  w.settle();

  struct Row {
    const char* name;
    qreal height;
    qreal run_x;
    QString prefix;
  };
  const std::vector<Row> rows{{"clipboard-markdown-block-0", 42, 4, ""},
                              {"clipboard-markdown-block-1", 30, -1, QString::fromUtf8("❯ ")},
                              {"clipboard-markdown-block-2", 34, 4, ""},
                              {"clipboard-markdown-block-3", 30, 4, ""},
                              {"clipboard-markdown-block-4", 30, -1, QString::fromUtf8("    ◦ ")}};
  for (const Row& r : rows) {
    QQuickItem* row = w.item(r.name);
    ASSERT_NE(row, nullptr) << r.name;
    EXPECT_EQ(row->height(), r.height) << r.name;
    QQuickItem* prefix = row->findChild<QQuickItem*>("markdown_prefix");
    // The prefix element can be present but inactive, and its glyph is reached through its item
    // property. So active is checked first, and the glyph is read only for rows that should have
    // one.
    const bool has_prefix = prefix && prefix->property("active").toBool();
    EXPECT_EQ(has_prefix, !r.prefix.isEmpty()) << r.name;
    if (has_prefix) {
      QQuickItem* glyph = prefix->property("item").value<QQuickItem*>();
      ASSERT_NE(glyph, nullptr);
      EXPECT_EQ(glyph->property("text").toString(), r.prefix);
      EXPECT_EQ(glyph->property("color").value<QColor>(), QColor("#60CDFF"));
    }
  }
  QQuickItem* quote = w.item("clipboard-markdown-block-1");
  // The quote's glyph starts 12 from the left edge of its row.
  EXPECT_EQ(quote->findChild<QQuickItem*>("markdown_prefix")->mapToItem(quote, QPointF(0, 0)).x(), 12);
  // A row is read as all its runs, and an empty one still by a name.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(quote)->text(QAccessible::Name), "saidhere");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(w.item("clipboard-markdown-block-4"))->text(QAccessible::Name),
            "Blank line");
  QQuickItem* code = w.item("clipboard-markdown-block-2");
  EXPECT_EQ(code->property("color").value<QColor>(), QColor("#1C1C1C"));
  EXPECT_EQ(code->property("radius").toReal(), 4);

  // Run look: find the run texts of a row by their text.
  const auto run_of = [&](const char* row_name, const char* text) -> QQuickItem* {
    std::vector<QQuickItem*> pending{w.item(row_name)};
    while (!pending.empty()) {
      QQuickItem* item = pending.back();
      pending.pop_back();
      // Runs share one object name, so the text is needed to tell them apart.
      if (item->objectName() == "markdown_run" && item->property("text").toString() == QString::fromUtf8(text)) {
        return item;
      }
      for (QQuickItem* child : item->childItems()) pending.push_back(child);
    }
    return nullptr;
  };
  // The block and the run both shape the font: size 24 and weight 700 come with the heading, the
  // italic from the run's own style.
  QQuickItem* big = run_of("clipboard-markdown-block-0", "Big");
  ASSERT_NE(big, nullptr);
  const QFont big_font = big->property("font").value<QFont>();
  EXPECT_EQ(big_font.pixelSize(), 24);
  EXPECT_EQ(big_font.weight(), 700);
  EXPECT_TRUE(big_font.italic());
  QQuickItem* link = run_of("clipboard-markdown-block-1", "here");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->property("color").value<QColor>(), QColor("#60CDFF"));
  QQuickItem* said = run_of("clipboard-markdown-block-1", "said");
  // A plain run beside a link keeps the foreground colour, so the accent belongs to the link run
  // and not to the whole quote. The runs also keep their order from left to right.
  EXPECT_EQ(said->property("color").value<QColor>(), QColor("#FFFFFF"));
  EXPECT_LT(said->mapToScene(QPointF(0, 0)).x(), link->mapToScene(QPointF(0, 0)).x());
  QQuickItem* bold = run_of("clipboard-markdown-block-3", "B");
  // Here the weight comes from the run: the row is ordinary text at 14 pixels, not a heading at
  // 24.
  EXPECT_EQ(bold->property("font").value<QFont>().weight(), 700);
  EXPECT_EQ(bold->property("font").value<QFont>().pixelSize(), 14);
}

}  // namespace
}  // namespace rararodar
