// The main window's content exists while the window is seen: built as the window shows, with what the logic
// wrote meanwhile, and let go a while after a hide unless a dialog holds input or it shows the history page.
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/font_file_mappings.h"
#include "ui/history_page_lifetime.h"
#include "ui/main_window_loader.h"
#include "ui/main_window_scene.h"
#include "ui/scene_graph_resources.h"

#include "offscreen_window.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

constexpr auto kDropDelay = 50ms;

struct DeferredMainWindow {
  DeferredMainWindow() {
    test::ensure_offscreen_application();
    engine = std::make_unique<QQmlEngine>();
    test::fail_on_program_qml_warnings(*engine);
    QString errors;
    auto result = load_main_window(*engine, provider, &errors, MainWindowContent::deferred);
    if (!result) {
      ADD_FAILURE() << "main window did not load: " << errors.toStdString();
      return;
    }
    loaded = std::move(*result);
    lifetime = new MainWindowSceneLifetime(*loaded.window, kDropDelay);
  }
  ~DeferredMainWindow() {
    loaded.window.reset();
    engine.reset();
  }

  QQuickWindow& window() { return *loaded.window; }
  QQuickItem* item(const char* name) { return window().findChild<QQuickItem*>(QString::fromLatin1(name)); }
  bool has_content() { return item("root_focus_scope") != nullptr; }
  // Waits until the content is dropped and its deletions have run; false when it is still there after 15 s.
  [[nodiscard]] bool wait_until_dropped() {
    return QTest::qWaitFor([&] {
      test::settle();
      return !has_content();
    }, 15000);
  }
  // Lets the drop delay pass three times over, for a content that must stay: nothing to wait for but time.
  void wait_past_drop_delay() {
    QTest::qWait(static_cast<int>(kDropDelay.count()) * 3);
    test::settle();
  }

  std::unique_ptr<QQmlEngine> engine;
  FixedColorSchemeProvider provider{SystemColorScheme::light};
  LoadedMainWindow loaded;
  MainWindowSceneLifetime* lifetime = nullptr;  // the window's child
};

TEST(MainWindowScene, ContentIsBuiltAsTheWindowShowsWithWhatWasWrittenBefore) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  EXPECT_FALSE(main.has_content());
  main.loaded.facade.set_current_page("history");
  main.window().show();
  // Already there when show() returns, before the first frame is drawn.
  ASSERT_TRUE(main.has_content());
  auto* history = main.item("slot_8_HistoryPage");
  ASSERT_NE(history, nullptr);
  EXPECT_NE(history->property("item").value<QObject*>(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  EXPECT_EQ(main.window().activeFocusItem(), main.item("root_focus_scope"));
}

// Notes whether the content was there when the window got its show event and its first expose, and what the
// window's image held at that expose, before the expose draws.
class ContentAtShowAndExpose final : public QObject {
 public:
  explicit ContentAtShowAndExpose(DeferredMainWindow& main) : main_(main) { main.window().installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) at_show = main_.has_content();
    if (event->type() == QEvent::Expose && !at_first_expose && main_.window().isExposed()) {
      at_first_expose = main_.has_content();
      image_at_first_expose = window_backing_store_image(main_.window());
    }
    return false;
  }
  std::optional<bool> at_show;
  std::optional<bool> at_first_expose;
  QImage image_at_first_expose;

 private:
  DeferredMainWindow& main_;
};

// Mapped before its content is built, the window stays black until it is.
TEST(MainWindowScene, AShowBuildsTheContentBeforeTheWindowIsAskedToMap) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.loaded.facade.set_current_page("snippets");
  ContentAtShowAndExpose seen(main);
  bool after_show = false;
  EXPECT_TRUE(MainWindowSceneLifetime::build_and_show(main.window(), [&] { after_show = main.window().isVisible(); }));
  EXPECT_TRUE(after_show);
  EXPECT_EQ(seen.at_show, true);
  ASSERT_TRUE(main.has_content());
  EXPECT_NE(main.item("slot_9_SnippetsPage")->property("item").value<QObject*>(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  EXPECT_EQ(seen.at_first_expose, true);

  // After a drop the next show builds again, and a show of the shown window builds nothing new.
  main.window().hide();
  ASSERT_TRUE(main.wait_until_dropped());
  (void)MainWindowSceneLifetime::build_and_show(main.window(), [] {});
  QQuickItem* built = main.item("root_focus_scope");
  ASSERT_NE(built, nullptr);
  (void)MainWindowSceneLifetime::build_and_show(main.window(), [] {});
  EXPECT_EQ(main.item("root_focus_scope"), built);
}

// Drawn only once the window is mapped and exposed, the window's area stands black for as long as the drawing
// takes: the map must find the frame drawn, at the first show and at one after the content and its image went.
TEST(MainWindowScene, TheFrameAShowMapsIsDrawnBeforeTheWindowIsExposed) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  for (const char* show : {"the first show", "a show after the content went"}) {
    SCOPED_TRACE(show);
    ContentAtShowAndExpose seen(main);
    main.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
    test::settle();
    ASSERT_TRUE(seen.at_first_expose.has_value());
    EXPECT_FALSE(seen.image_at_first_expose.isNull()) << "the window had no image when it was exposed";
    EXPECT_TRUE(seen.image_at_first_expose == main.window().grabWindow())
        << "the window was exposed before its frame was drawn";
    main.window().hide();
    ASSERT_TRUE(main.wait_until_dropped());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_backing_store_held(main.window()); }, 15000));
  }
}

TEST(MainWindowScene, ContentGoesAfterTheHideAndComesBackWithTheKeyboardFocus) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  main.window().hide();
  EXPECT_TRUE(main.wait_until_dropped());
  EXPECT_EQ(main.lifetime->drops(), 1);

  main.loaded.facade.set_current_page("snippets");
  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  auto* snippets = main.item("slot_9_SnippetsPage");
  ASSERT_NE(snippets, nullptr);
  EXPECT_NE(snippets->property("item").value<QObject*>(), nullptr);
  EXPECT_EQ(main.window().activeFocusItem(), main.item("root_focus_scope"));
}

TEST(MainWindowScene, TheFontPagesTheContentWasDrawnFromGoWithItAndComeBackForTheNextShow) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  const QImage first = main.window().grabWindow();
  ASSERT_GT(test::resident_font_file_mappings(), 0u) << "the content drew its text from no font file";

  main.window().hide();
  ASSERT_TRUE(main.wait_until_dropped());
  EXPECT_TRUE(QTest::qWaitFor([] { return test::resident_font_file_mappings() == 0; }, 10000));

  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  EXPECT_EQ(main.window().grabWindow(), first) << "the content drew otherwise once its font pages had gone";
}

TEST(MainWindowScene, TheImageTheWindowWasDrawnIntoGoesWithTheContentAndTheNextShowDrawsItWhole) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  ASSERT_TRUE(window_backing_store_held(main.window())) << "the window is not drawn by the software scene graph";
  const QImage first = main.window().grabWindow();

  main.window().hide();
  ASSERT_TRUE(main.wait_until_dropped());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_backing_store_held(main.window()); }, 15000));
  EXPECT_FALSE(release_hidden_window_backing_store(main.window())) << "a second release found an image";
  // The nodes the content was drawn with went with it.
  EXPECT_EQ(release_removed_scene_nodes(main.window()), 0);

  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  EXPECT_TRUE(window_backing_store_held(main.window()));
  // The parts that did not change since the first frame (the window's own background) are painted too.
  EXPECT_EQ(main.window().grabWindow(), first);
  EXPECT_FALSE(release_hidden_window_backing_store(main.window())) << "the image of a visible window went";
}

TEST(MainWindowScene, TheNodesOfItemsAHiddenWindowLostGoBeforeItsNextFrame) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  // The content is built and let go by hand here, so no drop of the lifetime releases the nodes first.
  delete main.lifetime;
  main.lifetime = nullptr;
  main.window().setProperty("scene_active", true);
  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  const QImage first = main.window().grabWindow();
  main.window().hide();
  main.window().setProperty("scene_active", false);
  test::settle();
  ASSERT_FALSE(main.has_content());
  EXPECT_GT(release_removed_scene_nodes(main.window()), 100);
  EXPECT_EQ(release_removed_scene_nodes(main.window()), 0);

  main.window().setProperty("scene_active", true);
  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  EXPECT_EQ(main.window().grabWindow(), first);
  main.window().setProperty("scene_active", false);
  test::settle();
  EXPECT_EQ(release_removed_scene_nodes(main.window()), 0) << "the nodes of a visible window went";
}

TEST(MainWindowScene, TheContentPreparedBeforeTheFirstShowIsBuiltOffTheScreenAndKeptForIt) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.window().create();  // start-up makes the native window before the content is prepared
  main.lifetime->prepare_content_after(0ms);
  EXPECT_FALSE(main.lifetime->content_prepared());
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.lifetime->content_prepared(); }, 15000))
      << "a file of the content did not compile";
  EXPECT_FALSE(main.window().isVisible());
  QQuickItem* prepared = main.item("root_focus_scope");
  ASSERT_NE(prepared, nullptr) << "the content was not built ahead of the first show";

  main.loaded.facade.set_current_page("snippets");
  main.window().show();
  EXPECT_EQ(main.item("root_focus_scope"), prepared) << "the first show built the content again";
  EXPECT_NE(main.item("slot_9_SnippetsPage")->property("item").value<QObject*>(), nullptr);
  main.window().hide();
  EXPECT_TRUE(main.wait_until_dropped()) << "the content built ahead outlived the hide";
  EXPECT_EQ(main.lifetime->drops(), 1);
}

// The history page's row items: the list's delegates, shown or kept for reuse (the list's visual children).
std::vector<QQuickItem*> history_row_items(DeferredMainWindow& main) {
  std::vector<QQuickItem*> rows;
  auto* list = main.window().findChild<QQuickItem*>(QStringLiteral("history-list"));
  if (list == nullptr) return rows;
  for (QQuickItem* item : list->property("contentItem").value<QQuickItem*>()->childItems()) {
    if (item->objectName().startsWith(QLatin1String("history-row-"))) rows.push_back(item);
  }
  std::ranges::sort(rows);
  return rows;
}

QQuickItem* history_row_item(DeferredMainWindow& main, const QString& item_id) {
  for (QQuickItem* row : history_row_items(main)) {
    if (row->objectName() == QLatin1String("history-row-") + item_id) return row;
  }
  return nullptr;
}

std::vector<HistoryRowData> history_rows(int count) {
  std::vector<HistoryRowData> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows[static_cast<std::size_t>(i)].index = i;
    rows[static_cast<std::size_t>(i)].item_id = "item-" + std::to_string(i);
    rows[static_cast<std::size_t>(i)].preview_text = "copy " + std::to_string(i);
    rows[static_cast<std::size_t>(i)].has_text = true;
  }
  return rows;
}

TEST(MainWindowScene, AHiddenHistoryPageStaysAndOnlyWhatAHiddenWindowDoesWithoutGoes) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.loaded.facade.set_current_page("history");
  HistoryPage history = main.loaded.facade.history_page();
  history.properties()->history_rows_rows().set_rows(history_rows(40));
  history.set_history_selected_index(1);
  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  test::settle();
  const QImage first = main.window().grabWindow();
  QObject* page = main.item("slot_8_HistoryPage")->property("item").value<QObject*>();
  ASSERT_NE(page, nullptr);

  // As the program does: a hidden window holds no rows, and its next show brings them back.
  main.window().hide();
  history.properties()->history_rows_rows().release_rows();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_backing_store_held(main.window()); }, 15000))
      << "the image of the hidden window stayed";
  EXPECT_TRUE(QTest::qWaitFor([] { return test::resident_font_file_mappings() == 0; }, 10000));
  main.wait_past_drop_delay();
  EXPECT_EQ(main.lifetime->drops(), 0);
  EXPECT_EQ(main.item("slot_8_HistoryPage")->property("item").value<QObject*>(), page);

  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  history.properties()->history_rows_rows().set_rows(history_rows(40));
  test::settle();
  EXPECT_EQ(main.window().grabWindow(), first) << "the page came back otherwise";
  // Turned to another page, the content goes after the next hide as any other does.
  main.loaded.facade.set_current_page("home");
  main.window().hide();
  EXPECT_TRUE(main.wait_until_dropped());
  EXPECT_EQ(main.lifetime->drops(), 1);
}

TEST(MainWindowScene, TheHistoryPageIsBuiltAheadHiddenAndTheTurnToItOnlyShowsIt) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.window().create();
  main.lifetime->prepare_content_after(0ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.lifetime->content_prepared(); }, 15000));
  auto* history_slot = main.item("slot_8_HistoryPage");
  ASSERT_NE(history_slot, nullptr);
  QObject* page = history_slot->property("item").value<QObject*>();
  ASSERT_NE(page, nullptr) << "the history page was not built ahead";
  EXPECT_FALSE(history_slot->isVisible());

  // Shown on the home page, the page behind takes neither the keys nor any of the home page's room.
  main.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  auto* home = main.item("slot_5_HomePage");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->isVisible());
  EXPECT_GE(home->height(), main.window().height() - 60);
  for (QQuickItem* at = main.window().activeFocusItem(); at != nullptr; at = at->parentItem()) {
    EXPECT_NE(at, history_slot) << "the hidden history page holds the keys";
  }

  main.loaded.facade.set_current_page("history");
  main.loaded.facade.history_page().properties()->history_rows_rows().set_rows(history_rows(200));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    test::settle();
    return history_row_item(main, QStringLiteral("item-0")) != nullptr;
  }, 15000));
  EXPECT_EQ(history_slot->property("item").value<QObject*>(), page) << "the turn built the page again";
  EXPECT_TRUE(history_slot->isVisible());
}

// The history's handlers as the page's lifetime sees them, by hand: the rows they would list, listed when
// `bring` is called for the build the lifetime asked.
struct HandRowSource {
  explicit HandRowSource(DeferredMainWindow& main) : main(main) {
    lifetime().set_row_source({.build = [this] {
                                 ++builds;
                                 return model().rows().empty();
                               },
                               .release = [this] { model().release_rows(); }});
  }
  HistoryPageLifetime& lifetime() { return *HistoryPageLifetime::of(main.window()); }
  RowListModel<HistoryRowData>& model() {
    return main.loaded.facade.history_page().properties()->history_rows_rows();
  }
  // Lists `rows` with the selection on `selected` (none when absent), as the handlers do.
  void bring(std::vector<HistoryRowData> rows, const std::string& selected) {
    int at = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].index = static_cast<std::int32_t>(i);
      if (rows[i].item_id == selected) at = static_cast<int>(i);
    }
    model().set_rows(std::move(rows));
    main.loaded.facade.history_page().set_history_selected_index(at);
    lifetime().rows_in();
  }
  // Hides the window and waits until its rows went.
  [[nodiscard]] bool hide_until_rows_go() {
    main.window().hide();
    return QTest::qWaitFor([&] { return lifetime().stage() == HistoryPageLifetime::HiddenWithoutRows; }, 15000);
  }

  DeferredMainWindow& main;
  int builds = 0;
};

QQuickItem* history_list(DeferredMainWindow& main) { return main.item("history-list"); }
// How far below the list's top the row of `item_id` is drawn; none when it is not made.
std::optional<double> row_offset(DeferredMainWindow& main, const char* item_id) {
  QQuickItem* row = history_row_item(main, QString::fromLatin1(item_id));
  if (row == nullptr || !row->isVisible()) return std::nullopt;
  return row->y() - history_list(main)->property("contentY").toDouble();
}

// A show of the history page after its rows went waits for them, so that its first frame draws them with the
// selected row where the user left it, also when a copy came above it meanwhile; a row gone takes the view to
// the top. A show soon after the hide finds the rows still there and shows at once, at the top too when the
// selected row went meanwhile.
TEST(MainWindowScene, AHistoryShowAfterTheRowsWentWaitsForThemAndKeepsTheSelectedRowsPlace) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.loaded.facade.set_current_page("history");
  HandRowSource source(main);
  EXPECT_FALSE(MainWindowSceneLifetime::build_and_show(main.window(), [] {}) && main.window().isVisible())
      << "the show did not wait for the rows";
  EXPECT_EQ(source.builds, 1);
  source.bring(history_rows(300), "");
  ASSERT_TRUE(main.window().isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  EXPECT_EQ(source.lifetime().stage(), HistoryPageLifetime::Shown);

  main.loaded.facade.history_page().set_history_selected_index(120);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto offset = row_offset(main, "item-120");
    return offset && *offset >= 0 && *offset + 30 <= history_list(main)->height();
  }, 15000)) << "the selected row was not scrolled into view";
  const double offset = *row_offset(main, "item-120");
  ASSERT_GT(offset, 0) << "the view begins at the selected row, so its place says nothing";

  ASSERT_TRUE(source.hide_until_rows_go());
  EXPECT_TRUE(source.model().rows().empty());
  auto with_copy = history_rows(300);
  HistoryRowData copy = with_copy.front();
  copy.item_id = "copied-while-hidden";
  with_copy.insert(with_copy.begin(), copy);
  bool shown_with_place = false;
  EXPECT_TRUE(MainWindowSceneLifetime::build_and_show(main.window(), [&] {
    const auto at = row_offset(main, "item-120");
    shown_with_place = at && *at == offset;
  }));
  EXPECT_FALSE(main.window().isVisible()) << "the show did not wait for the rows";
  source.bring(with_copy, "item-120");
  EXPECT_TRUE(shown_with_place) << "the window was shown with the selected row elsewhere";
  EXPECT_EQ(main.loaded.facade.history_page().get_history_selected_index(), 121);

  // Soon after a hide the rows are there, and the window shows at once as it was.
  main.window().hide();
  EXPECT_EQ(source.lifetime().stage(), HistoryPageLifetime::HiddenWithRows);
  EXPECT_TRUE(MainWindowSceneLifetime::build_and_show(main.window(), [] {}));
  EXPECT_TRUE(main.window().isVisible());
  EXPECT_EQ(row_offset(main, "item-120"), offset);

  // The selected row the user scrolled out of view before the hide comes back into it.
  history_list(main)->setProperty("contentY", history_list(main)->property("originY"));
  const auto away = row_offset(main, "item-120");
  ASSERT_TRUE(!away || *away >= history_list(main)->height()) << "the selected row is still in view";
  main.window().hide();
  EXPECT_TRUE(MainWindowSceneLifetime::build_and_show(main.window(), [] {}));
  const auto back = row_offset(main, "item-120");
  EXPECT_TRUE(back && *back >= 0 && *back + 30 <= history_list(main)->height()) << "the selected row stayed out of view";

  // The selected row went while the window was hidden, its rows kept or gone: the list starts at its top.
  main.window().hide();
  ASSERT_EQ(source.lifetime().stage(), HistoryPageLifetime::HiddenWithRows);
  auto trimmed = with_copy;
  trimmed.erase(trimmed.begin() + 121);
  source.model().set_rows(std::move(trimmed));
  main.loaded.facade.history_page().set_history_selected_index(-1);
  EXPECT_TRUE(MainWindowSceneLifetime::build_and_show(main.window(), [] {}));
  EXPECT_EQ(row_offset(main, "copied-while-hidden"), 0.0) << "the kept rows did not start at their top";
  source.model().set_rows(with_copy);
  main.loaded.facade.history_page().set_history_selected_index(121);
  ASSERT_TRUE(source.hide_until_rows_go());
  EXPECT_TRUE(MainWindowSceneLifetime::build_and_show(main.window(), [] {}));
  auto without = history_rows(300);
  without.erase(without.begin() + 120);
  source.bring(without, "item-120");
  ASSERT_TRUE(main.window().isVisible());
  EXPECT_EQ(row_offset(main, "item-0"), 0.0);

  // A hide before the rows came calls the show off.
  ASSERT_TRUE(source.hide_until_rows_go());
  EXPECT_TRUE(MainWindowSceneLifetime::build_and_show(main.window(), [] {}));
  source.lifetime().window_hidden();
  source.bring(history_rows(300), "");
  EXPECT_FALSE(main.window().isVisible());
}

// The row items the rows left as they went are filled in by the rows that come back, not made anew: the page then
// draws what a page built anew over those rows draws, also where a row was pinned, unpinned, deleted or copied
// meanwhile.
TEST(MainWindowScene, AHistoryShowOverKeptRowItemsDrawsAsAPageBuiltAnew) {
  auto before = history_rows(40);
  before[1].is_pinned = true;
  before[3].is_pinned = true;
  auto after = history_rows(40);
  after[0].is_pinned = true;
  after[3].is_pinned = true;
  after.erase(after.begin() + 2);
  HistoryRowData copy = after.front();
  copy.item_id = "copied-while-hidden";
  copy.preview_text = "a copy made while hidden";
  copy.is_pinned = false;
  after.insert(after.begin(), copy);
  const auto shown_over = [](DeferredMainWindow& main, HandRowSource& source, const std::vector<HistoryRowData>& rows) {
    EXPECT_TRUE(MainWindowSceneLifetime::build_and_show(main.window(), [] {}));
    source.bring(rows, "item-3");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
    test::settle();
    return main.window().grabWindow();
  };
  QImage anew;
  {
    DeferredMainWindow main;
    ASSERT_TRUE(main.loaded.window);
    main.loaded.facade.set_current_page("history");
    HandRowSource source(main);
    anew = shown_over(main, source, after);
  }
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.loaded.facade.set_current_page("history");
  HandRowSource source(main);
  (void)shown_over(main, source, before);
  ASSERT_TRUE(source.hide_until_rows_go());
  std::vector<QPointer<QQuickItem>> kept;
  for (QQuickItem* row : history_row_items(main)) kept.emplace_back(row);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(shown_over(main, source, after), anew) << "the rows came back drawn otherwise than anew";
  EXPECT_TRUE(std::ranges::none_of(kept, &QPointer<QQuickItem>::isNull)) << "the show made its row items anew";
  // Each kept row item shows a row again: none waits unused for reuse beside the row items made for the rows.
  EXPECT_TRUE(std::ranges::all_of(kept, [](const QPointer<QQuickItem>& row) { return row && row->isVisible(); }))
      << "the show made row items beside the kept ones";
}

// A row's button that holds the keys keeps them while the row is in view; scrolled out, the row's item is kept to
// show another row, and the keys go back to the window's scope, not on to that other row's button.
TEST(MainWindowScene, TheKeysOfAHistoryRowScrolledAwayGoToNoOtherRow) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.loaded.facade.set_current_page("history");
  HandRowSource source(main);
  (void)MainWindowSceneLifetime::build_and_show(main.window(), [] {});
  source.bring(history_rows(300), "");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
  test::settle();
  QQuickItem* row = history_row_item(main, QStringLiteral("item-0"));
  ASSERT_NE(row, nullptr);
  QQuickItem* pin = row->findChild<QQuickItem*>(QStringLiteral("history-pin-item-0"));
  ASSERT_NE(pin, nullptr);
  QMetaObject::invokeMethod(pin, "take_focus");
  ASSERT_EQ(main.window().activeFocusItem(), pin);
  // The view's top, and whether row 0 is still in view there.
  for (const auto& [top, in_view] : {std::pair{10.0, true}, {60.0, false}, {3000.0, false}}) {
    history_list(main)->setProperty("contentY", top);
    test::settle();
    QQuickItem* focused = main.window().activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, in_view ? pin : main.item("root_focus_scope"))
        << "scrolled to " << top << ", the keys are on \"" << focused->objectName().toStdString() << "\"";
  }
}

TEST(MainWindowScene, AShowBeforeTheDelayKeepsTheContent) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.window().show();
  QQuickItem* first = main.item("root_focus_scope");
  main.window().hide();
  main.window().show();
  main.wait_past_drop_delay();
  EXPECT_EQ(main.item("root_focus_scope"), first);
  EXPECT_EQ(main.lifetime->drops(), 0);
}

TEST(MainWindowScene, AnOpenDialogKeepsTheContentUntilItCloses) {
  DeferredMainWindow main;
  ASSERT_TRUE(main.loaded.window);
  main.window().show();
  main.window().setProperty("license_dialog_visible", true);
  ASSERT_TRUE(main.window().property("modal_overlay_open").toBool());
  main.window().hide();
  main.wait_past_drop_delay();
  EXPECT_TRUE(main.has_content());
  main.window().setProperty("license_dialog_visible", false);
  EXPECT_TRUE(main.wait_until_dropped());
}

}  // namespace
}  // namespace rararodar
