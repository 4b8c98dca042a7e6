// Icons are clipped like the rest of what holds them: an icon of a transformation row that lies outside
// the list's view draws nothing, and the keyboard help hides the whole page, icons included. Each case
// compares the rendered window with one that has nothing there to draw.
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QRect>
#include <QTest>

#include <string>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

TransformationChoiceData choice(int n) {
  TransformationChoiceData row;
  row.transformation_id = "text.sample." + std::to_string(n);
  row.title = "Sample " + std::to_string(n);
  row.category = "text";
  row.description = "row " + std::to_string(n);
  row.available = true;
  row.pinned = n % 2 == 0;
  return row;
}

// The home page with `rows` transformations (many more than fit) and a line under the list, on `page`.
struct IconWindow {
  explicit IconWindow(int rows, const char* page = "home") : main(SystemColorScheme::light, 1000, 760) {
    main.facade().on_localize_text([](const std::string& text) { return text; });
    main.facade().set_runtime_availability_text("capability line under the list");
    std::vector<TransformationChoiceData> choices;
    for (int n = 0; n < rows; ++n) choices.push_back(choice(n));
    main.facade().home_page().set_transformation_choices(choices);
    main.facade().set_current_page(page);
    settle();
  }
  void settle() { main.settle_with_frame(); }
  QImage render() {
    settle();
    return main.window().grabWindow().convertToFormat(QImage::Format_RGB32);
  }
  QRect rect_of(const char* name) {
    QQuickItem* item = main.item(QString::fromUtf8(name));
    EXPECT_NE(item, nullptr) << name;
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect() : QRect();
  }
  OffscreenMainWindow main;
};

// The pixels inside `area` but outside `kept` where two renderings differ, as "x,y" texts.
std::vector<std::string> differing_pixels(const QImage& a, const QImage& b, const QRect& area, const QRect& kept) {
  if (a.size() != b.size()) return {"the sizes differ"};
  std::vector<std::string> differing;
  const QRect inside = area.intersected(a.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (!kept.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) {
        differing.push_back(std::to_string(x) + "," + std::to_string(y));
      }
    }
  }
  return differing;
}

// Rows half in the list's view and rows kept ready just outside it have icons beyond the view's edges,
// where they would land over the capability line and the title: around the view, the window looks as it
// does with an empty list.
TEST(IconClipping, IconsOutsideTheTransformationListsViewDrawNothing) {
  IconWindow empty(0);
  const QImage without_rows = empty.render();
  for (double offset : {0.0, 5 * 56.0 + 20}) {
    SCOPED_TRACE(offset);
    IconWindow w(40);
    QQuickItem* list = w.main.item(QStringLiteral("transformation-list"));
    ASSERT_NE(list, nullptr);
    list->setProperty("contentY", list->property("originY").toDouble() + offset);
    const QImage with_rows = w.render();
    const QRect view = w.rect_of("transformation-list");
    ASSERT_EQ(view, empty.rect_of("transformation-list"));
    EXPECT_EQ(differing_pixels(with_rows, without_rows, with_rows.rect(), view), std::vector<std::string>{});
  }
}

// Beside the help's panel the page area shows nothing of the page, the icons of its list included: it
// looks as it does with no page at all.
TEST(IconClipping, TheKeyboardHelpHidesThePageWithItsIcons) {
  IconWindow w(40);
  IconWindow no_page(0, "");
  w.main.facade().set_shortcut_help_visible(true);
  no_page.main.facade().set_shortcut_help_visible(true);
  const QRect pages = w.rect_of("page_area");
  const QRect panel = w.rect_of("shortcut_help_panel");
  ASSERT_EQ(panel, no_page.rect_of("shortcut_help_panel"));
  EXPECT_EQ(differing_pixels(w.render(), no_page.render(), pages, panel), std::vector<std::string>{});
}

}  // namespace
}  // namespace rararodar
