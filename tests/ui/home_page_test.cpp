// The home page driven through the window facade: which children exist for each clipboard state, the
// transformation rows' activation, the splitters and the list scrolling.
#include <gtest/gtest.h>

#include "ui/ui_palette.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "offscreen_window.h"
#include "ui/preview_image_provider.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// A window with the defaults these tests share, plus lookups by object name. A missing name gives
// false, an invalid QVariant or a null pointer, so a test can also assert that something does not
// exist.
struct HomeWindow {
  // The default size is wide enough for the side-by-side arrangement; tests that check exact pane
  // lengths pass 1124 instead, which leaves the page 1000 wide.
  HomeWindow(int width = 1000, int height = 760) : main(SystemColorScheme::light, width, height) {
    // Handing each text back unchanged lets the assertions compare with the source strings. It
    // also keeps texts visible that would vanish if they localized to nothing, such as the idle
    // smart-actions state.
    main.facade().on_localize_text([](const std::string& text) { return text; });
    QCoreApplication::processEvents();
  }
  bool exists(const char* name) { return main.object(QString::fromUtf8(name)) != nullptr; }
  // An absent object reads as an invalid QVariant, which converts to an empty string or false
  // instead of dereferencing null.
  QVariant property_of(const char* name, const char* property) {
    QObject* object = main.object(QString::fromUtf8(name));
    return object ? object->property(property) : QVariant();
  }
  // The returned interface belongs to Qt's accessibility cache, so callers must not delete it.
  QAccessibleInterface* accessible(const char* name) {
    QQuickItem* item = main.item(QString::fromUtf8(name));
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  }
  // Call this after changing state and before looking up items or reading geometry, because
  // children come and go with the state.
  void settle() { main.settle_with_frame(); }
  OffscreenMainWindow main;
};

// Builds one transformation row. Two fields are derived instead of passed: the category comes from
// the id, and the suggested flag is set when the suggestion text is not empty.
TransformationChoiceData choice(std::string id, std::string title, bool available = true, std::string description = "",
                                std::string suggestion = "", bool pinned = false) {
  TransformationChoiceData row;
  row.transformation_id = std::move(id);
  row.title = std::move(title);
  // Reads the id from the row because the parameter has already been moved from. The category is
  // the part before the first dot, so "text.json.format" gives "text"; an id without a dot would
  // become the category as a whole.
  row.category = row.transformation_id.substr(0, row.transformation_id.find('.'));
  row.description = std::move(description);
  row.suggestion = std::move(suggestion);
  row.suggested = !row.suggestion.empty();
  row.available = available;
  row.pinned = pinned;
  return row;
}

// Applies each state to a new window, then checks which named children exist, which do not, and
// what the heading says.
TEST(HomePage, ChildrenFollowTheClipboardState) {
  struct Case {
    const char* description;
    std::function<void(MainWindow&)> apply;
    std::vector<const char*> present;
    std::vector<const char*> absent;
    const char* heading;
  };
  // Sets the four availability flags and the shown format independently, so a case can combine
  // them freely. The flags decide which chips exist, the shown format decides the preview and the
  // heading.
  const auto formats = [](MainWindow& w, bool text, bool html, bool image, bool files, const char* shown) {
    w.home_page().set_clipboard_has_text(text);
    w.home_page().set_clipboard_has_html(html);
    w.home_page().set_clipboard_has_image(image);
    w.home_page().set_clipboard_has_files(files);
    w.home_page().set_preview_format(shown);
  };
  // The chip row needs at least two available formats: text alone, files alone or an image alone
  // has none, while text with HTML gets exactly those two chips. The heading follows the shown
  // format, and an unknown format falls back to the text heading.
  const std::vector<Case> cases = {
      {"before the first load",
       [](MainWindow&) {},
       {"clipboard-preview-scroll", "clipboard-detail", "home-splitter", "smart-actions-state"},
       {"clipboard-image-preview", "preview_mode_buttons", "format_chip_row", "clipboard-color-swatch",
        "home-stack-splitter", "smart-actions-cancel"},
       "テキストが検出されました"},
      {"plain text only",
       [&](MainWindow& w) { formats(w, true, false, false, false, "text"); },
       {"clipboard-preview-scroll"},
       {"format_chip_row", "preview_mode_buttons", "clipboard-image-preview"},
       "テキストが検出されました"},
      {"text and HTML showing HTML",
       [&](MainWindow& w) { formats(w, true, true, false, false, "html"); },
       {"clipboard-format-text", "clipboard-format-html", "clipboard-html-rich-preview", "clipboard-preview-scroll"},
       {"clipboard-format-image", "clipboard-format-files", "clipboard-text-rich-toggle"},
       "HTMLが検出されました"},
      {"all four formats showing the image without a preview image",
       [&](MainWindow& w) { formats(w, true, true, true, true, "image"); },
       {"clipboard-format-image", "clipboard-format-text", "clipboard-format-html", "clipboard-format-files",
        "clipboard-image-preview", "clipboard_image_state"},
       {"clipboard-preview-scroll", "clipboard_image", "preview_mode_buttons"},
       "画像が検出されました"},
      {"an image with its preview image",
       [&](MainWindow& w) {
         formats(w, false, false, true, false, "image");
         QImage image(40, 20, QImage::Format_ARGB32);
         image.fill(Qt::red);
         w.home_page().set_preview_image(image);
         // The image and its availability are separate properties. With the flag set the image
         // element replaces the state line, which the case before this one expects while the flag
         // is still unset.
         w.home_page().set_preview_image_available(true);
       },
       {"clipboard_image", "clipboard-image-preview"},
       {"clipboard_image_state", "format_chip_row", "clipboard-preview-scroll"},
       "画像が検出されました"},
      {"files",
       [&](MainWindow& w) { formats(w, false, false, false, true, "files"); },
       {"clipboard-preview-scroll"},
       {"preview_mode_buttons", "clipboard-image-preview", "format_chip_row"},
       "ファイルが検出されました"},
      {"a format in upper case is not HTML",
       [&](MainWindow& w) { formats(w, false, true, false, false, "HTML"); },
       {"clipboard-preview-scroll"},
       {"preview_mode_buttons"},
       "テキストが検出されました"},
      {"text with a rich preview available",
       [&](MainWindow& w) {
         formats(w, true, false, false, false, "text");
         // Availability alone brings up the toggle. The tree and Markdown buttons stay away until
         // the preview is also enabled and has content of their kind.
         w.home_page().set_rich_preview_available(true);
       },
       {"clipboard-text-rich-toggle"},
       {"clipboard-json-tree-open", "clipboard-markdown-open", "clipboard-html-rich-preview"},
       "テキストが検出されました"},
      {"rich preview on with JSON rows only",
       [&](MainWindow& w) {
         formats(w, true, false, false, false, "text");
         w.home_page().set_rich_preview_available(true);
         // Enabled with JSON rows but no Markdown content, so just one of the two open buttons may
         // appear.
         w.home_page().set_rich_preview_enabled(true);
         w.home_page().set_json_tree_rows({JsonTreeRowData{"$", "{}", "object", 0, true, true}});
       },
       {"clipboard-text-rich-toggle", "clipboard-json-tree-open"},
       {"clipboard-markdown-open"},
       "テキストが検出されました"},
      {"rich preview on while HTML is shown",
       [&](MainWindow& w) {
         // The rich text controls belong to the text format. Even with the preview available,
         // enabled and filled with rows, showing HTML must hide them.
         formats(w, true, true, false, false, "html");
         w.home_page().set_rich_preview_available(true);
         w.home_page().set_rich_preview_enabled(true);
         w.home_page().set_json_tree_rows({JsonTreeRowData{"$", "{}", "object", 0, true, true}});
       },
       {"clipboard-html-rich-preview"},
       {"clipboard-text-rich-toggle", "clipboard-json-tree-open"},
       "HTMLが検出されました"},
      {"a colour value",
       [&](MainWindow& w) {
         formats(w, true, false, false, false, "text");
         w.home_page().set_preview_text("#FF0000");
         w.home_page().set_preview_color(QColor("#FF0000"));
         w.home_page().set_color_preview_available(true);
       },
       {"clipboard-color-swatch"},
       {},
       "テキストが検出されました"},
      {"a running recommendation",
       [](MainWindow& w) { w.set_smart_actions_running(true); },
       {"smart-actions-cancel", "smart-actions-state"},
       {},
       "テキストが検出されました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // A new window per case keeps flags set by one case from leaking into the next.
    HomeWindow home;
    c.apply(home.main.facade());
    home.settle();
    // EXPECT instead of ASSERT, so one run reports each wrong child of a case and not just the
    // first.
    for (const char* name : c.present) EXPECT_TRUE(home.exists(name)) << name << " missing";
    for (const char* name : c.absent) EXPECT_FALSE(home.exists(name)) << name << " present";
    EXPECT_EQ(home.property_of("clipboard-detected-heading", "text").toString(), QString::fromUtf8(c.heading));
  }
}

// The chips show state but do not own it: a click asks for a format through the callback, and the
// highlight moves when the preview format property is written.
TEST(HomePage, ChipsAreSelectedByTheShownFormatAndAskForTheirFormat) {
  HomeWindow home;
  MainWindow& w = home.main.facade();
  std::vector<std::string> asked;
  w.home_page().on_clipboard_format_selected([&](const std::string& format) { asked.push_back(format); });
  w.home_page().set_clipboard_has_text(true);
  w.home_page().set_clipboard_has_html(true);
  w.home_page().set_preview_format("other");
  home.settle();
  QQuickItem* text_chip = home.main.item("clipboard-format-text");
  QQuickItem* html_chip = home.main.item("clipboard-format-html");
  ASSERT_TRUE(text_chip && html_chip);
  // Compared in scene coordinates, because an item's own x is relative to its parent.
  EXPECT_LT(text_chip->mapToScene({0, 0}).x(), html_chip->mapToScene({0, 0}).x());
  EXPECT_FALSE(text_chip->property("primary").toBool());  // nothing shown that a chip carries
  EXPECT_FALSE(html_chip->property("primary").toBool());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(html_chip)->text(QAccessible::Name), QStringLiteral("HTML"));

  QTest::mouseClick(&home.main.window(), Qt::LeftButton, {}, html_chip->mapToScene({10, 10}).toPoint());
  EXPECT_EQ(asked, (std::vector<std::string>{"html"}));
  EXPECT_FALSE(html_chip->property("primary").toBool());  // the chip waits for the logic
  // Here the test plays the part of the logic and answers the request, which is what turns the
  // chip primary.
  w.home_page().set_preview_format("html");
  home.settle();
  EXPECT_TRUE(html_chip->property("primary").toBool());
  QTest::keyClick(&home.main.window(), Qt::Key_Space, Qt::ShiftModifier);  // focused by the click
  QTest::mouseClick(&home.main.window(), Qt::RightButton, {}, text_chip->mapToScene({10, 10}).toPoint());
  // The second entry comes from Shift+Space on the focused HTML chip. The right click on the text
  // chip adds nothing; otherwise "text" would be the last entry.
  EXPECT_EQ(asked, (std::vector<std::string>{"html", "html"}));
}

// Activating a row must write the selected index, then the selected id, and then ask for the run,
// whichever input is used. The two change signals and the run callback append to one list, so
// their relative order can be compared.
TEST(HomePage, RowActivationSelectsThenRunsOnce) {
  HomeWindow home;
  MainWindow& w = home.main.facade();
  w.home_page().set_transformation_choices({choice("text.case.upper", "大文字"), choice("text.json.format", "JSON整形"),
                                            choice("image.save", "画像を保存", false)});
  // One run request together with the selection as it stood during the callback. Reading the
  // selection after the callback returned could not show that it was written first.
  struct Run {
    std::string id, text;
    bool loaded;
    int index_at_call;
    std::string selected_at_call;
  };
  std::vector<Run> runs;
  std::vector<std::string> pins;
  std::vector<std::string> writes;  // in the order the window saw them
  QObject::connect(w.home_page().properties(), &HomePageProperties::transformation_selected_index_changed,
                   [&] { writes.push_back("index"); });
  QObject::connect(w.home_page().properties(), &HomePageProperties::selected_transformation_id_changed,
                   [&] { writes.push_back("id"); });
  w.home_page().on_run_transformation_requested([&](const std::string& id, const std::string& text, bool loaded) {
    writes.push_back("run");
    runs.push_back({id, text, loaded, w.home_page().get_transformation_selected_index(),
                    w.home_page().get_selected_transformation_id()});
  });
  w.home_page().on_toggle_transformation_pin_requested([&](const std::string& id) { pins.push_back(id); });
  home.settle();

  using Activate = std::function<void(QQuickItem*)>;
  // Three input paths to the same activation: pointer, keyboard and assistive technology. Each has
  // to give the same writes and a single run.
  const std::vector<std::pair<const char*, Activate>> ways = {
      {"click",
       [&](QQuickItem* button) {
         QTest::mouseClick(&home.main.window(), Qt::LeftButton, {}, button->mapToScene({30, 20}).toPoint());
       }},
      {"space",
       [&](QQuickItem* button) {
         QMetaObject::invokeMethod(button, "take_focus");
         QTest::keyClick(&home.main.window(), Qt::Key_Space);
       }},
      {"accessible press",
       [&](QQuickItem* button) {
         QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
             QAccessibleActionInterface::pressAction());
       }},
  };
  for (const auto& [way, activate] : ways) {
    SCOPED_TRACE(way);
    runs.clear();
    // Puts the selection back to no index and another row's id, so that activating the JSON row
    // changes both values in each round. Without this the second and third rounds would start with
    // that row already selected.
    w.home_page().set_transformation_selected_index(-1);
    w.home_page().set_selected_transformation_id("text.case.upper");
    home.settle();
    // Cleared after the reset, since the two assignments above can log "index" and "id"
    // themselves.
    writes.clear();
    QQuickItem* json = home.main.item("transform-choice-text.json.format");
    ASSERT_NE(json, nullptr);
    EXPECT_FALSE(json->property("checked").toBool());
    activate(json);
    home.settle();
    // ASSERT, because the following lines index runs[0], which would be out of range if no run had
    // been requested.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, "text.json.format");
    // A row asks for its run with an empty text and the loaded flag set; it does not pass the
    // preview text along.
    EXPECT_EQ(runs[0].text, "");
    EXPECT_TRUE(runs[0].loaded);
    EXPECT_EQ(runs[0].index_at_call, 1);  // both written before the run is asked for
    EXPECT_EQ(runs[0].selected_at_call, "text.json.format");
    EXPECT_EQ(writes, (std::vector<std::string>{"index", "id", "run"}));
    EXPECT_TRUE(json->property("checked").toBool());
    EXPECT_FALSE(home.main.item("transform-choice-text.case.upper")->property("checked").toBool());

    // An unavailable row does not react; its pin still does.
    QQuickItem* unavailable = home.main.item("transform-choice-image.save");
    ASSERT_NE(unavailable, nullptr);
    activate(unavailable);
    home.settle();
    // Still the one run from the JSON row, and the selected id is unchanged as well, so the
    // unavailable row neither runs nor takes the selection.
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(w.home_page().get_selected_transformation_id(), "text.json.format");
  }
  pins.clear();
  QQuickItem* pin = home.main.item("transform-pin-image.save");
  ASSERT_NE(pin, nullptr);
  QTest::mouseClick(&home.main.window(), Qt::LeftButton, {}, pin->mapToScene({20, 20}).toPoint());
  // The pin reports the id of its own row even though that row cannot run.
  EXPECT_EQ(pins, (std::vector<std::string>{"image.save"}));
}

TEST(HomePage, RowTextsLabelsAndHighlight) {
  HomeWindow home;
  MainWindow& w = home.main.facade();
  // Matches no row, so the primary state checked below cannot come from the selection.
  w.home_page().set_selected_transformation_id("none");
  w.home_page().set_transformation_choices(
      {choice("text.case.upper", "大文字"),
       choice("text.json.format", "JSON整形", true, "JSONを読みやすくインデント整形します", "JSON形式を検出しました",
              true),
       choice("html.x", "Other", true, "desc")});
  home.settle();
  QAccessibleInterface* plain = home.accessible("transform-choice-text.case.upper");
  QAccessibleInterface* suggested = home.accessible("transform-choice-text.json.format");
  ASSERT_TRUE(plain && suggested);
  // The accessible name is the title, a comma and space, then the description, with ", pinned"
  // added for a pinned row. An empty description therefore leaves the trailing separator.
  EXPECT_EQ(plain->text(QAccessible::Name), QString::fromUtf8("大文字, ")) << "the separator also without a description";
  EXPECT_EQ(suggested->text(QAccessible::Name),
            QString::fromUtf8("JSON整形, JSONを読みやすくインデント整形します, pinned"));
  EXPECT_TRUE(plain->state().checkable);
  // The pin button names the action it would perform, so a pinned row says "Unpin" and an unpinned
  // one "Pin".
  EXPECT_EQ(home.accessible("transform-pin-text.json.format")->text(QAccessible::Name),
            QString::fromUtf8("Unpin JSON整形"));
  EXPECT_EQ(home.accessible("transform-pin-text.case.upper")->text(QAccessible::Name), QString::fromUtf8("Pin 大文字"));
  EXPECT_TRUE(home.main.item("transform-choice-text.json.format")->property("primary").toBool());
  EXPECT_FALSE(home.main.item("transform-choice-text.case.upper")->property("primary").toBool());
  EXPECT_TRUE(home.main.item("transform-pin-text.json.format")->property("primary").toBool());
  // Second lines: the suggestion wins over the description; a one-line row centres its title.
  QList<QQuickItem*> titles;
  // All rows use the same object name for their title, so a lookup by name cannot tell them apart;
  // the walk collects them from the whole item tree. It is a std::function because a lambda cannot
  // name itself in order to recurse.
  std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
    if (item->objectName() == QStringLiteral("transform_choice_title")) titles.append(item);
    for (QQuickItem* child : item->childItems()) collect(child);
  };
  collect(home.main.window().contentItem());
  ASSERT_EQ(titles.size(), 3);
  std::vector<std::tuple<QString, double>> title_positions;
  for (QQuickItem* title : titles) title_positions.emplace_back(title->property("text").toString(), title->y());
  // The order of child items need not match the row order, so the pairs are sorted by text before
  // the comparison. The expected list is in that sorted order too, with the Latin titles ahead of
  // the Japanese one.
  std::sort(title_positions.begin(), title_positions.end());
  // A title with a second line sits at y 6, one without at y 16. The JSON row has its second line
  // from a suggestion or description, "Other" from its description.
  EXPECT_EQ(title_positions, (std::vector<std::tuple<QString, double>>{
                                 {QString::fromUtf8("JSON整形"), 6}, {QStringLiteral("Other"), 6},
                                 {QString::fromUtf8("大文字"), 16}}));
  // A category that is not one of the five kinds gets the filled default icon.
  EXPECT_TRUE(home.property_of("transform-choice-icon-html.x", "filled").toBool());
  EXPECT_FALSE(home.property_of("transform-choice-icon-text.case.upper", "filled").toBool());
}

// A selected row normally draws its title in the accent foreground. A row that is selected but
// unavailable has no accent fill, so its title must keep the page text colour to stay readable.
TEST(HomePage, ASelectedRowThatCannotRunKeepsThePageTextOnItsGrey) {
  HomeWindow home;
  MainWindow& w = home.main.facade();
  w.home_page().set_transformation_choices(
      {choice("ai.summary", "要約", false, "AIで要約します"), choice("text.case.upper", "大文字")});
  // Both colours come from the palette of the loaded window, so the test does not depend on their
  // actual values.
  const QColor text = home.main.loaded.palette->palette_text();
  const QColor on_accent = home.main.loaded.palette->palette_accent_foreground();
  for (const char* selected : {"ai.summary", "text.case.upper"}) {
    SCOPED_TRACE(selected);
    w.home_page().set_selected_transformation_id(selected);
    home.settle();
    QList<QQuickItem*> titles;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
      if (item->objectName() == QStringLiteral("transform_choice_title")) titles.append(item);
      for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(home.main.window().contentItem());
    for (QQuickItem* title : titles) {
      const bool is_selected = title->property("text").toString() ==
                               QString::fromUtf8(std::string(selected) == "ai.summary" ? "要約" : "大文字");
      // True for at most one title per round. With "ai.summary" selected no title qualifies and
      // both must use the page text colour; with "text.case.upper" selected just that row's title
      // uses the accent foreground.
      const bool on_fill = is_selected && std::string(selected) != "ai.summary";
      EXPECT_EQ(title->property("color").value<QColor>(), on_fill ? on_accent : text)
          << title->property("text").toString().toStdString();
    }
  }
}

// One key press on a splitter: the share written beforehand, the share expected afterwards, and
// whether the band consumed the event or left it to travel on.
struct SplitterCase {
  const char* description;
  int key;
  Qt::KeyboardModifiers modifiers;
  double start;
  double expected;
  bool accepted;
};

// The band is exposed as a slider whose values are percentages. Keys, accessible actions and the
// decrement button all move the same window property.
TEST(HomePage, SideBySideSplitterKeysAndValues) {
  HomeWindow home(1124, 760);  // page 1000 wide
  QQuickItem* band = home.main.item("home-splitter");
  ASSERT_NE(band, nullptr);
  QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(band);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->role(), QAccessible::Slider);
  EXPECT_EQ(slider->text(QAccessible::Name), QString::fromUtf8("プレビューと操作の幅を調整"));
  ASSERT_NE(slider->valueInterface(), nullptr);
  EXPECT_EQ(slider->valueInterface()->currentValue().toString(), QStringLiteral("50"));
  // A page 1000 wide leaves 988 for the panes after the 12 wide band. The fixed limits 0.32 and
  // 0.68 apply there, because the minimum pane width gives 280 / 988, about 0.283, which is lower.
  EXPECT_EQ(slider->valueInterface()->minimumValue().toString(), QStringLiteral("32"));
  EXPECT_EQ(slider->valueInterface()->maximumValue().toString(), QStringLiteral("68"));

  // A step is 0.02 and starts from the share in effect, not the stored one: 0.9 is first clamped
  // to 0.68, so Left gives 0.66. At a bound the share stays but the key is still consumed, while
  // End and Up are left unaccepted.
  const SplitterCase cases[] = {
      {"right steps up", Qt::Key_Right, {}, 0.5, 0.52, true},
      {"shift does not matter", Qt::Key_Right, Qt::ShiftModifier, 0.5, 0.52, true},
      {"left steps down", Qt::Key_Left, {}, 0.5, 0.48, true},
      {"at the upper bound", Qt::Key_Right, {}, 0.68, 0.68, true},
      {"at the lower bound", Qt::Key_Left, {}, 0.32, 0.32, true},
      {"steps start from the clamped share", Qt::Key_Left, {}, 0.9, 0.66, true},
      {"home resets", Qt::Key_Home, {}, 0.6, 0.5, true},
      {"end travels on", Qt::Key_End, {}, 0.6, 0.6, false},
      {"up is not this band's", Qt::Key_Up, {}, 0.6, 0.6, false},
  };
  for (const SplitterCase& c : cases) {
    SCOPED_TRACE(c.description);
    home.main.set_root_property("home_split_fraction", c.start);
    home.settle();
    QQuickItem* keys = home.main.item("home-splitter-keys");
    keys->forceActiveFocus();
    // The event is built and sent by hand because the test must read its accepted state
    // afterwards, which QTest::keyClick does not report.
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QCoreApplication::sendEvent(&home.main.window(), &press);
    EXPECT_NEAR(home.main.root_property("home_split_fraction").toDouble(), c.expected, 1e-6);
    EXPECT_EQ(press.isAccepted(), c.accepted);
  }
  home.main.set_root_property("home_split_fraction", 0.52);
  home.settle();
  // 0.52 * 100 is 52.00000000000001 as a double, so the value has to be shortened to read "52".
  EXPECT_EQ(slider->valueInterface()->currentValue().toString(), QStringLiteral("52"));
  // The accessible increase takes the same 0.02 step as the Right key, 0.52 to 0.54, and the press
  // on the decrement item below takes it back.
  slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_NEAR(home.main.root_property("home_split_fraction").toDouble(), 0.54, 1e-6);
  QAccessible::queryAccessibleInterface(home.main.item("home-splitter-decrement"))
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_NEAR(home.main.root_property("home_split_fraction").toDouble(), 0.52, 1e-6);
}

// While dragging, the share is the pointer's position on the page divided by the 988 the panes
// have, limited to the range 0.32 to 0.68.
TEST(HomePage, SplitterDragFollowsThePointerWithinTheBounds) {
  HomeWindow home(1124, 760);
  QQuickItem* band = home.main.item("home-splitter");
  ASSERT_NE(band, nullptr);
  QQuickItem* page = home.main.item("home_page");
  // Grabbing the band at its left edge means there is no offset between the pointer and the end of
  // the preview pane, so a pointer at page x 600 asks for a preview 600 wide.
  const QPoint grab = band->mapToScene({0, 100}).toPoint();
  // The mouse functions take window coordinates while the steps are given relative to the page, so
  // the page's left edge is added to each.
  const double page_left = page->mapToScene({0, 0}).x();
  QTest::mousePress(&home.main.window(), Qt::LeftButton, {}, grab);
  // Pressing the band also gives it the keyboard focus, so the arrow keys can continue where the
  // drag ended.
  EXPECT_TRUE(home.main.item("home-splitter-keys")->hasActiveFocus());
  struct Step {
    double page_x, share;
  };
  // 600 / 988 is about 0.607 and lies within the bounds. Page x 1000 would exceed the whole length
  // and stops at 0.68; page x 10 would give about 0.01 and stops at 0.32.
  for (const Step step : {Step{600, 600.0 / 988}, Step{1000, 0.68}, Step{10, 0.32}}) {
    QTest::mouseMove(&home.main.window(), QPoint(int(page_left + step.page_x), grab.y()));
    home.settle();
    EXPECT_NEAR(home.main.root_property("home_split_fraction").toDouble(), step.share, 1e-6) << step.page_x;
  }
  QTest::mouseRelease(&home.main.window(), Qt::LeftButton, {}, QPoint(int(page_left + 10), grab.y()));
  // The panes follow the effective share.
  EXPECT_NEAR(home.main.item("home-preview-pane")->width(), 988 * 0.32, 1e-3);
  // The actions pane starts after the preview and the band: 316.16 + 12 = 328.16.
  EXPECT_NEAR(home.main.item("home-actions-pane")->x(), 988 * 0.32 + 12, 1e-3);
}

// Each arrangement has a share of its own. Changing the stacked one must not touch the
// side-by-side one, and both must survive a resize and a page change.
TEST(HomePage, NarrowWindowStacksAndKeepsBothShares) {
  HomeWindow home(1124, 760);
  home.main.set_root_property("home_split_fraction", 0.6);
  home.main.root_property("home_split_fraction");
  home.main.window().resize(700, 760);  // compact navigation: page 676 wide, stacked
  home.settle();
  // One band exists at a time, so its presence tells which arrangement is in use.
  EXPECT_FALSE(home.exists("home-splitter"));
  QQuickItem* band = home.main.item("home-stack-splitter");
  ASSERT_NE(band, nullptr);
  QQuickItem* page = home.main.item("home_page");
  // The stacked band starts where the preview ends, at the default share 0.46 of the page height
  // less the 12 of the band.
  EXPECT_NEAR(band->y(), (page->height() - 12) * 0.46, 1e-3);
  home.main.item("home-stack-splitter-keys")->forceActiveFocus();
  // Stacked panes are resized with the vertical keys; Down enlarges the preview by one 0.02 step,
  // 0.46 to 0.48.
  QTest::keyClick(&home.main.window(), Qt::Key_Down);
  EXPECT_NEAR(home.main.root_property("home_stack_fraction").toDouble(), 0.48, 1e-6);
  home.main.window().resize(1124, 760);
  home.settle();
  EXPECT_TRUE(home.exists("home-splitter"));
  EXPECT_NEAR(home.main.root_property("home_split_fraction").toDouble(), 0.6, 1e-6);

  // Both shares live in the window: a visit elsewhere keeps them.
  home.main.facade().set_current_page("history");
  home.settle();
  // The page is gone while another one is shown, so values stored inside it would be lost here.
  EXPECT_FALSE(home.exists("home_page"));
  home.main.facade().set_current_page("home");
  home.settle();
  EXPECT_NEAR(home.main.item("home-preview-pane")->width(), 988 * 0.6, 1e-3);
  EXPECT_NEAR(home.main.root_property("home_stack_fraction").toDouble(), 0.48, 1e-6);
}

// The scroll index is a request: writing a row number scrolls the list, and the property returns
// to -1 once that is done. Waiting for -1 is therefore how the test knows that the offset is
// final.
TEST(HomePage, KeyboardSelectionScrollsTheRowIntoViewOnce) {
  HomeWindow home(1124, 500);
  MainWindow& w = home.main.facade();
  std::vector<TransformationChoiceData> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(choice("text.row" + std::to_string(i), "Row " + std::to_string(i)));
  w.home_page().set_transformation_choices(rows);
  home.settle();
  QQuickItem* list = home.main.item("transformation-list");
  ASSERT_NE(list, nullptr);
  w.home_page().set_transformation_scroll_index(20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.home_page().get_transformation_scroll_index() == -1; }, 15000));
  const double visible = list->height();
  ASSERT_GE(visible, 156);
  // Rows are 56 high, so row 20 covers 1120 to 1176. Coming from above, it becomes the last
  // visible row, which puts the offset at 1176 less the visible height. Subtracting originY is
  // needed because a ListView may move its content origin away from 0.
  EXPECT_NEAR(list->property("contentY").toDouble() - list->property("originY").toDouble(), 21 * 56 - visible, 1e-6);
  w.home_page().set_transformation_scroll_index(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.home_page().get_transformation_scroll_index() == -1; }, 15000));
  // Row 0 lies above the view at this point and becomes the first row, so the offset is 0.
  EXPECT_NEAR(list->property("contentY").toDouble() - list->property("originY").toDouble(), 0, 1e-6);

  // A new visit starts at the top.
  w.home_page().set_transformation_scroll_index(20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.home_page().get_transformation_scroll_index() == -1; }, 15000));
  w.set_current_page("history");
  home.settle();
  w.set_current_page("home");
  home.settle();
  // The earlier pointer belongs to the page destroyed by the visit to history, so the list must be
  // looked up again before it is read.
  list = home.main.item("transformation-list");
  ASSERT_NE(list, nullptr);
  EXPECT_NEAR(list->property("contentY").toDouble() - list->property("originY").toDouble(), 0, 1e-6);
}

TEST(HomePage, SmartActionsCancelAndCapabilityLine) {
  HomeWindow home;
  MainWindow& w = home.main.facade();
  int cancels = 0;
  w.on_cancel_smart_actions_requested([&] { ++cancels; });
  // Replaces the identity localizer of HomeWindow. Only the capability text gets a translation;
  // each other text becomes empty, which is what hides the idle state line below.
  w.on_localize_text([](const std::string& text) { return text == "Auto-paste: Off | AI: Ready" ? "自動: オフ" : ""; });
  w.set_runtime_availability_text("Auto-paste: Off | AI: Ready");
  home.settle();
  EXPECT_EQ(home.property_of("capability-state", "text").toString(), QString::fromUtf8("自動: オフ"));
  EXPECT_FALSE(home.exists("smart-actions-state"));  // idle text localizes to nothing
  w.set_smart_actions_running(true);
  home.settle();
  QQuickItem* cancel = home.main.item("smart-actions-cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->width(), 92);
  // The cancel button is pressed by keyboard, so it needs the focus before the space key is sent
  // to the window.
  QMetaObject::invokeMethod(cancel, "take_focus");
  QTest::keyClick(&home.main.window(), Qt::Key_Space);
  EXPECT_EQ(cancels, 1);
  w.set_smart_actions_running(false);
  home.settle();
  EXPECT_FALSE(home.exists("smart-actions-cancel"));
}

// The preview image is served by the engine's provider under a URL that changes with every new image; the
// element shows the new pixels and an old URL no longer yields an image.
TEST(HomePage, PreviewImageIsServedByRevision) {
  HomeWindow home;
  MainWindow& w = home.main.facade();
  w.home_page().set_clipboard_has_image(true);
  w.home_page().set_preview_format("image");
  w.home_page().set_preview_image_available(true);
  // The engine hands out its providers as a base class without requestImage, hence the cast. The
  // engine keeps ownership of the provider.
  auto* provider = dynamic_cast<QQuickImageProvider*>(
      home.main.engine->imageProvider(QString::fromLatin1(kPreviewImageProviderName)));
  ASSERT_NE(provider, nullptr);
  const auto request = [&](const std::string& url) {
    const QString prefix = QStringLiteral("image://%1/").arg(QLatin1String(kPreviewImageProviderName));
    const QString id = QString::fromStdString(url);
    EXPECT_TRUE(id.startsWith(prefix)) << url;
    QSize size;
    return provider->requestImage(id.mid(prefix.size()), &size, QSize());
  };
  // Reads the pixel at the centre of the image element from a grab of the window, which proves
  // what is drawn and not merely which URL is set. The centre keeps clear of the element's edges.
  const auto shown_centre = [&] {
    home.settle();
    QQuickItem* image = home.main.item("clipboard_image");
    EXPECT_NE(image, nullptr);
    // ASSERT cannot be used in a lambda that returns a value. The invalid colour returned instead
    // makes the caller's comparison fail without dereferencing null.
    if (image == nullptr) return QColor();
    const QPointF centre = image->mapToScene({image->width() / 2, image->height() / 2});
    return home.main.window().grabWindow().pixelColor(centre.toPoint());
  };

  QImage red(40, 20, QImage::Format_ARGB32);
  red.fill(Qt::red);
  w.home_page().set_preview_image(red);
  const std::string red_url = w.home_page().get_preview_image_url();
  EXPECT_EQ(shown_centre(), QColor(Qt::red));
  EXPECT_EQ(home.property_of("clipboard_image", "source").toUrl().toString().toStdString(), red_url);

  // The swapped dimensions, 20 x 40 after 40 x 20, let the size check below tell the two images
  // apart as well as the colour does.
  QImage blue(20, 40, QImage::Format_ARGB32);
  blue.fill(Qt::blue);
  w.home_page().set_preview_image(blue);
  const std::string blue_url = w.home_page().get_preview_image_url();
  EXPECT_NE(blue_url, red_url);
  EXPECT_EQ(shown_centre(), QColor(Qt::blue));
  EXPECT_TRUE(request(red_url).isNull());  // a stale revision is not served
  const QImage served = request(blue_url);
  EXPECT_EQ(served.size(), QSize(20, 40));
  EXPECT_EQ(served.pixelColor(0, 0), QColor(Qt::blue));

  // A null image clears the preview: the URL becomes empty and the last valid one stops yielding
  // an image.
  w.home_page().set_preview_image(QImage());
  EXPECT_EQ(w.home_page().get_preview_image_url(), "");
  EXPECT_TRUE(request(blue_url).isNull());
}

// An id is a slot name and a revision joined by a slash. A lookup succeeds for the latest revision
// of an existing slot and for nothing else tried here.
TEST(PreviewImageStore, FindsOnlyTheCurrentRevisionOfItsOwnSlot) {
  PreviewImageStore store;
  // Adding the same name twice gives two different slots, so two users of one name cannot
  // overwrite each other's image.
  const QString first = store.add_slot(QStringLiteral("preview"));
  const QString second = store.add_slot(QStringLiteral("preview"));
  EXPECT_NE(first, second);
  QImage image(2, 2, QImage::Format_ARGB32);
  image.fill(Qt::green);
  const QString url = store.put(first, image);
  // put returns the full URL whereas find takes the part after the provider prefix. The first
  // image of a slot has revision 1.
  const QString id = url.mid(QStringLiteral("image://rararodar/").size());
  EXPECT_EQ(id, first + QStringLiteral("/1"));
  EXPECT_TRUE(store.find(id).has_value());
  // In order: the right revision in a slot that never got an image, a revision not reached yet,
  // revision zero, a revision that is no number, no revision at all, an empty slot name, and an
  // empty id.
  for (const QString& wrong : {second + QStringLiteral("/1"), first + QStringLiteral("/2"), first + QStringLiteral("/0"),
                               first + QStringLiteral("/x"), first, QStringLiteral("/1"), QString()}) {
    EXPECT_FALSE(store.find(wrong).has_value()) << wrong.toStdString();
  }
  // Removing the slot also invalidates its current revision, so an id kept from earlier finds
  // nothing.
  store.remove_slot(first);
  EXPECT_FALSE(store.find(id).has_value());
}

}  // namespace
}  // namespace rararodar
