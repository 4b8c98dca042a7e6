// The real program on the display at the screen scales a user can choose: the navigation's history icon is
// drawn whole at each, where it was once shifted out of its box or left out.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/journeys/program_journey.h"

namespace rararodar {
namespace {

// Where an icon's ink lies in its box, in the icon's 24-unit view box.
struct InkBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The pixels of `box` that stand out from its corner (the button's background) by more than a third of
// the full range in some channel; nothing when there are none.
std::optional<InkBox> ink_in(const QImage& screen, const ScreenRect& box) {
  const QColor background = screen.pixelColor(box.x, box.y);
  int left = box.width, top = box.height, right = -1, bottom = -1;
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      const QColor c = screen.pixelColor(box.x + x, box.y + y);
      const int difference = std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                                       std::abs(c.blue() - background.blue())});
      if (difference <= 85) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  const double unit = box.width / 24.0;
  return InkBox{left / unit, top / unit, (right + 1) / unit, (bottom + 1) / unit};
}

class ScaledIcons : public ProgramJourney {
 protected:
  void TearDown() override {
    ::unsetenv("QT_SCALE_FACTOR");
    ProgramJourney::TearDown();
  }
  // The history tab's icon as the program at `scale` shows it.
  std::optional<InkBox> history_icon_at(const std::string& scale) {
    ::setenv("QT_SCALE_FACTOR", scale.c_str(), 1);
    program_ = start_child({RARARODAR_EXECUTABLE});
    EXPECT_TRUE(wait_for_started()) << "the program did not start";
    press("ctrl+shift+v");
    EXPECT_TRUE(wait_for([&] { return window_shown(); })) << "the main hotkey showed nothing";
    std::optional<ControlRect> icon;
    EXPECT_TRUE(wait_for([&] { return (icon = settled_control("history-button-icon")) && icon->in_view(); }))
        << "no history icon is shown";
    const auto file = screenshot_folder() / ("scaled-icons-" + scale + ".png");
    (void)run({"import", "-window", "root", file.string()});
    stop_child(program_);
    program_ = -1;
    const QImage screen(QString::fromStdString(file.string()));
    if (!icon || screen.isNull()) return std::nullopt;
    return ink_in(screen, icon->rect);
  }
};

// The history icon is a circle of radius 8.5 round the box's centre with an arrowhead at its upper left,
// stroked 1.6 units wide: its ink reaches from about 2 to 22 units across and down. Clipped or shifted, it
// loses an edge; not drawn, it has none.
TEST_F(ScaledIcons, TheHistoryIconIsDrawnWholeAtEachScale) {
  for (const std::string scale : {"1", "1.25", "1.5", "2"}) {
    SCOPED_TRACE("QT_SCALE_FACTOR=" + scale);
    const auto ink = history_icon_at(scale);
    ASSERT_TRUE(ink) << "the history icon draws nothing";
    EXPECT_NEAR(ink->left, 2.2, 1.0);
    EXPECT_NEAR(ink->top, 2.7, 1.0);
    EXPECT_NEAR(ink->right, 21.3, 1.0);
    EXPECT_NEAR(ink->bottom, 21.3, 1.0);
  }
}

}  // namespace
}  // namespace rararodar
