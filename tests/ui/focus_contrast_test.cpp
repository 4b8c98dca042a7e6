// What a keyboard user and a low-vision user see, sampled from the rendered window in both themes: a focus
// ring stands out at 4.5:1 from the page outside it and from the button's fill inside it, also on the
// accent fill of a primary button and of the current tab, and on the settings page's combo boxes; switches,
// check boxes and combo boxes show the ring the buttons have, also with keys given back after a dialog; the
// home page's detail field marks the focus; texts and icons on an accent fill keep 4.5:1.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "offscreen_window.h"
#include "support/contrast.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

double contrast(QColor a, QColor b) { return test::contrast_ratio(a, b); }

struct Window {
  explicit Window(SystemColorScheme scheme, const char* page) : main(scheme, 1000, 760) {
    main.facade().on_localize_text([](const std::string& text) { return text; });
    main.facade().set_current_page(page);
    main.window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    main.settle_with_frame();
  }
  QRect rect_of(const char* name) {
    QQuickItem* item = main.item(QString::fromUtf8(name));
    EXPECT_NE(item, nullptr) << name;
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect() : QRect();
  }
  void focus(const char* name) {
    QQuickItem* item = main.item(QString::fromUtf8(name));
    ASSERT_NE(item, nullptr) << name;
    QMetaObject::invokeMethod(item, "take_focus");
  }
  QImage render() {
    main.settle_with_frame();
    return main.window().grabWindow().convertToFormat(QImage::Format_RGB32);
  }
  OffscreenMainWindow main;
};

// The ring at the middle of the button's left edge: its outermost pixel against the page just outside,
// its innermost pixel against the fill further in (the first pixel, walking in, that has the fill's colour
// ends the ring).
void expect_visible_ring(const QImage& image, const QRect& button) {
  const int y = button.center().y();
  const QColor outside = image.pixelColor(button.left() - 1, y);
  const QColor fill = image.pixelColor(button.left() + 6, y);
  int inner = button.left();
  while (inner + 1 < button.left() + 6 && image.pixelColor(inner + 1, y) != fill) ++inner;
  EXPECT_GE(contrast(image.pixelColor(button.left(), y), outside), 4.5)
      << "ring " << image.pixelColor(button.left(), y).name().toStdString() << " on the page "
      << outside.name().toStdString();
  EXPECT_GE(contrast(image.pixelColor(inner, y), fill), 4.5)
      << "ring " << image.pixelColor(inner, y).name().toStdString() << " on the fill " << fill.name().toStdString();
}

// The shared ring (2 px, outside its control's frame): both of its pixels stand out from the page round it, on
// every side.
void expect_ring_stands_out(const QImage& image, const QQuickItem& ring) {
  const QRect r = ring.mapRectToScene(QRectF(0, 0, ring.width(), ring.height())).toAlignedRect();
  const QColor page = image.pixelColor(r.left() - 2, r.center().y());
  const struct {
    const char* side;
    QPoint outer, inner;
  } sides[] = {{"left", {r.left(), r.center().y()}, {r.left() + 1, r.center().y()}},
               {"right", {r.right(), r.center().y()}, {r.right() - 1, r.center().y()}},
               {"top", {r.center().x(), r.top()}, {r.center().x(), r.top() + 1}},
               {"bottom", {r.center().x(), r.bottom()}, {r.center().x(), r.bottom() - 1}}};
  for (const auto& side : sides) {
    EXPECT_GE(contrast(image.pixelColor(side.outer), page), 4.5) << side.side << " outer pixel";
    EXPECT_GE(contrast(image.pixelColor(side.inner), page), 4.5) << side.side << " inner pixel";
  }
}

// The strongest contrast of any pixel in `area` against `background`: the core of a glyph or a stroke.
double strongest_contrast(const QImage& image, const QRect& area, QColor background) {
  double best = 1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, contrast(image.pixelColor(x, y), background));
  }
  return best;
}

TEST(FocusContrast, FocusRingsStandOutOnThePageAndOnTheAccentFill) {
  for (const auto scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    SCOPED_TRACE(scheme == SystemColorScheme::dark ? "dark" : "light");
    // The current tab (accent fill), a tab beside it, and "新規作成" (primary).
    for (const char* name : {"home-button", "history-button"}) {
      SCOPED_TRACE(name);
      Window w(scheme, "home");
      w.focus(name);
      expect_visible_ring(w.render(), w.rect_of(name));
    }
    Window snippets(scheme, "snippets");
    snippets.focus("snippet-add");
    SCOPED_TRACE("snippet-add");
    expect_visible_ring(snippets.render(), snippets.rect_of("snippet-add"));
  }
}

// The combo box on the settings page, reached by Tab: its frame.
TEST(FocusContrast, SettingsComboBoxReachedByTabShowsARing) {
  for (const auto scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    SCOPED_TRACE(scheme == SystemColorScheme::dark ? "dark" : "light");
    Window w(scheme, "settings");
    w.main.window().resize(1000, 1400);  // the AI section wholly in view
    QQuickItem* control = w.main.item(QStringLiteral("settings-ai-provider"));
    ASSERT_NE(control, nullptr);
    control->forceActiveFocus(Qt::TabFocusReason);
    auto* frame = control->property("background").value<QQuickItem*>();
    ASSERT_NE(frame, nullptr);
    const QImage image = w.render();
    expect_visible_ring(image, frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height())).toAlignedRect());
  }
}

// A switch's track, a check box's box and a combo box's box, reached by Tab, draw the shared ring 2 px outside
// their frame, 2 px wide as on the buttons.
TEST(FocusContrast, SwitchesCheckBoxesAndComboBoxesReachedByTabShowTheSharedRing) {
  for (const auto scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    SCOPED_TRACE(scheme == SystemColorScheme::dark ? "dark" : "light");
    for (const char* name : {"settings-compact-mode", "settings-ai-smart-actions-consent", "settings-ai-provider"}) {
      SCOPED_TRACE(name);
      Window w(scheme, "settings");
      w.main.window().resize(1000, 1400);
      QQuickItem* control = w.main.item(QString::fromUtf8(name));
      ASSERT_NE(control, nullptr);
      QQuickItem* ring = control->findChild<QQuickItem*>(QStringLiteral("focus_ring"));
      ASSERT_NE(ring, nullptr) << "no focus ring";
      EXPECT_FALSE(ring->isVisible()) << "a ring before the focus came";
      // Reached as a keyboard user reaches it: Tab from the control before it.
      control->nextItemInFocusChain(false)->forceActiveFocus(Qt::TabFocusReason);
      QTest::keyClick(&w.main.window(), Qt::Key_Tab);
      ASSERT_TRUE(control->hasActiveFocus()) << "Tab did not reach it";
      const QImage image = w.render();
      ASSERT_TRUE(ring->isVisible()) << "no ring with the focus";
      expect_ring_stands_out(image, *ring);
    }
  }
}

// The keys given to a toolkit control otherwise than by Tab (back from a dialog such as the consent question,
// back from its own list, with the window) show its ring as Tab does, for the next Space acts on it; a click
// alone shows none.
TEST(FocusContrast, ToolkitControlsGivenTheKeysOtherwiseThanByAClickShowTheirRing) {
  const struct {
    const char* how;
    Qt::FocusReason reason;
    bool ring;
  } ways[] = {{"back from a dialog", Qt::OtherFocusReason, true},
              {"back from its list", Qt::PopupFocusReason, true},
              {"with the window", Qt::ActiveWindowFocusReason, true},
              {"by a click", Qt::MouseFocusReason, false}};
  for (const char* name : {"settings-ai-smart-actions-consent", "settings-compact-mode", "settings-ai-provider"}) {
    SCOPED_TRACE(name);
    Window w(SystemColorScheme::light, "settings");
    w.main.window().resize(1000, 1400);
    QQuickItem* control = w.main.item(QString::fromUtf8(name));
    ASSERT_NE(control, nullptr);
    QQuickItem* ring = control->findChild<QQuickItem*>(QStringLiteral("focus_ring"));
    ASSERT_NE(ring, nullptr) << "no focus ring";
    for (const auto& way : ways) {
      SCOPED_TRACE(way.how);
      control->nextItemInFocusChain(false)->forceActiveFocus(Qt::TabFocusReason);
      ASSERT_FALSE(ring->isVisible()) << "a ring without the focus";
      control->forceActiveFocus(way.reason);
      ASSERT_TRUE(control->hasActiveFocus());
      const QImage image = w.render();
      EXPECT_EQ(ring->isVisible(), way.ring);
      if (way.ring) expect_ring_stands_out(image, *ring);
    }
  }
}

// The home page's detail field is a Tab stop: with the keys its frame takes the focus colour, which stands out
// from the page, as a text field's does.
TEST(FocusContrast, TheHomePagesDetailFieldMarksTheFocus) {
  for (const auto scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    SCOPED_TRACE(scheme == SystemColorScheme::dark ? "dark" : "light");
    Window w(scheme, "home");
    w.main.facade().home_page().set_preview_detail_text("JSON preview, 12 UTF-8 bytes");
    QQuickItem* field = w.main.item(QStringLiteral("clipboard-detail"));
    ASSERT_NE(field, nullptr);
    const QRect rect = w.rect_of("clipboard-detail");
    const QPoint frame(rect.left(), rect.center().y());
    const QColor page = w.render().pixelColor(rect.left() - 3, rect.center().y());
    const QColor resting = w.render().pixelColor(frame);
    field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->hasActiveFocus());
    const QColor focused = w.render().pixelColor(frame);
    EXPECT_NE(focused, resting) << "the frame stays " << resting.name().toStdString() << " with the keys";
    EXPECT_GE(contrast(focused, page), 4.5) << "frame " << focused.name().toStdString() << " on the page "
                                            << page.name().toStdString();
  }
}

TEST(FocusContrast, TextsAndIconsOnTheAccentFillKeepTheirContrast) {
  for (const auto scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    SCOPED_TRACE(scheme == SystemColorScheme::dark ? "dark" : "light");
    Window w(scheme, "home");
    QImage image = w.render();
    // The current tab: its icon above, its label below, on the accent fill.
    const QRect tab = w.rect_of("home-button");
    const QColor fill = image.pixelColor(tab.left() + 3, tab.center().y());
    EXPECT_GE(strongest_contrast(image, tab.adjusted(4, 4, -4, -tab.height() / 2), fill), 4.5) << "tab icon";
    EXPECT_GE(strongest_contrast(image, tab.adjusted(4, tab.height() / 2 + 6, -4, -4), fill), 4.5) << "tab label";

    // The selected history row: its title and the flat pin button over the row's accent fill.
    HistoryRowData row;
    row.item_id = "r";
    row.preview_text = "a copied line";
    row.kind_label = "Text";
    row.title = "a copied line";
    row.has_text = row.has_source_data = true;
    w.main.facade().history_page().set_history_rows({row});
    w.main.facade().set_current_page("history");
    w.main.facade().history_page().set_history_selected_index(0);
    image = w.render();
    const QRect pin = w.rect_of("history-pin-r");
    const QColor row_fill = image.pixelColor(pin.right() + 3, pin.top() + 1);
    EXPECT_GE(strongest_contrast(image, pin.adjusted(2, 2, -2, -2), row_fill), 4.5) << "pin icon";
  }
}

// The text fields and areas follow the scheme: in the dark one a field is dark under the dialog's light texts,
// in both its text keeps 4.5:1 on its box. Each field holds a few letters at its left; its box is sampled
// at its right end, clear of them.
TEST(FocusContrast, TextFieldsFollowTheSchemeAndTheirTextReads) {
  const struct {
    const char* opening;  // the property that opens the dialog
    std::vector<const char*> fields;
  } dialogs[] = {
      {"snippet_editor_visible",
       {"snippet-title-input", "snippet-group-input", "snippet-content-input", "snippet-memo-input"}},
      {"custom_ai_editor_visible", {"custom-ai-name", "custom-ai-description", "custom-ai-prompt"}},
  };
  for (const auto scheme : {SystemColorScheme::light, SystemColorScheme::dark}) {
    const bool dark = scheme == SystemColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    for (const auto& dialog : dialogs) {
      SCOPED_TRACE(dialog.opening);
      Window w(scheme, "snippets");
      w.main.set_root_property(dialog.opening, true);
      w.main.settle_with_frame();
      for (const char* name : dialog.fields) w.main.item(QString::fromUtf8(name))->setProperty("text", "Abc");
      const QImage image = w.render();
      for (const char* name : dialog.fields) {
        SCOPED_TRACE(name);
        const QRect field = w.rect_of(name);
        ASSERT_FALSE(field.isEmpty());
        const QColor box = image.pixelColor(field.right() - 6, field.top() + 6);
        EXPECT_EQ(box.lightnessF() < 0.3, dark) << "the box is " << box.name().toStdString();
        EXPECT_GE(strongest_contrast(image, QRect(field.left() + 3, field.top() + 3, 40, field.height() - 6), box), 4.5)
            << "text on " << box.name().toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace rararodar
