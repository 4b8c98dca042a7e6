// The history page as the user sees it: six rows of every kind, the row geometry, the header's
// actions, the search field's keys and a thumbnail arriving without disturbing the list.
// RARARODAR_UPDATE_GOLDENS=1 rewrites the goldens.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "offscreen_window.h"
#include "ui/ui_palette.h"

namespace rararodar {
namespace {

// Fills what the test rows have in common. The format flags, the pin, the thumbnail and the index
// stay at their defaults for the caller to set. The id ends up in the item names the tests look
// up, so "t" is found as "history-row-t". With thumbnail_state "none" the row has no thumbnail
// part.
HistoryRowData fixture_row(std::string id, std::string preview, std::string kind) {
  HistoryRowData row;
  row.item_id = std::move(id);
  row.preview_text = std::move(preview);
  row.kind_label = std::move(kind);
  row.title = "クリップボード取得";
  row.time_text = "03/05 07:08";
  row.timestamp = "2024-03-05T07:08:09.123";
  row.thumbnail_state = "none";
  row.has_source_data = true;
  return row;
}

// Draws squares of four pixels: (0,0) gives 0 + 0 and is amber, (4,0) gives 1 + 0 and is blue,
// (4,4) gives 2 and is amber again. Callers pick different edges, 24 for a row's own thumbnail and
// 96 for the large one, so a test can tell by size which picture it got.
QImage checker(int edge) {
  QImage image(edge, edge, QImage::Format_RGBA8888);
  for (int y = 0; y < edge; ++y) {
    for (int x = 0; x < edge; ++x) image.setPixelColor(x, y, ((x / 4 + y / 4) % 2) ? QColor("#2A7AE2") : QColor("#F5B400"));
  }
  return image;
}

// The order is part of the fixture: 0 is "t", 1 "h", 2 "i-pending", 3 "i-ready", 4 "i-unavailable"
// and 5 "f". Tests use these positions directly, as rows[3] or as the selected index, so a new row
// belongs at the end unless those numbers are changed too.
std::vector<HistoryRowData> six_rows() {
  std::vector<HistoryRowData> rows;
  rows.push_back(fixture_row("t", "plain text copied from an editor", "Text"));
  rows.back().has_text = true;
  rows.back().is_pinned = true;
  rows.push_back(fixture_row("h", "<b>bold</b> as HTML with its text", "Text + HTML"));
  rows.back().has_text = rows.back().has_html = true;
  for (const char* state : {"pending", "ready", "unavailable"}) {
    rows.push_back(fixture_row(std::string("i-") + state, std::string("image ") + state, "Image"));
    rows.back().has_image = true;
    rows.back().thumbnail_state = state;
  }
  // Position 3 is "i-ready", the one image row that comes with pixels; "i-pending" and
  // "i-unavailable" have the state text alone.
  rows[3].thumbnail = checker(24);
  rows.push_back(fixture_row("f", "/home/user/report.pdf", "Files"));
  rows.back().has_files = true;
  // The index repeats the row's position in the list. Tests that erase rows number the remaining
  // ones again in the same way before handing them over.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].index = static_cast<int>(i);
  return rows;
}

// One window with the six rows loaded and the history page open. Tests that loop over cases build
// a new one for each case, so focus, selection, tooltip and an open menu do not carry over from
// one case to the next.
struct HistoryPageWindow {
  explicit HistoryPageWindow(bool dark = false)
      : main(dark ? SystemColorScheme::dark : SystemColorScheme::light, 1000, 760) {
    main.facade().set_content_font_family("Noto Sans CJK JP");
    // Handing each text back unchanged lets the tests compare labels with fixed strings, such as
    // "Pin history item ...", independent of any translation.
    main.facade().on_localize_text([](const std::string& text) { return text; });
    main.facade().history_page().set_history_rows(six_rows());
    main.facade().history_page().set_history_status_text("6 history item(s)");
    main.facade().set_current_page("history");
    // Runs after the rows, the status text and the page are set, so a test can look up items and
    // measure them as soon as the constructor returns.
    test::settle_windows();
  }
  // Looks the item up by object name at the time of the call, and the tests take null to mean that
  // it is not there. A pointer kept across a change of rows can go stale, so the tests look again,
  // except where they want to prove that an item was kept.
  QQuickItem* item(const std::string& name) { return main.item(QString::fromStdString(name)); }
  test::OffscreenMainWindow main;
};

TEST(HistoryPage, SixRowsShowTheirFormatsAndThumbnailParts) {
  HistoryPageWindow page;
  ASSERT_NE(page.item("history-list"), nullptr);
  for (const char* id : {"t", "h", "i-pending", "i-ready", "i-unavailable", "f"}) {
    EXPECT_NE(page.item(std::string("history-row-") + id), nullptr) << id;
  }
  // Format icons per row, in order.
  auto icons_of = [&](const std::string& id) {
    // Walks two levels: the children of the icon container are slots, and the children of a slot
    // are the icons. Icons in hidden slots are left out, so "h" yields the text icon and then the
    // HTML icon, in the order of the slots.
    std::vector<std::string> names;
    for (QQuickItem* child : page.item("history-format-icons-" + id)->childItems()) {
      if (!child->isVisible()) continue;
      for (QQuickItem* icon : child->childItems()) names.push_back(icon->objectName().toStdString());
    }
    return names;
  };
  EXPECT_EQ(icons_of("t"), (std::vector<std::string>{"history-format-text"}));
  EXPECT_EQ(icons_of("h"), (std::vector<std::string>{"history-format-text", "history-format-html"}));
  EXPECT_EQ(icons_of("i-ready"), (std::vector<std::string>{"history-format-image"}));
  EXPECT_EQ(icons_of("f"), (std::vector<std::string>{"history-format-files"}));

  EXPECT_EQ(page.item("history-preview-t")->x(), 8);          // no thumbnail part
  EXPECT_EQ(page.item("history-preview-i-pending")->x(), 40);  // thumbnail part first
  EXPECT_EQ(page.item("history-preview-text-t")->property("text").toString(),
            QStringLiteral("plain text copied from an editor"));
  // As plain text, a preview like that of "h", "<b>bold</b> as HTML with its text", shows its tags
  // as characters instead of being drawn in bold.
  EXPECT_EQ(page.item("history-preview-text-t")->property("textFormat").toInt(), Qt::PlainText);
  EXPECT_EQ(page.item("history-state")->property("text").toString(), QStringLiteral("6 history item(s)"));
}

TEST(HistoryPage, RowPartsAtListWidth400) {
  HistoryPageWindow page;
  QQuickItem* row = page.item("history-row-i-ready");
  ASSERT_NE(row, nullptr);
  // Gives the row a round width of its own, so the numbers below do not depend on the size of the
  // window.
  row->setProperty("list_width", 400);
  QCoreApplication::processEvents();
  // Name, x and width of the parts from left to right. They end at 34, 124, 260, 358 and 396,
  // which leaves 6 between neighbours and 4 at both edges of the 400. The content is what remains:
  // 400 less 8 for the edges, 24 for the four gaps and 238 for the other parts is 130.
  const std::tuple<std::string, double, double> parts[] = {
      {"history-pin-i-ready", 4, 30},         {"history-format-icons-i-ready", 40, 84},
      {"history-content-i-ready", 130, 130},  {"history-timestamp-i-ready", 266, 92},
      {"history-menu-i-ready", 364, 32},
  };
  for (const auto& [name, x, width] : parts) {
    QQuickItem* part = page.item(name);
    ASSERT_NE(part, nullptr) << name;
    EXPECT_EQ(part->x(), x) << name;
    EXPECT_EQ(part->width(), width) << name;
  }
  // Inside the 130 of the content the preview starts at 40, after the thumbnail, and keeps 8 free
  // on the right: 130 - 40 - 8 = 82. Without a thumbnail it starts at 8, hence the 16 taken off in
  // the next check.
  EXPECT_EQ(page.item("history-preview-i-ready")->width(), 82);
  EXPECT_EQ(page.item("history-preview-t")->width(), page.item("history-content-t")->width() - 16);
}

TEST(HistoryPage, HeaderWritesTheSearchAndTheClearRequest) {
  HistoryPageWindow page;
  std::vector<std::string> searches;
  page.main.facade().history_page().on_history_search_changed(
      [&](const std::string& text) { searches.push_back(text); });
  int undos = 0;
  page.main.facade().history_page().on_undo_history_delete_requested([&] { ++undos; });

  QQuickItem* field = page.item("search-input");
  ASSERT_NE(field, nullptr);
  field->forceActiveFocus();
  QTest::keyClick(&page.main.window(), Qt::Key_A);
  QTest::keyClick(&page.main.window(), Qt::Key_B);
  // The callback gets the whole text after every edit, not the typed character: first "a", then
  // "ab".
  EXPECT_EQ(searches, (std::vector<std::string>{"a", "ab"}));
  EXPECT_EQ(page.main.facade().get_search_text(), "ab");

  // Calls the signal by name, with no pointer involved, so this checks what the button is wired to
  // and not where it sits.
  QMetaObject::invokeMethod(page.item("history-undo"), "clicked");
  EXPECT_EQ(undos, 1);
  // A left-over id is planted first. Without it, the check that a clear request empties the id
  // would pass even if nothing had touched it.
  page.main.facade().set_history_confirm_item_id("x");
  QMetaObject::invokeMethod(page.item("history-clear-request"), "clicked");
  EXPECT_EQ(page.main.facade().get_history_confirm_mode(), "clear");
  EXPECT_EQ(page.main.facade().get_history_confirm_item_id(), "");
  QCoreApplication::processEvents();
  // With the confirmation for "clear" open, neither header button can start a second request. The
  // mode and id above are read straight away, the enabled states after events have been processed.
  EXPECT_FALSE(page.item("history-clear-request")->isEnabled());
  EXPECT_FALSE(page.item("history-undo")->isEnabled());
}

TEST(HistoryPage, SearchFieldKeyTable) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // With field_selection the field's text is selected before the key goes out. The next member,
    // window_acts, is what the window's callback returns: whether it made use of the key.
    bool field_selection;
    bool window_acts;
    std::string forwarded;  // "" when nothing reaches the window
  };
  // The expected string is the key followed by control, shift and alt as 1 or 0, so Ctrl+C reads
  // "c 1 0 0". A plain Down arrives under the name "home", whereas Shift+Down keeps its own name
  // and arrives as "down 0 1 0".
  const Case cases[] = {
      {"ctrl+c", Qt::Key_C, Qt::ControlModifier, false, true, "c 1 0 0"},
      {"ctrl+c with text selected", Qt::Key_C, Qt::ControlModifier, true, true, ""},
      {"c alone is typed", Qt::Key_C, Qt::NoModifier, false, true, ""},
      {"ctrl+z", Qt::Key_Z, Qt::ControlModifier, false, true, "z 1 0 0"},
      {"enter", Qt::Key_Return, Qt::NoModifier, false, true, "enter 0 0 0"},
      {"ctrl+enter", Qt::Key_Return, Qt::ControlModifier, false, true, "enter 1 0 0"},
      {"down sends home", Qt::Key_Down, Qt::NoModifier, false, true, "home 0 0 0"},
      // Rejected by the field, which has no use for it either: the window's own layer then sees Down.
      {"shift+down is not the field's", Qt::Key_Down, Qt::ShiftModifier, false, true, "down 0 1 0"},
      {"up", Qt::Key_Up, Qt::NoModifier, false, false, "up 0 0 0"},
      {"home", Qt::Key_Home, Qt::NoModifier, false, true, "home 0 0 0"},
      {"end", Qt::Key_End, Qt::ShiftModifier, false, true, "end 0 1 0"},
  };
  for (const auto& c : cases) {
    HistoryPageWindow page;
    std::vector<std::string> forwarded;
    page.main.facade().on_shortcut_key_pressed([&](const std::string& key, bool control, bool shift, bool alt) {
      if (key.empty()) return false;  // the window's own layer offers the modifier keys too
      forwarded.push_back(key + " " + std::to_string(control) + " " + std::to_string(shift) + " " +
                          std::to_string(alt));
      return c.window_acts;
    });
    // Puts up a tooltip text so that its removal can be seen: each key in the table must clear it,
    // including those that stay in the field and are never forwarded.
    page.main.set_root_property("history_tooltip_text", QStringLiteral("t"));
    QQuickItem* field = page.item("search-input");
    field->setProperty("text", "xy");
    field->forceActiveFocus();
    // With text selected, Ctrl+C belongs to the field, so nothing may reach the window. The "xy"
    // set above is there to give selectAll something to select.
    if (c.field_selection) QMetaObject::invokeMethod(field, "selectAll");
    QTest::keyClick(&page.main.window(), static_cast<Qt::Key>(c.key), c.modifiers);
    // Compares the first key that was offered, or "" if there was none; later entries are ignored.
    // The case name in the message tells which line of the table failed.
    EXPECT_EQ(forwarded.empty() ? "" : forwarded.front(), c.forwarded) << c.name;
    EXPECT_EQ(page.main.root_property("history_tooltip_text").toString(), QString()) << c.name;
  }
}

// The window's callbacks that rows, menus and keys reach, recorded as text in the order they came.
struct HistoryCalls {
  // The callbacks hold the address of this object, so it has to stay where it is while the window
  // can still call them. Shift and alt are dropped: P is recorded as "key p" and Ctrl+Z as "key
  // z+ctrl". Returning true tells the window that the key was used. Callbacks not set here, such
  // as the delete request, are added by the test that needs them.
  explicit HistoryCalls(HistoryPageWindow& page) {
    MainWindow& window = page.main.facade();
    window.on_shortcut_key_pressed([this](const std::string& key, bool control, bool, bool) {
      if (key.empty()) return false;  // a modifier key on its own
      calls.push_back("key " + key + (control ? "+ctrl" : ""));
      return true;
    });
    window.history_page().on_copy_history_item_requested(
        [this](const std::string& id) { calls.push_back("copy " + id); });
    window.history_page().on_toggle_history_pin_requested(
        [this](const std::string& id) { calls.push_back("pin " + id); });
  }
  std::vector<std::string> calls;
};

// Gives the middle of the item in scene coordinates, which are the window coordinates that QTest's
// mouse functions take. A missing item is recorded as a failure and yields (0,0), so the test goes
// on without using a null pointer. Call it after the layout has settled, since the position is
// that of the moment.
QPoint centre_of(HistoryPageWindow& page, const std::string& name) {
  QQuickItem* target = page.item(name);
  EXPECT_NE(target, nullptr) << name;
  return target ? target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint() : QPoint();
}

// The menu's copy entry follows whether the item holds something to copy, never its pin; Return on it
// copies that item.
TEST(HistoryPage, RowMenuCopyFollowsWhatTheItemHoldsNotItsPin) {
  struct Case {
    const char* id;
    bool pinned, source, result, copies;
  };
  // The copy entry is expected whenever source or result data is there. Both pinned rows are
  // needed: they differ in their data alone, and so do their expected results, which rules the pin
  // out.
  const Case cases[] = {
      {"unpinned-source", false, true, false, true},
      {"unpinned-result", false, false, true, true},
      {"pinned-source", true, true, false, true},
      {"pinned-empty", true, false, false, false},
  };
  std::vector<HistoryRowData> rows;
  for (const Case& c : cases) {
    rows.push_back(fixture_row(c.id, c.id, "Text"));
    rows.back().is_pinned = c.pinned;
    rows.back().has_source_data = c.source;
    rows.back().has_result_data = c.result;
    // Taken after the push, so the first row gets 1 - 1 = 0.
    rows.back().index = static_cast<int>(rows.size() - 1);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HistoryPageWindow page;
    HistoryCalls recorded(page);
    page.main.facade().history_page().set_history_rows(rows);
    test::settle_windows();
    const QPoint on_row = centre_of(page, std::string("history-preview-") + c.id);
    QTest::mousePress(&page.main.window(), Qt::RightButton, {}, on_row);
    QTest::mouseRelease(&page.main.window(), Qt::RightButton, {}, on_row);
    QQuickItem* copy = nullptr;
    // The menu may take a while to appear, so the lookup is repeated for up to 15 seconds. The
    // condition stores what it found, and copy is the very item that ended the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (copy = page.item("context-menu-copy")) != nullptr; }, 15000));
    EXPECT_EQ(copy->isEnabled(), c.copies);
    QTest::keyClick(&page.main.window(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The recorder also notes forwarded keys, so comparing the whole list says two things: the
    // right item was copied, and Return did not reach the window's key callback as well. For
    // "pinned-empty" nothing at all may be recorded.
    EXPECT_EQ(recorded.calls, c.copies ? std::vector<std::string>{std::string("copy ") + c.id}
                                       : std::vector<std::string>{});
  }
}

// A click on a row leaves the search field: the row keys then act on the row instead of typing.
TEST(HistoryPage, AClickOnARowTakesTheRowKeysOutOfTheSearchField) {
  struct Case {
    const char* part;  // where on the row the click lands
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"history-preview-h", {"key p", "key delete"}},
      {"history-timestamp-h", {"key p", "key delete"}},
      // The pin button also pins, and leaves the keys to the row rather than to itself.
      {"history-pin-h", {"pin h", "key p", "key delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    HistoryPageWindow page;
    HistoryCalls recorded(page);
    // Starts with the cursor in the search field. If the click failed to move the focus, the P
    // below would be typed there and the search text would no longer be empty.
    page.item("search-input")->forceActiveFocus();
    QTest::mouseClick(&page.main.window(), Qt::LeftButton, {}, centre_of(page, c.part));
    QCoreApplication::processEvents();
    // "h" is the second of the six rows, hence 1. The click selects the row whichever part of it
    // was hit.
    EXPECT_EQ(page.main.facade().history_page().get_history_selected_index(), 1);
    QTest::keyClick(&page.main.window(), Qt::Key_P);
    QTest::keyClick(&page.main.window(), Qt::Key_Delete);
    EXPECT_EQ(recorded.calls, c.calls);
    EXPECT_EQ(page.main.facade().get_search_text(), "") << "nothing was typed into the search";
    EXPECT_FALSE(page.item("search-input")->hasActiveFocus());
  }
}

// Once a confirmation is gone, the keys work again without a click: Ctrl+Z reaches the page.
TEST(HistoryPage, AClosedConfirmationGivesTheFocusBack) {
  struct Case {
    const char* name;
    bool from_menu;   // asked through the row menu's delete entry, else by the Delete key
    const char* close;  // "escape", or the button clicked
  };
  const Case cases[] = {
      {"Delete key, Escape", false, "escape"},
      {"Delete key, cancel", false, "history-confirm-cancel"},
      {"Delete key, accept", false, "history-confirm-accept"},
      {"row menu, Escape", true, "escape"},
      {"row menu, cancel", true, "history-confirm-cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryPageWindow page;
    HistoryCalls recorded(page);
    // Accepting the confirmation reports the deletion here. The entry goes into the same list as
    // the keys and is cleared before the final check.
    page.main.facade().history_page().on_delete_history_item_requested(
        [&](const std::string& id) { recorded.calls.push_back("delete " + id); });
    QTest::mouseClick(&page.main.window(), Qt::LeftButton, {}, centre_of(page, "history-preview-h"));
    if (c.from_menu) {
      const QPoint on_row = centre_of(page, "history-preview-h");
      QTest::mousePress(&page.main.window(), Qt::RightButton, {}, on_row);
      QTest::mouseRelease(&page.main.window(), Qt::RightButton, {}, on_row);
      QCoreApplication::processEvents();
      // Three steps down lead to the menu's delete entry. If entries are added or reordered this
      // count must follow; the check of the mode below fails when another entry was reached.
      for (int i = 0; i < 3; ++i) QTest::keyClick(&page.main.window(), Qt::Key_Down);
      QTest::keyClick(&page.main.window(), Qt::Key_Return);
    } else {
      // What the logic does with Delete on the history page.
      page.main.facade().set_history_confirm_mode("delete");
      page.main.facade().set_history_confirm_item_id("h");
    }
    ASSERT_EQ(page.main.facade().get_history_confirm_mode(), "delete");
    // Waits until the dialog exists and its cancel button has the focus. An Escape sent earlier
    // could go to whatever held the focus before. The null check comes first because the button is
    // not there until the dialog is built.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      QQuickItem* cancel = page.item("history-confirm-cancel");
      return cancel && cancel->property("focused").toBool();
    }, 15000));
    if (std::string(c.close) == "escape") {
      QTest::keyClick(&page.main.window(), Qt::Key_Escape);
    } else {
      QTest::mouseClick(&page.main.window(), Qt::LeftButton, {}, centre_of(page, c.close));
    }
    QCoreApplication::processEvents();
    // Items released with deleteLater() can stay queued after processEvents(). Asking for this
    // event type by name deletes them now, so the key below meets the state the user would have
    // once the dialog is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(page.main.facade().get_history_confirm_mode(), "");
    // Drops what opening and closing the dialog recorded, such as "delete h" after accept, so the
    // list compared below holds the Ctrl+Z alone.
    recorded.calls.clear();
    QTest::keyClick(&page.main.window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"key z+ctrl"});
  }
}

TEST(HistoryPage, ThumbnailArrivesWithoutResettingTheList) {
  HistoryPageWindow page;
  std::vector<HistoryRowData> rows;
  // Sixty rows make the list far longer than its view, so there is a scroll position that a reset
  // would lose.
  for (int i = 0; i < 60; ++i) {
    rows.push_back(fixture_row("r" + std::to_string(i), "row " + std::to_string(i), "Image"));
    rows.back().has_image = true;
    rows.back().thumbnail_state = "pending";
    rows.back().index = i;
  }
  page.main.facade().history_page().set_history_rows(rows);
  QCoreApplication::processEvents();
  QQuickItem* list = page.item("history-list");
  list->setProperty("contentY", 600.0);
  // After the jump the item for row 25 may not exist yet, so the test waits for it before taking
  // its address.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.item("history-row-r25") != nullptr; }, 15000));
  // Kept to compare addresses later: the same pointer after the update means the row's item was
  // changed in place and not built anew.
  QQuickItem* before = page.item("history-row-r25");
  EXPECT_NE(page.item("history-thumbnail-state-r25"), nullptr);

  rows[25].thumbnail_state = "ready";
  rows[25].thumbnail = checker(24);
  // Replaces a single row. Handing over the whole list again would not test this path, which has
  // to keep both the scroll position and the existing items.
  page.main.facade().history_page().set_history_rows_row(25, rows[25]);
  QCoreApplication::processEvents();

  EXPECT_EQ(list->property("contentY").toDouble(), 600.0);
  EXPECT_EQ(page.item("history-row-r25"), before) << "the row was rebuilt";
  EXPECT_EQ(page.item("history-thumbnail-state-r25"), nullptr);
  EXPECT_NE(page.item("history-thumbnail-r25"), nullptr);
  QQuickItem* picture = page.item("history-thumbnail-picture-r25");
  ASSERT_NE(picture, nullptr);
  // The row started without a picture, so a size of 24 by 24 shows that the new pixels got as far
  // as the item that draws them.
  EXPECT_EQ(picture->property("image").value<QImage>().size(), QSize(24, 24));
}

TEST(HistoryPage, HoveringARowShowsItsContentAndLeavingHidesIt) {
  HistoryPageWindow page;
  auto rows = six_rows();
  // 96 wide against the 24 of the row's own thumbnail, so the width read from the tooltip tells
  // which of the two it shows.
  rows[3].thumbnail_large = checker(96);
  page.main.facade().history_page().set_history_rows(rows);
  // The rows hold no texts: the tooltip asks the logic for the hovered item's, and shows it once answered.
  std::vector<std::string> asked;
  page.main.facade().history_page().on_history_tooltip_requested([&](const std::string& id) { asked.push_back(id); });
  // Plays the part of the logic. The text is set before the id because the tooltip shows the text
  // when the id matches the hovered row; the other way round, the new id would for a moment stand
  // beside the previous text.
  const auto answer = [&](const std::string& id, const std::string& text) {
    page.main.facade().history_page().set_history_tooltip_detail_text(text);
    page.main.facade().history_page().set_history_tooltip_detail_item_id(id);
    QCoreApplication::processEvents();
  };
  QCoreApplication::processEvents();
  auto hover = [&](const char* name) {
    QQuickItem* target = page.item(name);
    // Inside a lambda this ends the lambda and not the test, and it compiles because the lambda
    // returns nothing.
    ASSERT_NE(target, nullptr) << name;
    QTest::mouseMove(&page.main.window(), target->mapToScene(QPointF(target->width() / 2, 15)).toPoint());
    QCoreApplication::processEvents();
  };
  // The tooltip's properties belong to the window's own UI side: read them off the window.
  auto ui = [&](const char* name) { return page.main.window().property(name); };

  hover("history-content-t");
  EXPECT_EQ(ui("history_tooltip_text").toString(), QStringLiteral("t"));
  EXPECT_FALSE(ui("history_tooltip_has_image").toBool());
  // One hover makes one request, for the row under the pointer.
  EXPECT_EQ(asked, std::vector<std::string>{"t"});
  EXPECT_EQ(ui("history_tooltip_format_text").toString(), QString()) << "nothing to show before the answer";
  answer("t", "plain text copied from an editor, in full");
  EXPECT_EQ(ui("history_tooltip_format_text").toString(), QStringLiteral("plain text copied from an editor, in full"));
  EXPECT_NE(page.item("history-content-tooltip"), nullptr);

  hover("history-content-i-ready");
  EXPECT_EQ(ui("history_tooltip_text").toString(), QStringLiteral("i-ready")) << "the next row takes it over";
  // The text for "t" is still stored at this point. It stays hidden because its id is not
  // "i-ready".
  EXPECT_EQ(ui("history_tooltip_format_text").toString(), QString()) << "the last answer was for another row";
  EXPECT_TRUE(ui("history_tooltip_has_image").toBool());
  EXPECT_EQ(ui("history_tooltip_image_state").toString(), QStringLiteral("ready"));
  EXPECT_EQ(ui("history_tooltip_image").value<QImage>().width(), 96) << "the large thumbnail, not the row's small one";

  // Off the list: the tooltip goes a moment later.
  QTest::mouseMove(&page.main.window(), QPoint(5, 740));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ui("history_tooltip_text").toString().isEmpty(); }, 15000));
  EXPECT_EQ(page.item("history-content-tooltip"), nullptr);
}

// The row under the pointer can go without the pointer ever leaving it: the page is left, or the row is
// deleted or searched away. Its tooltip must go with it.
TEST(HistoryPage, TheTooltipGoesWithItsRowOrItsPage) {
  for (const char* how : {"page left", "row removed"}) {
    SCOPED_TRACE(how);
    HistoryPageWindow page;
    QQuickItem* target = page.item("history-content-t");
    ASSERT_NE(target, nullptr);
    QTest::mouseMove(&page.main.window(), QPoint(5, 740));  // a move onto the row, wherever the last case left it
    QTest::mouseMove(&page.main.window(), target->mapToScene(QPointF(target->width() / 2, 15)).toPoint());
    QCoreApplication::processEvents();
    // Makes sure there is a tooltip to lose; otherwise the wait at the end would succeed at once
    // and prove nothing.
    ASSERT_NE(page.item("history-content-tooltip"), nullptr);

    if (std::string(how) == "page left") {
      page.main.facade().set_current_page("home");
    } else {
      auto rows = six_rows();
      // Removes "t", the row under the pointer, while the pointer stays where it is. The five rows
      // left are numbered from 0 again.
      rows.erase(rows.begin());
      for (size_t i = 0; i < rows.size(); ++i) rows[i].index = static_cast<int>(i);
      page.main.facade().history_page().set_history_rows(rows);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.item("history-content-tooltip") == nullptr; }, 15000));
  }
}

// A press on a row takes its tooltip away at once, the pointer still on the row, wherever on the row it lands.
TEST(HistoryPage, APressOnARowHidesItsTooltip) {
  for (const char* part : {"history-preview-h", "history-timestamp-h", "history-pin-h"}) {
    SCOPED_TRACE(part);
    HistoryPageWindow page;
    HistoryCalls recorded(page);
    QTest::mouseMove(&page.main.window(), QPoint(5, 740));
    QTest::mouseMove(&page.main.window(), centre_of(page, "history-preview-h"));  // onto the row, then the part
    QTest::mouseMove(&page.main.window(), centre_of(page, part));
    QCoreApplication::processEvents();
    ASSERT_NE(page.item("history-content-tooltip"), nullptr);
    QTest::mouseClick(&page.main.window(), Qt::LeftButton, {}, centre_of(page, part));
    QCoreApplication::processEvents();
    // Read after one round of events and without a wait, unlike the case where the pointer leaves
    // the list and the tooltip may linger for a moment.
    EXPECT_EQ(page.main.window().property("history_tooltip_text").toString(), QString());
    EXPECT_EQ(page.item("history-content-tooltip"), nullptr);
    EXPECT_EQ(page.main.facade().history_page().get_history_selected_index(), 1);
    QTest::mouseMove(&page.main.window(), centre_of(page, part) + QPoint(1, 1));  // resting on the row, it stays away
    QCoreApplication::processEvents();
    EXPECT_EQ(page.item("history-content-tooltip"), nullptr);
  }
}

// The list keeps the items of rows it no longer shows, hidden, for the rows it makes next. Assistive
// technology reads only the rows shown: a deleted row's text is gone from the list at once.
TEST(HistoryPage, TheListShowsAssistiveTechnologyOnlyTheRowsShown) {
  HistoryPageWindow page;
  std::vector<HistoryRowData> rows = six_rows();
  rows.erase(rows.begin() + 1, rows.begin() + 3);  // "h" and "i-pending"
  for (size_t i = 0; i < rows.size(); ++i) rows[i].index = static_cast<int>(i);
  page.main.facade().history_page().set_history_rows(rows);
  page.main.settle_with_frame();

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.item("history-list"));
  ASSERT_NE(list, nullptr);
  // Each row read by its name: a hidden item kept for reuse still holds the name of the row it showed last.
  std::vector<std::string> listed;
  // A std::function, because the lambda calls itself by name to go down the tree. It looks at
  // nodes of any depth, so list items are found even if they are not direct children of the list.
  // A failed assertion leaves the current level only.
  const std::function<void(QAccessibleInterface*)> read = [&](QAccessibleInterface* node) {
    for (int i = 0; i < node->childCount(); ++i) {
      QAccessibleInterface* child = node->child(i);
      ASSERT_NE(child, nullptr);
      // Going from index to child and back must agree at each level of the tree.
      EXPECT_EQ(node->indexOfChild(child), i);
      if (child->role() == QAccessible::ListItem) {
        listed.push_back(child->text(QAccessible::Name).toStdString());
        EXPECT_FALSE(child->state().invisible) << listed.back();
      }
      read(child);
    }
  };
  read(list);
  std::vector<std::string> shown;
  // Builds the name a row is expected to have, for example "クリップボード取得 (Files):
  // /home/user/report.pdf" for "f". No row is selected here, so none carries the ", selected"
  // ending.
  for (const HistoryRowData& row : rows) shown.push_back(row.title + " (" + row.kind_label + "): " + row.preview_text);
  // Both lists are sorted because the order of the accessible children is not what is tested. A
  // row left over, missing or listed twice still makes them differ.
  std::sort(listed.begin(), listed.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(listed, shown);
}

// For a missing item or interface the result is a marker with the name in it, not an empty string.
// A check then fails with a readable message and cannot be mistaken for an item whose label is
// empty.
QString accessible_name(HistoryPageWindow& page, const std::string& name) {
  QQuickItem* target = page.item(name);
  QAccessibleInterface* node = target ? QAccessible::queryAccessibleInterface(target) : nullptr;
  return node ? node->text(QAccessible::Name) : QStringLiteral("<missing %1>").arg(QString::fromStdString(name));
}

// The thumbnail slot follows the row's state exactly: the picture's accessible image when ready, a state
// text while pending or when none can be made, nothing otherwise.
TEST(HistoryPage, ThumbnailSlotShowsItsStateAndNamesTheImage) {
  HistoryPageWindow page;
  struct Case {
    const char* id;
    // Whether the picture part and the state part exist. At most one of them is true in the table,
    // and "t" has neither, so its two empty strings are never compared.
    bool picture, state;
    const char* text;   // the state text, when there is one
    const char* label;  // of the slot
  };
  const Case cases[] = {
      {"i-ready", true, false, "", "履歴画像 クリップボード取得"},
      {"i-pending", false, true, "読込中", "履歴画像を読込中"},
      {"i-unavailable", false, true, "画像なし", "履歴画像を表示できません"},
      {"t", false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string picture = std::string("history-thumbnail-") + c.id;
    const std::string state = std::string("history-thumbnail-state-") + c.id;
    EXPECT_EQ(page.item(picture) != nullptr, c.picture);
    EXPECT_EQ(page.item(state) != nullptr, c.state);
    if (c.picture) {
      EXPECT_EQ(accessible_name(page, picture), QString::fromUtf8(c.label));
    }
    if (c.state) {
      EXPECT_EQ(accessible_name(page, state), QString::fromUtf8(c.label));
      QQuickItem* text = page.item(std::string("history-thumbnail-state-text-") + c.id);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(c.text));
      EXPECT_EQ(accessible_name(page, std::string("history-thumbnail-state-text-") + c.id), QString::fromUtf8(c.text));
    }
  }

  std::vector<HistoryRowData> rows = six_rows();
  // pending to unavailable keeps the state part and changes its texts
  QQuickItem* pending = page.item("history-thumbnail-state-i-pending");
  rows[2].thumbnail_state = "unavailable";
  page.main.facade().history_page().set_history_rows_row(2, rows[2]);
  QCoreApplication::processEvents();
  // The same address shows that the state part was kept and just its texts were changed.
  EXPECT_EQ(page.item("history-thumbnail-state-i-pending"), pending);
  EXPECT_EQ(accessible_name(page, "history-thumbnail-state-i-pending"), QString::fromUtf8("履歴画像を表示できません"));
  EXPECT_EQ(page.item("history-thumbnail-state-text-i-pending")->property("text").toString(), QString::fromUtf8("画像なし"));

  // An empty title keeps the label's trailing space; a state the row does not know (the comparison is
  // exact) leaves the slot empty.
  rows[3].title = "";
  page.main.facade().history_page().set_history_rows_row(3, rows[3]);
  rows[4].thumbnail_state = "Pending";
  page.main.facade().history_page().set_history_rows_row(4, rows[4]);
  QCoreApplication::processEvents();
  EXPECT_EQ(accessible_name(page, "history-thumbnail-i-ready"), QString::fromUtf8("履歴画像 "));
  EXPECT_EQ(page.item("history-thumbnail-state-i-unavailable"), nullptr);
  EXPECT_EQ(page.item("history-thumbnail-i-unavailable"), nullptr);
  // From 40 back to 8, the place the preview has in a row that never had a thumbnail.
  EXPECT_EQ(page.item("history-preview-i-unavailable")->x(), 8) << "the content closes the gap";
}

// A wide thumbnail fills the whole square, cropped at its sides, with no bands of row colour above or
// below it.
TEST(HistoryPage, AWideThumbnailCoversTheSquare) {
  HistoryPageWindow page;
  std::vector<HistoryRowData> rows = six_rows();
  // Three times as wide as high. Fitted whole into a square 24 pixels wide it would be 8 high, and
  // the samples near the top and bottom would show the row's colour instead of red.
  QImage wide(96, 32, QImage::Format_RGBA8888);
  wide.fill(QColor("#FF0000"));
  rows[3].thumbnail = wide;
  page.main.facade().history_page().set_history_rows_row(3, rows[3]);
  test::settle_windows();
  QQuickItem* picture = page.item("history-thumbnail-picture-i-ready");
  ASSERT_NE(picture, nullptr);
  const QImage shot = page.main.window().grabWindow();
  const QPointF top_left = picture->mapToScene(QPointF(0, 0));
  // Four points just inside the corners and one near the middle, measured from the picture's top
  // left. The scene position is used as a pixel position in the grab, which relies on one image
  // pixel per logical pixel.
  for (const QPointF corner : {QPointF(2, 2), QPointF(23, 2), QPointF(2, 23), QPointF(23, 23), QPointF(13, 13)}) {
    EXPECT_EQ(shot.pixelColor((top_left + corner).toPoint()), QColor("#FF0000")) << corner.x() << "," << corner.y();
  }
}

// The selected row takes the accent; its texts and icons switch to the colour that reads on it, and back
// when the selection moves on. The time of an unselected row keeps its own grey per scheme.
TEST(HistoryPage, TheSelectedRowTakesTheAccentAndRecoloursItsContent) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    HistoryPageWindow page(dark);
    if (dark) page.main.loaded.palette->set_palette_color_scheme(1);
    const UiPalette& palette = *page.main.loaded.palette;
    // A missing item gives an invalid colour, which equals none of the expected ones, so the check
    // fails without a null pointer being used.
    auto color_of = [&](const std::string& name, const char* property) {
      QQuickItem* target = page.item(name);
      return target ? target->property(property).value<QColor>() : QColor();
    };
    auto icon_color = [&](const std::string& id) {
      // The first icon found stands for the whole row. An invalid colour comes back if there is no
      // icon.
      for (QQuickItem* slot : page.item("history-format-icons-" + id)->childItems()) {
        for (QQuickItem* icon : slot->childItems()) return icon->property("stroke_color").value<QColor>();
      }
      return QColor();
    };
    auto time_color = [&](const std::string& id) {
      return page.item("history-timestamp-" + id)->property("color").value<QColor>();
    };
    const QColor surface(dark ? "#1C1C1C" : "#FAFAFA");
    const QColor grey(dark ? "#C0C0C0" : "#5D5D5D");

    // Selects "i-pending" and uses "i-unavailable" as the unselected row beside it. Both have a
    // state text, so the same parts can be compared, and the roles swap when the selection moves
    // to 4.
    page.main.facade().history_page().set_history_selected_index(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(color_of("history-row-i-pending", "color"), palette.palette_accent());
    EXPECT_EQ(color_of("history-thumbnail-state-text-i-pending", "color"), palette.palette_accent_foreground());
    EXPECT_EQ(color_of("history-preview-text-i-pending", "color"), palette.palette_accent_foreground());
    EXPECT_EQ(icon_color("i-pending"), palette.palette_accent_foreground());
    EXPECT_EQ(time_color("i-pending"), palette.palette_accent_foreground());
    EXPECT_EQ(color_of("history-row-i-unavailable", "color"), surface);
    EXPECT_EQ(color_of("history-thumbnail-state-text-i-unavailable", "color"), palette.palette_text());
    EXPECT_EQ(icon_color("i-unavailable"), palette.palette_text());
    EXPECT_EQ(time_color("i-unavailable"), grey);

    // Moving the selection checks both directions: the row that lost it must return to its normal
    // colours, not just the new one take the accent.
    page.main.facade().history_page().set_history_selected_index(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(color_of("history-row-i-pending", "color"), surface);
    EXPECT_EQ(color_of("history-thumbnail-state-text-i-pending", "color"), palette.palette_text());
    EXPECT_EQ(icon_color("i-pending"), palette.palette_text());
    EXPECT_EQ(time_color("i-pending"), grey);
    EXPECT_EQ(color_of("history-thumbnail-state-text-i-unavailable", "color"), palette.palette_accent_foreground());
    EXPECT_EQ(icon_color("i-unavailable"), palette.palette_accent_foreground());
  }
}

// The row, pin and menu labels name the item by its title; the row's says when it is the selected one.
TEST(HistoryPage, RowAndButtonLabelsNameTheItem) {
  HistoryPageWindow page;
  EXPECT_EQ(accessible_name(page, "history-row-t"), QString::fromUtf8("クリップボード取得 (Text): plain text copied from an editor"));
  // "t" is pinned in the fixture, so its button offers the opposite, "Unpin"; "h" is not pinned
  // and gets "Pin".
  EXPECT_EQ(accessible_name(page, "history-pin-t"), QString::fromUtf8("Unpin history item クリップボード取得"));
  EXPECT_EQ(accessible_name(page, "history-pin-h"), QString::fromUtf8("Pin history item クリップボード取得"));
  EXPECT_EQ(accessible_name(page, "history-menu-h"), QString::fromUtf8("Open history context menu クリップボード取得"));

  page.main.facade().history_page().set_history_selected_index(0);
  std::vector<HistoryRowData> rows = six_rows();
  // An empty title leaves the spaces around it in place: the row's name then starts with a space
  // before the bracket, and the menu's label ends with one.
  rows[1].title = "";
  page.main.facade().history_page().set_history_rows_row(1, rows[1]);
  QCoreApplication::processEvents();
  EXPECT_EQ(accessible_name(page, "history-row-t"),
            QString::fromUtf8("クリップボード取得 (Text): plain text copied from an editor, selected"));
  EXPECT_EQ(accessible_name(page, "history-row-h"), QString::fromUtf8(" (Text + HTML): <b>bold</b> as HTML with its text"));
  EXPECT_EQ(accessible_name(page, "history-menu-h"), QString::fromUtf8("Open history context menu "));
}

// The window lives no longer than this call; the image is returned by value and outlasts it. Row 1
// is selected so that one picture covers both the accent colours and the ordinary ones.
QImage grab(bool dark) {
  HistoryPageWindow page(dark);
  if (dark) page.main.loaded.palette->set_palette_color_scheme(1);
  page.main.facade().history_page().set_history_selected_index(1);
  return test::settled_grab(page.main.window());
}

// Each scheme has a golden of its own, picked by the same flag that sets up the window.
void check_golden(bool dark) {
  test::compare_with_golden(grab(dark), dark ? QStringLiteral("history_page_dark") : QStringLiteral("history_page_light"));
}

TEST(HistoryPage, LightMatchesGolden) { check_golden(false); }
TEST(HistoryPage, DarkMatchesGolden) { check_golden(true); }

}  // namespace
}  // namespace rararodar
