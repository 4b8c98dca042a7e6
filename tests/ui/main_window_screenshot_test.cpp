// What the user sees, in both schemes, compared with the committed goldens: the empty main window with
// its chrome (the home slot shows the Japanese status line in a CJK font so that the golden also pins
// down real glyph rendering) with the navigation bar, every AppButton variant, the open row context
// menu, the compact navigation with a notification, and a delete confirmation.
// RARARODAR_UPDATE_GOLDENS=1 rewrites the goldens.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "offscreen_window.h"
#include "ui/transform_page_content.h"

namespace rararodar {
namespace {

// Each scene hands this family to the window before its grab, so the goldens depend on the font
// being installed. check_against_golden verifies that the family is really resolved and not
// replaced by a fallback.
constexpr const char* cjk_family = "Noto Sans CJK JP";

// Dark is reached here by switching the palette of a running window, whereas the other scenes pass
// the scheme to the window's constructor. The function returns an image, so it cannot use ASSERT_*
// macros, which need a void function; its callers check the result.
QImage render(test::OffscreenMainWindow& main, bool dark) {
  main.facade().set_content_font_family(cjk_family);
  // The identity function hands each text back unchanged, which keeps the picture independent of
  // translations.
  main.facade().on_localize_text([](const std::string& text) { return text; });
  if (dark) main.loaded.palette->set_palette_color_scheme(1);
  main.item("slot_5_HomePage")->setProperty("source", main.fixture("JapaneseStatusPage.qml"));
  // The page source, font and palette have just changed; pending events must run before the grab,
  // or the picture could show the state before those changes.
  QCoreApplication::processEvents();
  // RGB32 carries no alpha, so the comparison works on one fixed opaque pixel format whatever
  // format the grab delivers.
  return main.window().grabWindow().convertToFormat(QImage::Format_RGB32);
}

QString scheme_name(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

// Checks the text and its font first and the pixels last, so a missing page or font is reported as
// such and not just as a picture mismatch. A failing ASSERT_* leaves only this helper, not the
// test that called it.
void check_against_golden(bool dark) {
  test::OffscreenMainWindow main(SystemColorScheme::light, 1000, 760);
  const QImage image = render(main, dark);
  ASSERT_EQ(image.size(), QSize(1000, 760));

  QObject* status = main.object("japanese_status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->property("text").toString(), QString::fromUtf8("メニューから操作を選んでください。"));
  const QFont font = status->property("font").value<QFont>();
  // QFont holds the family that was asked for, while QFontInfo tells which one the system matched.
  // Only the latter reveals a substitute font.
  EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(cjk_family)) << "the CJK font is not installed";
  // U+30E1 is メ, the first character of the status line, so this checks a glyph that the scene
  // really draws.
  EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x30E1)));

  test::compare_with_golden(image, QStringLiteral("main_window_") + scheme_name(dark));
}

// The gallery of AppButton variants on the home page; the menu item variant hovered and the primary
// button focused, so that hover and focus colours are pinned down too.
void check_buttons_against_golden(bool dark) {
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  main.facade().set_content_font_family(cjk_family);
  main.item("slot_5_HomePage")->setProperty("source", main.fixture("AppButtonGalleryPage.qml"));
  QCoreApplication::processEvents();
  QQuickItem* hovered = main.item("button_default");
  ASSERT_NE(hovered, nullptr);
  // The point (10, 10) is relative to the button, while mouseMove expects window coordinates,
  // hence the mapping. Taking the position from the item keeps the hover on the button when the
  // gallery's layout shifts.
  QTest::mouseMove(&main.window(), hovered->mapToScene(QPointF(10, 10)).toPoint());
  QMetaObject::invokeMethod(main.item("button_primary"), "take_focus");
  // Lets the hover and focus changes take effect before the grab, since both belong to the
  // picture.
  QCoreApplication::processEvents();
  test::compare_with_golden(main.window().grabWindow().convertToFormat(QImage::Format_RGB32),
                      QStringLiteral("app_buttons_") + scheme_name(dark));
}

// The row context menu of a history row, opened from the window's right side.
void check_menu_against_golden(bool dark) {
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  main.facade().set_content_font_family(cjk_family);
  main.item("slot_5_HomePage")->setProperty("source", QString());  // the menu over an empty page
  QTest::mouseMove(&main.window(), QPoint(100, 700));  // no entry hovered
  // The function is looked up by name at run time and the result of the call is ignored, so a
  // renamed function or changed parameters would not stop the build. The check for the menu object
  // below is what notices that no menu opened.
  QMetaObject::invokeMethod(&main.window(), "show_history_context_menu", Q_ARG(int, 3),
                            Q_ARG(QString, QStringLiteral("item-3")), Q_ARG(bool, true), Q_ARG(double, 300.0));
  test::settle_windows();
  ASSERT_NE(main.object("context-menu-secondary"), nullptr) << "the real menu is shown";
  test::compare_with_golden(test::settled_grab(main.window()), QStringLiteral("row_menu_") + scheme_name(dark));
}

// The compact layout with its navigation panel open over the page and a notification at the bottom.
void check_compact_against_golden(bool dark) {
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  main.facade().set_content_font_family(cjk_family);
  main.facade().on_localize_text([](const std::string& text) { return text; });
  main.facade().settings_page().set_saved_compact_mode(true);
  main.facade().set_current_page("history");
  // The compact layout and the page change are processed first; the notification and the open
  // panel are then applied to a window that is already compact.
  QCoreApplication::processEvents();
  main.facade().set_status_text("Copied the history item to the clipboard.");
  main.set_root_property("compact_menu_open", true);
  QTest::mouseMove(&main.window(), QPoint(600, 300));
  test::settle_windows();
  // The notification and the navigation bar are looked up by object name, so a missing one fails
  // with its name before any pixels are compared.
  ASSERT_NE(main.object("notification_toast"), nullptr);
  ASSERT_NE(main.object("compact_navigation_bar"), nullptr);
  test::compare_with_golden(test::settled_grab(main.window()),
                            QStringLiteral("compact_navigation_") + scheme_name(dark));
}

// The history delete confirmation, naming the item, over the dimmed window.
void check_confirm_against_golden(bool dark) {
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  main.facade().set_content_font_family(cjk_family);
  HistoryRowData row;
  row.item_id = "item-1";
  // The text starts with a line break and spaces, is long and has a second line, so the golden
  // also records how the dialog shortens or cleans such a preview when it names the item.
  row.preview_text = "\n  会議の議事録 2026-12-17: 次回の予定と担当者の一覧、それから長い説明が続きます\n二行目";
  main.facade().history_page().set_history_rows({row});
  // The id must equal that of the row set above, since the dialog's text comes from that row; the
  // mode then selects the delete variant.
  main.set_root_property("history_confirm_item_id", "item-1");
  main.set_root_property("history_confirm_mode", "delete");
  QTest::mouseMove(&main.window(), QPoint(100, 700));
  test::settle_windows();
  ASSERT_NE(main.object("history-confirm-dialog"), nullptr);
  test::compare_with_golden(test::settled_grab(main.window()), QStringLiteral("history_confirm_") + scheme_name(dark));
}

// The home page for one clipboard state, with a short transformation list (one suggested, one current,
// one pinned, one unavailable) and a running recommendation.
enum class HomeState { text, html, image, files };

// Sets what all states share, namely the choices, the current choice, the availability text and
// the running flag, and then the clipboard flags and preview of the one state. It expects a fresh
// window: flags of other states are not reset, so a second call on the same window would mix them.
void fill_home(MainWindow& w, HomeState state) {
  const auto row = [](const char* id, const char* title, const char* category, const char* second, bool suggested,
                      bool available, bool pinned) {
    // The fields are filled by position and in another order than the parameters: suggested comes
    // first of the three flags in the parameters but last in the struct. For "text.case.upper" the
    // arguments false, true, false become available = true, pinned = false, suggested = false. A
    // field added or moved in the struct shifts these values.
    return TransformationChoiceData{"", category, id, title, second, available, pinned, suggested};
  };
  w.home_page().set_transformation_choices({
      row("text.json.format", "JSON整形", "text", "JSON形式を検出しました", true, true, true),
      row("text.case.upper", "大文字に変換", "text", "", false, true, false),
      row("image.save", "画像を保存", "image", "", false, false, false),
      row("url.open", "URLを開く", "url", "", false, true, false),
  });
  // Must be the id of one of the rows above; here it marks the second row, which is neither pinned
  // nor suggested, so each marking can be told apart.
  w.home_page().set_selected_transformation_id("text.case.upper");
  w.set_runtime_availability_text("Auto-paste: Off | AI: Not configured");
  w.set_smart_actions_running(true);
  switch (state) {
    case HomeState::text:
      w.home_page().set_clipboard_has_text(true);
      w.home_page().set_preview_format("text");
      w.home_page().set_preview_text("#3366CC");
      // The detail texts are plain strings and are not computed here, so they have to be kept in
      // step with the preview by hand: "#3366CC" is 7 ASCII characters and thus 7 bytes.
      w.home_page().set_preview_detail_text("7 bytes, UTF-8");
      w.home_page().set_preview_color(QColor("#3366CC"));
      w.home_page().set_color_preview_available(true);
      break;
    case HomeState::html:
      w.home_page().set_clipboard_has_text(true);
      w.home_page().set_clipboard_has_html(true);
      w.home_page().set_preview_format("html");
      w.home_page().set_preview_text("<p>こんにちは <b>world</b></p>");
      w.home_page().set_preview_detail_text("32 bytes, HTML");
      break;
    // The braces are required: without them the jump to the next case label would pass the
    // initialisation of image, which C++ forbids.
    case HomeState::image: {
      QImage image(320, 160, QImage::Format_ARGB32);
      image.fill(QColor("#2E7D32"));
      // Draws an 80 × 80 square in the centre of the 320 × 160 picture: (320 - 80) / 2 = 120 to
      // the left and (160 - 80) / 2 = 40 above. Wrong scaling, cropping or offset therefore shows
      // in the golden.
      for (int y = 40; y < 120; ++y)
        for (int x = 120; x < 200; ++x) image.setPixelColor(x, y, QColor("#FFC107"));
      w.home_page().set_clipboard_has_image(true);
      w.home_page().set_clipboard_has_files(true);
      w.home_page().set_preview_format("image");
      w.home_page().set_preview_text("Image 320 × 160");
      w.home_page().set_preview_detail_text("320 × 160 px");
      w.home_page().set_preview_image(image);
      w.home_page().set_preview_image_available(true);
      break;
    }
    case HomeState::files:
      w.home_page().set_clipboard_has_files(true);
      w.home_page().set_preview_format("files");
      w.home_page().set_preview_text("/home/user/報告書.pdf\n/home/user/notes.txt");
      w.home_page().set_preview_detail_text("2 file path(s)");
      break;
  }
}

// The name and the state are passed separately and must agree, because only the name reaches the
// golden: "text" with dark gives home_text_dark. A name used for two states would make them share
// one golden.
void check_home_against_golden(HomeState state, const char* state_name, bool dark) {
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  main.facade().set_content_font_family(cjk_family);
  main.facade().on_localize_text([](const std::string& text) { return text; });
  fill_home(main.facade(), state);
  QTest::mouseMove(&main.window(), QPoint(5, 700));  // nothing hovered
  QCoreApplication::processEvents();
  test::compare_with_golden(test::settled_grab(main.window()),
                      QStringLiteral("home_%1_%2").arg(QString::fromUtf8(state_name), scheme_name(dark)));
}

TEST(MainWindowScreenshot, HomeTextMatchesGolden) {
  check_home_against_golden(HomeState::text, "text", false);
  check_home_against_golden(HomeState::text, "text", true);
}
TEST(MainWindowScreenshot, HomeHtmlMatchesGolden) {
  check_home_against_golden(HomeState::html, "html", false);
  check_home_against_golden(HomeState::html, "html", true);
}
TEST(MainWindowScreenshot, HomeImageMatchesGolden) {
  check_home_against_golden(HomeState::image, "image", false);
  check_home_against_golden(HomeState::image, "image", true);
}
TEST(MainWindowScreenshot, HomeFilesMatchGolden) {
  check_home_against_golden(HomeState::files, "files", false);
  check_home_against_golden(HomeState::files, "files", true);
}

// The snippets page with a selected row, its preview per body, the editor and the input dialog.
void show_snippets_scene(test::OffscreenMainWindow& main, const std::string& scene) {
  // Fills the same three rows for every scene and then opens what the scene names. "page" matches
  // no branch and shows the bare list, as would a misspelt name without the "preview_" prefix.
  MainWindow& window = main.facade();
  window.set_content_font_family(cjk_family);
  window.on_localize_text([](const std::string& text) { return text; });
  std::vector<SnippetRowData> rows;
  const char* titles[] = {"挨拶", "住所", "署名"};
  // Row 0 has a placeholder in its preview and the last row sits in another group. Row 2, for
  // example, becomes id-2, "Work", "03/03 09:30".
  for (int i = 0; i < 3; ++i) {
    SnippetRowData row;
    row.snippet_id = "id-" + std::to_string(i);
    row.title = titles[i];
    row.group = i == 2 ? "Work" : "General";
    row.content_preview = i == 0 ? "こんにちは、{{INPUT:名前}}さん" : "Text content " + std::to_string(i);
    row.format_label = "Text";
    row.updated_text = "03/0" + std::to_string(i + 1) + " 09:30";
    row.has_text = row.has_content = true;
    rows.push_back(row);
  }
  SnippetsPage snippets = window.snippets_page();
  snippets.set_snippet_rows(rows);
  snippets.set_snippet_groups({"All", "General", "Work"});
  // Index 1 is the row with id-1 and the title 住所; the preview and the editor below use the same
  // title, and the editor the same id, so the scenes stay consistent with the selection.
  snippets.set_snippet_selected_index(1);
  window.set_current_page("snippets");
  // All four preview scenes load every body, so they differ only in the format chosen at the end.
  // The goldens thus show that the format alone decides which body is visible.
  if (scene.starts_with("preview_")) {
    snippets.set_snippet_preview_title("住所");
    snippets.set_snippet_preview_has_image(true);
    snippets.set_snippet_preview_has_text(true);
    snippets.set_snippet_preview_has_html(true);
    snippets.set_snippet_preview_has_files(true);
    snippets.set_snippet_preview_text("東京都千代田区 1-2-3  Example Building 4F");
    snippets.set_snippet_preview_html("<p>東京都千代田区 <b>1-2-3</b></p>");
    snippets.set_snippet_preview_files("address.txt\nmap.png");
    QImage image(120, 50, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so every pixel is written. The gradient stays within a
    // byte: the last pixel (119, 49) gets red 238 and green 245. qRgb makes each pixel opaque.
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 120; ++x) image.setPixel(x, y, qRgb(2 * x, 5 * y, 160));
    snippets.set_snippet_preview_image(image);
    snippets.set_snippet_preview_image_state("Image preview");
    const std::map<std::string, std::string> formats = {
        {"preview_image", "Image"}, {"preview_text", "Text"}, {"preview_html", "HTML"}, {"preview_files", "Files"}};
    // at() throws for a name that is not in the map, so a misspelt preview scene fails the test
    // and does not quietly produce a picture of the wrong body.
    snippets.set_snippet_preview_format(formats.at(scene));
    snippets.set_snippet_preview_visible(true);
  } else if (scene == "editor") {
    snippets.set_snippet_editor_id("id-1");
    snippets.set_snippet_editor_title("住所");
    snippets.set_snippet_editor_content("東京都千代田区 {{INPUT:番地}}");
    snippets.set_snippet_editor_visible(true);
    test::settle_windows();  // opening the editor empties its error line
    snippets.set_snippet_editor_error("Title is required.");
  } else if (scene == "input") {
    snippets.set_snippet_input_prompt("名前");
    snippets.set_snippet_input_value("山田");
    snippets.set_snippet_input_dialog_visible(true);
  }
  // Parks the pointer near the bottom right corner of the 1000 × 760 window, away from the
  // content, so that hover colours do not depend on where it was before.
  QTest::mouseMove(&main.window(), QPoint(990, 750));
  test::settle_windows();
}

TEST(MainWindowScreenshot, SnippetScenesMatchGoldens) {
  // Seven scenes in two schemes give 14 goldens, each from a new window, so nothing carries over
  // from one scene to the next.
  for (const std::string scene : {"page", "preview_image", "preview_text", "preview_html", "preview_files", "editor",
                                  "input"}) {
    for (bool dark : {false, true}) {
      SCOPED_TRACE(scene + (dark ? " dark" : " light"));
      test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
      show_snippets_scene(main, scene);
      // This assertion stands in the test body itself, so a failure ends the whole test and the
      // remaining scenes are not compared.
      ASSERT_NE(main.object("snippets_page"), nullptr);
      test::compare_with_golden(main.window().grabWindow().convertToFormat(QImage::Format_RGB32),
                          QStringLiteral("snippets_%1_%2").arg(QString::fromStdString(scene), scheme_name(dark)));
    }
  }
}

TEST(MainWindowScreenshot, ButtonsLightMatchGolden) { check_buttons_against_golden(false); }
TEST(MainWindowScreenshot, ButtonsDarkMatchGolden) { check_buttons_against_golden(true); }
TEST(MainWindowScreenshot, RowMenuLightMatchesGolden) { check_menu_against_golden(false); }
TEST(MainWindowScreenshot, RowMenuDarkMatchesGolden) { check_menu_against_golden(true); }

TEST(MainWindowScreenshot, CompactLightMatchesGolden) { check_compact_against_golden(false); }
TEST(MainWindowScreenshot, CompactDarkMatchesGolden) { check_compact_against_golden(true); }
TEST(MainWindowScreenshot, ConfirmLightMatchesGolden) { check_confirm_against_golden(false); }
TEST(MainWindowScreenshot, ConfirmDarkMatchesGolden) { check_confirm_against_golden(true); }

TEST(MainWindowScreenshot, LightSchemeMatchesGolden) { check_against_golden(false); }

TEST(MainWindowScreenshot, DarkSchemeMatchesGolden) { check_against_golden(true); }

// Checks fixed colours and drawn text without any golden, so it still holds something firm while
// the goldens are being rewritten. Both windows start light, and render switches the second one to
// dark, which also tests the change at run time.
TEST(MainWindowScreenshot, SchemesDifferAndTheTextIsDrawn) {
  test::OffscreenMainWindow light_window(SystemColorScheme::light);
  test::OffscreenMainWindow dark_window(SystemColorScheme::light);
  const QImage light = render(light_window, false);
  const QImage dark = render(dark_window, true);
  EXPECT_EQ(light.pixelColor(500, 400), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(dark.pixelColor(500, 400), QColor(0x20, 0x20, 0x20));
  // This point lies above the home page, which starts at y = 36, so it samples the chrome, while
  // (500, 400) samples the page background.
  EXPECT_EQ(light.pixelColor(200, 10), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(dark.pixelColor(200, 10), QColor(0x2B, 0x2B, 0x2B));
  // Ink of the status line: the home page starts at (112, 36), the text 8 px inside it.
  int ink = 0;
  for (int y = 36; y < 70; ++y) {
    for (int x = 112; x < 500; ++x) {
      // Counting works on the dark picture because the text is lighter than its background: the
      // background 0x20 has grey value 32, well below the limit of 128. In the light picture the
      // background itself would be counted.
      if (qGray(dark.pixel(x, y)) > 0x80) ++ink;
    }
  }
  // The area has 388 × 34 = 13192 pixels, so 200 is about 1.5 percent: enough to rule out a
  // missing text, yet loose enough for differences in glyph rendering.
  EXPECT_GT(ink, 200);
}

}  // namespace
}  // namespace rararodar

namespace rararodar {
namespace {

// The preview dialog over the home page, with a JSON tree or a Markdown document built by the logic.
void check_preview_dialog_against_golden(bool json, bool dark) {
  test::OffscreenMainWindow main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760);
  main.facade().set_content_font_family(cjk_family);
  main.facade().on_localize_text([](const std::string& text) { return text; });
  // The model is built before the dialog is made visible. The JSON sample holds a string, an
  // array, a number, a boolean and a null; the Markdown sample has headings, inline styles, a list
  // three levels deep, a quote, a line with pipes and a code block.
  build_preview_model(main.facade().home_page(),
                      json ? R"({"name": "報告", "tags": ["a", "b"], "size": 12.5, "ok": true, "none": null})"
                           : "# Title\n## Part\nA **bold** and *italic* line with `code` and [a link](x).\n"
                             "- first\n  - second\n    - third\n> quoted\n| a | b |\n```\nlet x = 1;\n```\n",
                      true);
  main.facade().home_page().set_json_markdown_preview_visible(true);
  QTest::mouseMove(&main.window(), QPoint(5, 5));
  QCoreApplication::processEvents();
  test::compare_with_golden(test::settled_grab(main.window()),
                      QStringLiteral("preview_dialog_%1_%2").arg(json ? "json" : "markdown", scheme_name(dark)));
}

TEST(MainWindowScreenshot, PreviewDialogMatchesGolden) {
  // Each combination gets its own window and golden, for example preview_dialog_json_light, so a
  // JSON model cannot leak into the Markdown picture.
  for (const bool json : {true, false}) {
    check_preview_dialog_against_golden(json, false);
    check_preview_dialog_against_golden(json, true);
  }
}

}  // namespace
}  // namespace rararodar
