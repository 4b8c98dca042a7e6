// The snippets page, its rows, the preview, the editor and the input dialog, driven offscreen through the
// main window's properties and real key and mouse events.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QKeyEvent>
#include <QTest>

#include <string>
#include <vector>

#include "offscreen_window.h"

namespace rararodar {
namespace {

using test::settle;

// Builds one list row whose text and preview both derive from its title, so row("id-0", "Snippet
// 0") carries "text of Snippet 0". With has_content false only that flag changes: the text and
// has_text stay set, so a test on such a row depends on the flag alone.
SnippetRowData row(std::string id, std::string title, bool has_content = true) {
  SnippetRowData data;
  data.snippet_id = std::move(id);
  data.title = std::move(title);
  data.group = "General";
  // Reads data.title, not the parameter, which has already been moved from; the title must
  // therefore be assigned first.
  data.text = "text of " + data.title;
  data.content_preview = data.text;
  data.format_label = "Text";
  data.updated_raw = "2026-01-02T03:04:05.000";
  data.updated_text = "01/02 03:04";
  data.has_text = true;
  data.has_content = has_content;
  return data;
}

// Shared fixture: builds the window, fills the snippets page, and records what the page asks of
// the logic as plain strings. The handlers capture this, so a Page has to stay where it was
// constructed and must not be copied or moved.
struct Page {
  explicit Page(int rows = 3, SystemColorScheme scheme = SystemColorScheme::light) : main(scheme, 1000, 760) {
    MainWindow& window = main.facade();
    SnippetsPage snippets = window.snippets_page();
    // Returns each text unchanged, so expectations can compare against the literal source strings.
    window.on_localize_text([](const std::string& text) { return text; });
    // Logs each offered key with its modifiers in a fixed order: Ctrl+Shift+C becomes
    // "c+ctrl+shift". The returned logic_handles decides whether the key counts as consumed; when
    // it is false the key travels on and can be offered and logged again.
    window.on_shortcut_key_pressed([this](const std::string& name, bool control, bool shift, bool) {
      if (name.empty()) return false;  // a modifier key on its own, offered by the window's layer
      offered.push_back(name + (control ? "+ctrl" : "") + (shift ? "+shift" : ""));
      return logic_handles;
    });
    // The paste flag becomes part of the entry: "copy(id-0,paste)" with it, "copy(id-0)" without.
    snippets.on_copy_snippet_requested([this](const std::string& id, bool paste) {
      calls.push_back("copy(" + id + (paste ? ",paste)" : ")"));
    });
    snippets.on_preview_snippet_requested([this](const std::string& id) { calls.push_back("preview(" + id + ")"); });
    // Only id, title and content are logged; the unnamed arguments are dropped, so the tests
    // cannot see them through calls. A snippet without an id gives an entry that starts "save(,".
    snippets.on_save_snippet_requested([this](const std::string& id, const std::string& title, const std::string&,
                                              const std::string&, const std::string& content, bool) {
      calls.push_back("save(" + id + "," + title + "," + content + ")");
    });
    std::vector<SnippetRowData> data;
    // Row 1 is the one row without content, which the double-click test relies on. A Page with
    // fewer than two rows has no such row.
    for (int i = 0; i < rows; ++i) data.push_back(row("id-" + std::to_string(i), "Snippet " + std::to_string(i), i != 1));
    snippets.set_snippet_rows(data);
    snippets.set_snippet_groups({"All", "General"});
    snippets.set_snippet_status_text(std::to_string(rows) + " snippet(s)");
    // The page's items exist only while it is the current page, so handlers and rows are in place
    // before this brings it up.
    window.set_current_page("snippets");
    // Items can hold active focus only in an active window, so without this wait the focus and key
    // checks would depend on timing. EXPECT is used because ASSERT returns from the function,
    // which a constructor does not allow.
    main.window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
    settle();
  }
  SnippetsPage snippets() { return main.facade().snippets_page(); }
  QQuickItem* item(const char* name) { return main.item(QString::fromUtf8(name)); }
  // Gives the item's middle in scene coordinates, which is what the mouse helpers take. An item
  // 100 wide and 36 high at (20, 40) gives (70, 58). A missing item records a failure and gives
  // (0, 0), so the test carries on.
  QPoint centre(const char* name) {
    QQuickItem* target = item(name);
    EXPECT_NE(target, nullptr) << name;
    if (!target) return {};
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
  }
  void click(const char* name) {
    QTest::mouseClick(&main.window(), Qt::LeftButton, {}, centre(name));
    settle();
  }
  // The named item must already exist, since the lookup result is used without a check.
  void focus(const char* name) {
    item(name)->forceActiveFocus();
    settle();
  }

  test::OffscreenMainWindow main;
  // Keys in order of arrival. A key that is rejected and offered a second time appears twice.
  std::vector<std::string> offered;
  std::vector<std::string> calls;
  // Read on every key, not once at construction, so a test may change it after building the Page.
  bool logic_handles = true;
};

// Looks items up by name both ways: present while the page is current, and null once another page
// name is set, which shows that the page is removed and not merely hidden.
TEST(SnippetsPage, ExistsOnlyOnItsPageAndShowsTheRows) {
  Page page;
  ASSERT_NE(page.item("snippets_page"), nullptr);
  EXPECT_NE(page.item("snippet-row-id-0"), nullptr);
  EXPECT_NE(page.item("snippet-menu-id-2"), nullptr);
  EXPECT_EQ(page.main.object("snippets-state")->property("text").toString(), QStringLiteral("3 snippet(s)"));
  page.main.facade().set_current_page("Snippets");
  settle();
  EXPECT_EQ(page.item("snippets_page"), nullptr);
}

// Each case sends one key to the focused search field and checks two results: which offers reached
// the logic, and whether a character ended up in the field.
TEST(SnippetsPage, SearchFieldOffersListKeys) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool logic_handles;
    std::vector<std::string> offered;
    bool typed;  // the key reached the field (a letter shows up in it)
  };
  // Plain C and Z are typed and not offered, while with Ctrl they are offered and not typed.
  // Escape does neither. Keys with a special name, such as Return, arrive as "enter".
  const std::vector<Case> cases = {
      {Qt::Key_C, Qt::ControlModifier, true, {"c+ctrl"}, false},
      {Qt::Key_Z, Qt::ControlModifier, true, {"z+ctrl"}, false},
      {Qt::Key_C, Qt::NoModifier, true, {}, true},
      {Qt::Key_Z, Qt::NoModifier, true, {}, true},
      // The page never offers "C"; only the window's layer passes it on.
      {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true, {"c+ctrl+shift"}, false},
      {Qt::Key_Return, Qt::NoModifier, true, {"enter"}, false},
      // Rejected by the logic: the key goes on to the window's own layer, which offers it again.
      {Qt::Key_Return, Qt::ShiftModifier, false, {"enter+shift", "enter+shift"}, false},
      {Qt::Key_Down, Qt::NoModifier, true, {"down"}, false},
      {Qt::Key_Up, Qt::NoModifier, true, {"up"}, false},
      {Qt::Key_Home, Qt::ShiftModifier, true, {"home+shift"}, false},
      {Qt::Key_End, Qt::NoModifier, true, {"end"}, false},
      {Qt::Key_Left, Qt::NoModifier, true, {"\uF702"}, false},  // only the window's layer offers it
      {Qt::Key_Escape, Qt::NoModifier, true, {}, false},
  };
  for (const auto& test : cases) {
    // All cases share the same assertions, so the trace names the key combination that failed.
    SCOPED_TRACE(QTest::toString(QKeySequence(test.key | test.modifiers)));
    // A new Page for each case keeps the offers and the field text of one key out of the next.
    Page page;
    page.logic_handles = test.logic_handles;
    page.focus("search-input");
    QTest::keyClick(&page.main.window(), test.key, test.modifiers);
    settle();
    EXPECT_EQ(page.offered, test.offered);
    const QString field_text = page.item("search-input")->property("text").toString();
    EXPECT_EQ(!field_text.isEmpty(), test.typed) << field_text.toStdString();
  }
}

// Follows text in both directions: typing raises one search per character, while a value set from
// outside only updates the field.
TEST(SnippetsPage, TypingSearchesAndThePickedGroupIsWritten) {
  Page page;
  std::vector<std::string> searches, groups;
  page.snippets().on_snippet_search_changed([&](const std::string& text) { searches.push_back(text); });
  // Reads the selected group from inside the callback, so the entry shows that the property was
  // already written when the callback ran. An older value there would make the two halves differ.
  page.snippets().on_snippet_group_selected([&](const std::string& group) {
    groups.push_back(group + "|" + page.snippets().get_snippet_selected_group());
  });
  page.focus("search-input");
  test::type_text(page.main.window(), "ab");
  settle();
  settle();
  // The extra parentheses keep the comma inside the braces from being taken as a macro argument
  // separator.
  EXPECT_EQ(searches, (std::vector<std::string>{"a", "ab"}));
  EXPECT_EQ(page.main.facade().get_search_text(), "ab");
  // A change from the logic shows in the field without a search.
  page.main.facade().set_search_text("x");
  settle();
  EXPECT_EQ(page.item("search-input")->property("text").toString(), QStringLiteral("x"));
  // Still the two searches from typing "a" and "ab"; a third would mean that setting the text from
  // outside was echoed back as a search.
  EXPECT_EQ(searches.size(), 2u);

  // Raises the signal directly instead of working the popup. Index 1 of the groups {"All",
  // "General"} is "General".
  QMetaObject::invokeMethod(page.item("snippet-group-filter-input"), "activated", Q_ARG(int, 1));
  settle();
  EXPECT_EQ(groups, std::vector<std::string>{"General|General"});
}

// A single click selects without copying. A double click selects too, but asks for a copy only on
// a row with content, so row 1 ends up selected and leaves no entry.
TEST(SnippetsPage, ClicksSelectAndADoubleClickCopiesOnlyWithContent) {
  Page page;
  page.click("snippet-row-id-2");
  EXPECT_EQ(page.snippets().get_snippet_selected_index(), 2);
  EXPECT_TRUE(page.calls.empty());
  QTest::mouseDClick(&page.main.window(), Qt::LeftButton, {}, page.centre("snippet-row-id-0"));
  settle();
  QTest::mouseDClick(&page.main.window(), Qt::LeftButton, {}, page.centre("snippet-row-id-1"));
  settle();
  EXPECT_EQ(page.calls, std::vector<std::string>{"copy(id-0,paste)"});
  EXPECT_EQ(page.snippets().get_snippet_selected_index(), 1);
  EXPECT_TRUE(page.main.object("snippet-row-id-1")->property("is_selected").toBool());
  EXPECT_FALSE(page.main.object("snippet-row-id-0")->property("is_selected").toBool());
}

// Uses a scrolled list, so a menu placed by the row's position in the content instead of its
// position on screen would miss the expected y.
TEST(SnippetsPage, RowMenuOpensAtTheRowsVisiblePlace) {
  Page page(40);
  auto* list = page.item("snippet_list");
  ASSERT_NE(list, nullptr);
  // Scrolls by 360, ten rows of 36, which leaves row 12 in view.
  list->setProperty("contentY", 36 * 10);
  settle();
  QQuickItem* row = page.item("snippet-row-id-12");
  ASSERT_NE(row, nullptr);
  // Taken before the click, in scene coordinates, as the base for the expected menu position.
  const double row_top = row->mapToScene(QPointF(0, 0)).y();
  page.click("snippet-menu-id-12");
  EXPECT_TRUE(page.main.root_property("context_menu_open").toBool());
  EXPECT_EQ(page.snippets().get_snippet_selected_index(), 12);
  EXPECT_EQ(page.main.root_property("context_menu_y").toDouble(), row_top + 28);
  // 1000 is the window width that Page sets, so the menu is expected at x = 752.
  EXPECT_EQ(page.main.root_property("context_menu_x").toDouble(), 1000 - 248);
}

// At 36 per row, row 30 starts 1080 down the content, beyond the 760 high window, so it can be
// visible only if selecting it scrolled the list.
TEST(SnippetsPage, KeySelectionScrollsTheRowIntoView) {
  Page page(40);
  page.snippets().set_snippet_selected_index(30);
  settle();
  QQuickItem* list = page.item("snippet_list");
  QQuickItem* row = page.item("snippet-row-id-30");
  // A list view creates delegates only around its visible part, so a null here already means that
  // the list did not scroll.
  ASSERT_NE(row, nullptr);
  const double top = row->mapToItem(list, QPointF(0, 0)).y();
  EXPECT_GE(top, 0);
  // Together with the check above, this requires the whole row to be inside the list and not just
  // its first pixels.
  EXPECT_LE(top + 36, list->height());
}

// Focus requests are flags that the page clears once it has served them. Each step sets a request,
// waits for it to be cleared, and only then checks where the focus went.
TEST(SnippetsPage, FocusRequestsAndFocusReturn) {
  Page page;
  page.main.facade().set_focus_list_on_show(true);
  // The 15000 ms is only an upper limit; the wait ends as soon as the condition holds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !page.main.facade().get_focus_list_on_show(); }, 15000));
  EXPECT_TRUE(page.item("search-input")->hasActiveFocus());

  page.main.set_root_property("snippet_new_focus_request", true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !page.main.root_property("snippet_new_focus_request").toBool(); }, 15000));
  EXPECT_TRUE(page.item("snippet-add")->property("focused").toBool());

  // The row waits while a snippet dialog is open, then takes the focus back and clears the request.
  page.snippets().set_snippet_preview_visible(true);
  // Names the row that is to get the focus back. The request is made while the preview is visible,
  // so it has to stay pending until the preview closes.
  page.snippets().set_snippet_dialog_target_id("id-2");
  page.snippets().set_snippet_dialog_mode("preview");
  QTest::qWait(20);  // the row's focus timer turns a few times, and must leave the request alone
  EXPECT_EQ(page.snippets().get_snippet_dialog_target_id(), "id-2");
  page.snippets().set_snippet_preview_visible(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return page.snippets().get_snippet_dialog_target_id().empty(); }, 15000));
  EXPECT_EQ(page.snippets().get_snippet_dialog_mode(), "");
  // The focus lands on the row's menu button, not on the row itself.
  EXPECT_TRUE(page.item("snippet-menu-id-2")->property("focused").toBool());
}

TEST(SnippetsPage, NewSnippetResetsTheEditorAndToolbarFollowsDialogs) {
  Page page;
  SnippetsPage snippets = page.snippets();
  // Leftover values are planted first; otherwise a button that reset nothing would pass as well.
  snippets.set_snippet_editor_title("old");
  snippets.set_snippet_editor_group("old");
  snippets.set_snippet_editor_keep_content(true);
  page.click("snippet-add");
  EXPECT_TRUE(snippets.get_snippet_editor_visible());
  EXPECT_EQ(snippets.get_snippet_editor_title(), "");
  EXPECT_EQ(snippets.get_snippet_editor_group(), "General");
  EXPECT_FALSE(snippets.get_snippet_editor_keep_content());
  EXPECT_EQ(page.main.object("snippet_editor_heading")->property("text").toString(), QString::fromUtf8("新しい定型文"));
  // The editor is still open here, and both toolbar controls must stay disabled behind it.
  EXPECT_FALSE(page.item("snippet-add")->isEnabled());
  EXPECT_FALSE(page.item("search-input")->isEnabled());
}

// After the new-snippet button was used (its editor gives it the focus back on closing), a snippet
// picked with a click or with the arrows gets Return: it is copied, and no new editor opens.
TEST(SnippetsPage, AfterTheNewButtonReturnActsOnThePickedSnippet) {
  // The offers are compared exactly, so the Escape that closes the editor must not appear among
  // them. The Down case lists its own key before "enter".
  struct Case {
    const char* name;
    bool by_click;
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      {"picked with a click", true, {"enter"}},
      {"picked with Down", false, {"down", "enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    MainWindow& window = page.main.facade();
    SnippetsPage snippets = window.snippets_page();
    page.click("snippet-add");
    ASSERT_TRUE(snippets.get_snippet_editor_visible());
    QTest::keyClick(&page.main.window(), Qt::Key_Escape);
    // Waits until the button really has the focus back, since that is the state in which Return
    // could press it again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.item("snippet-add")->property("focused").toBool(); }, 15000));
    // The editor's closing ends before the user acts, as it does for a person.
    test::settle_windows();
    if (c.by_click) {
      page.click("snippet-row-id-2");
    } else {
      QTest::keyClick(&page.main.window(), Qt::Key_Down);
    }
    QTest::keyClick(&page.main.window(), Qt::Key_Return);
    settle();
    // An open editor here would mean that Return went to the focused button instead of the picked
    // row.
    EXPECT_FALSE(snippets.get_snippet_editor_visible());
    EXPECT_EQ(page.offered, c.offered);
  }
}

TEST(SnippetsPage, AClosedDeleteConfirmationGivesTheFocusBack) {
  Page page;
  page.click("snippet-row-id-2");
  page.snippets().set_snippet_delete_target_id("id-2");  // what the logic does with Delete
  // The confirmation is created only after the target id is set, so the lookup may give null for a
  // while and the condition checks for that first.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* cancel = page.item("snippet-delete-cancel");
    return cancel && cancel->property("focused").toBool();
  }, 15000));
  QTest::keyClick(&page.main.window(), Qt::Key_Escape);
  settle();
  ASSERT_EQ(page.snippets().get_snippet_delete_target_id(), "");
  // Drops anything logged so far, so the comparison below covers only Ctrl+Z. That key arrives
  // only if the focus returned to a place that offers keys.
  page.offered.clear();
  QTest::keyClick(&page.main.window(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(page.offered, std::vector<std::string>{"z+ctrl"});
}

// The format the preview shows, read from the bodies that exist.
std::string shown_body(Page& page) {
  // Names are appended, so two bodies shown at once would give "imagetext" and none would give an
  // empty string. Comparing with a single name therefore also proves that the other bodies are
  // off.
  std::string shown;
  if (page.item("snippet-preview-image")->isVisible()) shown += "image";
  for (const char* body : {"text", "html", "files"}) {
    if (page.item((std::string(body) + "_body").c_str())->property("active").toBool()) shown += body;
  }
  return shown;
}

// Fills every format's content whatever the flags say, so only the has flags and the format decide
// what may be shown. Visibility is set last, so the preview opens with its values complete.
void show_preview(SnippetsPage snippets, bool image, bool text, bool html, bool files, const char* format) {
  snippets.set_snippet_preview_title("Preview");
  snippets.set_snippet_preview_has_image(image);
  snippets.set_snippet_preview_has_text(text);
  snippets.set_snippet_preview_has_html(html);
  snippets.set_snippet_preview_has_files(files);
  snippets.set_snippet_preview_text("text body");
  snippets.set_snippet_preview_html("<b>html</b>");
  snippets.set_snippet_preview_files("a.txt\nb.txt");
  snippets.set_snippet_preview_image_state(image ? "Image preview unavailable" : "No image");
  snippets.set_snippet_preview_format(format);
  snippets.set_snippet_preview_visible(true);
}

TEST(SnippetsPage, PreviewChipsSwitchTheBodyOnly) {
  Page page;
  MainWindow& window = page.main.facade();
  SnippetsPage snippets = window.snippets_page();
  show_preview(snippets, true, true, false, false, "Image");
  test::settle_windows();  // the page lays the card out over a few polish passes
  ASSERT_NE(page.item("snippet-preview-dialog"), nullptr);
  EXPECT_EQ(shown_body(page), "image");
  EXPECT_TRUE(page.item("snippet-preview-format-image")->isVisible());
  EXPECT_FALSE(page.item("snippet-preview-format-html")->isVisible());
  // Positions are kept from before the switch; the exact comparison later shows that changing the
  // format does not move the title or the close button.
  const QPointF title_at = page.item("preview_title")->mapToScene(QPointF(0, 0));
  const QPointF close_at = page.item("snippet-preview-close")->mapToScene(QPointF(0, 0));

  page.click("snippet-preview-format-text");
  test::settle_windows();
  EXPECT_EQ(snippets.get_snippet_preview_format(), "Text");
  EXPECT_EQ(shown_body(page), "text");
  QQuickItem* text_body = page.item("snippet-preview-text");
  ASSERT_NE(text_body, nullptr);
  EXPECT_TRUE(text_body->property("readOnly").toBool());
  EXPECT_EQ(text_body->property("text").toString(), QStringLiteral("text body"));
  EXPECT_EQ(page.item("preview_title")->mapToScene(QPointF(0, 0)), title_at);
  EXPECT_EQ(page.item("snippet-preview-close")->mapToScene(QPointF(0, 0)), close_at);
  EXPECT_TRUE(page.item("snippet-preview-format-text")->property("primary").toBool());
  EXPECT_FALSE(page.item("snippet-preview-format-image")->property("primary").toBool());

  // A second preview resets the shown format to its own first one.
  show_preview(snippets, false, false, true, true, "HTML");
  settle();
  // HTML and files are both available this time, so the result also shows that only the requested
  // one is active and that the earlier "Text" choice is gone.
  EXPECT_EQ(shown_body(page), "html");
  // Everything fits inside the card: the close button ends above its bottom edge.
  QQuickItem* card = page.item("snippet-preview-dialog");
  QQuickItem* close = page.item("snippet-preview-close");
  // Maps the button's bottom left corner into the card's coordinates, so it can be compared
  // directly with the card's height.
  EXPECT_LE(close->mapToItem(card, QPointF(0, close->height())).y(), card->height());

  // Escape inside the panel closes it.
  page.focus("snippet-preview-close");
  QTest::keyClick(&page.main.window(), Qt::Key_Escape, Qt::ShiftModifier);
  settle();
  EXPECT_FALSE(snippets.get_snippet_preview_visible());
  EXPECT_EQ(page.item("snippet-preview-dialog"), nullptr);
}

TEST(SnippetsPage, EditorTabWrapsAndEscapeCloses) {
  Page page;
  MainWindow& window = page.main.facade();
  SnippetsPage snippets = window.snippets_page();
  page.click("snippet-add");
  EXPECT_TRUE(QTest::qWaitFor([&] { return page.item("snippet-title-input")->hasActiveFocus(); }, 15000));
  // The title field comes first, so going backwards must wrap to Cancel at the end; the Tab that
  // follows wraps forward again.
  QTest::keyClick(&page.main.window(), Qt::Key_Backtab, Qt::ShiftModifier);
  settle();
  EXPECT_TRUE(page.item("snippet-form-cancel")->property("focused").toBool());
  QTest::keyClick(&page.main.window(), Qt::Key_Tab);
  settle();
  EXPECT_TRUE(page.item("snippet-title-input")->hasActiveFocus());

  test::type_text(page.main.window(), "Mail");
  settle();
  page.click("snippet-insert-input");
  page.click("snippet-insert-date");
  // The content starts empty, and each insert button adds its placeholder after what is already
  // there, in click order.
  EXPECT_EQ(snippets.get_snippet_editor_content(), "{{INPUT:入力}}{{DATE}}");
  page.click("snippet-save");
  // The id is empty because the editor was opened for a new snippet. The handler only logs the
  // save, so the editor remains open for the Escape step below.
  EXPECT_EQ(page.calls, std::vector<std::string>{"save(,Mail,{{INPUT:入力}}{{DATE}})"});

  page.focus("snippet-memo-input");
  QTest::keyClick(&page.main.window(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(snippets.get_snippet_editor_visible());
  EXPECT_EQ(snippets.get_snippet_editor_title(), "Mail") << "cancelling keeps what was typed";
}

TEST(SnippetsPage, InputDialogRepeatsTheCopyOrForgetsIt) {
  Page page;
  MainWindow& window = page.main.facade();
  SnippetsPage snippets = window.snippets_page();
  // Starts each round from the same pending copy with an empty value, and returns once the field
  // has the focus, so typed text cannot arrive too early.
  const auto open = [&] {
    snippets.set_snippet_input_prompt("名前");
    snippets.set_snippet_input_snippet_id("id-0");
    snippets.set_snippet_input_paste(true);
    snippets.set_snippet_input_value("");
    snippets.set_snippet_input_dialog_visible(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.item("snippet-input-value") &&
                                              page.item("snippet-input-value")->hasActiveFocus(); }, 15000));
  };
  open();
  test::type_text(page.main.window(), "abc");
  settle();
  EXPECT_EQ(snippets.get_snippet_input_value(), "abc");
  page.click("snippet-input-accept");
  EXPECT_FALSE(snippets.get_snippet_input_dialog_visible());
  EXPECT_TRUE(snippets.get_snippet_input_submitted());
  // Accepting asks for the copy again with the stored id and paste flag; the typed value is not
  // passed along but stays readable as a property.
  EXPECT_EQ(page.calls, std::vector<std::string>{"copy(id-0,paste)"});

  // Enter in the field answers as OK does, and the page behind does not see it.
  snippets.set_snippet_input_submitted(false);
  open();
  test::type_text(page.main.window(), "xyz");
  QTest::keyClick(&page.main.window(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(snippets.get_snippet_input_dialog_visible());
  EXPECT_TRUE(snippets.get_snippet_input_submitted());
  EXPECT_EQ(snippets.get_snippet_input_value(), "xyz");
  EXPECT_EQ(page.calls, (std::vector<std::string>{"copy(id-0,paste)", "copy(id-0,paste)"}));
  // The streamed part is evaluated only when the expectation fails, so front() is never called on
  // an empty vector.
  EXPECT_TRUE(page.offered.empty()) << page.offered.front();
  // Leaves one entry, so the size check at the end shows that cancelling asked for no further
  // copy.
  page.calls.pop_back();

  open();
  QTest::keyClick(&page.main.window(), Qt::Key_Escape, Qt::ShiftModifier);
  settle();
  EXPECT_FALSE(snippets.get_snippet_input_dialog_visible());
  // Cancelling clears the pending id, so nothing remains that a later accept could repeat.
  EXPECT_EQ(snippets.get_snippet_input_snippet_id(), "");
  EXPECT_EQ(page.calls.size(), 1u);
}

}  // namespace
}  // namespace rararodar
