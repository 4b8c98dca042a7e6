#include "app/history_page/history_handlers.h"
#include "app/history_page/history_keys.h"
#include "app/history_page/history_rows_while_shown.h"

#include "clipboard/clipboard_text_access.h"
#include "clipboard/item_identity.h"
#include "clipboard/system_clipboard_port.h"
#include "platform/memory/memory_clipboard_system.h"
#include "store/history_full_store.h"
#include "store/history_store.h"
#include "store/shared_history.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace rararodar {
namespace {

ClipboardData text(std::string value) { return *assemble_clipboard_data(std::move(value), {}, {}, {}, {}); }

class FixedClock final : public Clock {
 public:
  uint64_t now_ms() const override { return now; }
  uint64_t now = 1'000;
};

// A desktop with one window that can be asked to fail at each step.
class ScriptedDesktop final : public PasteDesktop {
 public:
  std::optional<DesktopWindow> active_window() override { return window; }
  std::optional<DesktopWindow> describe_window(std::uint64_t id) override {
    ++calls;
    if (!window || window->window != id) return std::nullopt;
    return current;
  }
  bool activate(std::uint64_t) override {
    ++calls;
    return activate_works;
  }
  bool send_paste_keys() override {
    ++calls;
    ++pastes;
    return keys_work;
  }
  std::optional<DesktopWindow> window = DesktopWindow{42, 100, 7};
  std::optional<DesktopWindow> current = DesktopWindow{42, 100, 7};
  bool activate_works = true;
  bool keys_work = true;
  int calls = 0;
  int pastes = 0;
};

class HistoryHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = open_history_full_store(folder_.path() / "history.json");
    ASSERT_TRUE(store.has_value());
    history_ = new_shared_history(std::move(*store), 100);
    port_ = std::make_shared<SystemClipboardPort>(*system_, ClipboardLimits{}, [](std::chrono::milliseconds) {});
    context_.gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*context_.gate).has_value());
    context_.entries = std::make_shared<HistoryEntryList>("history");
    context_.service = std::make_shared<ClipboardHistoryService>(history_, port_);
    context_.workflow = std::make_shared<ClipboardWorkflow>("clipboard workflow");
    context_.clipboard = system_;
    context_.snapshot = std::make_shared<ClipboardSnapshot>("clipboard");
    context_.auto_paste_enabled = std::make_shared<std::atomic<bool>>(false);
    context_.paste_target = std::make_shared<PasteTargetSlot>("paste target");
    context_.paste_desktop = desktop_;
    context_.clock = clock_;
    context_.load_transform_page = [this](const ClipboardData& content) {
      transform_page_content = content.text().value_or("");
      ++transform_page_loads;
    };
    use_window_for_history(context_, window_);
    context_.hide_window = [this] { ++hides; };
  }

  // Stores a captured item (with a result when given) and returns its id.
  std::string add(std::string original, std::optional<std::string> result = std::nullopt) {
    auto identity = *new_item_identity();
    auto result_data = result ? std::optional<ClipboardData>(text(*result)) : std::nullopt;
    EXPECT_TRUE(append_history_locked(*history_, identity.id, identity.timestamp, text(std::move(original)),
                                      result_data ? &*result_data : nullptr, "capture")
                    .has_value());
    return identity.id;
  }
  std::vector<std::string> row_previews() {
    std::vector<std::string> previews;
    for (const auto& row : page_.get_history_rows()) previews.push_back(row.preview_text);
    return previews;
  }
  std::string clipboard_text() { return read_clipboard_text(*system_).value_or("<unreadable>"); }
  // The list takes the step from its entries to the store's, posted to the UI thread as every step is.
  void reload() {
    reload_history_list(context_, page_);
    QCoreApplication::sendPostedEvents();
  }
  // The list changes run on the context's change thread; their outcome shows once the UI thread takes it.
  void settle() {
    context_.changes->wait_until_idle();
    QCoreApplication::sendPostedEvents();
  }
  // Holds the change thread, as a long rewrite of history.json does, until the returned call lets it go.
  std::function<void()> hold_change_thread() {
    auto held = std::make_shared<std::promise<void>>();
    context_.changes->push([done = held->get_future()] { done.wait(); });
    return [held] { held->set_value(); };
  }

  int argc_ = 0;
  QCoreApplication app_{argc_, nullptr};
  test::TempFolder folder_{"history-handlers"};
  std::shared_ptr<SharedHistory> history_;
  std::shared_ptr<MemoryClipboardSystem> system_ = std::make_shared<MemoryClipboardSystem>();
  std::shared_ptr<SystemClipboardPort> port_;
  std::shared_ptr<ScriptedDesktop> desktop_ = std::make_shared<ScriptedDesktop>();
  std::shared_ptr<FixedClock> clock_ = std::make_shared<FixedClock>();
  HistoryHandlerContext context_;
  MainWindowProperties properties_;
  MainWindow window_{&properties_};
  HistoryPage page_ = window_.history_page();
  std::string transform_page_content;
  int transform_page_loads = 0;
  int hides = 0;
};

TEST_F(HistoryHandlersTest, DeleteAndPinReportEachOutcomeAndKeepTheSearch) {
  const auto first = add("alpha one");
  add("beta two");
  const auto third = add("alpha three");
  window_.set_search_text("alpha");

  delete_history_item_requested(context_, page_, first);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History item deleted.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"alpha three"}));
  EXPECT_EQ(page_.get_history_status_text(), "1 history item(s)");

  // An id nobody has changes nothing and says so.
  delete_history_item_requested(context_, page_, first);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History item was not deleted.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"alpha three"}));

  toggle_history_pin_requested(context_, page_, third);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History pin state saved.");
  ASSERT_EQ(page_.get_history_rows().size(), 1u);
  EXPECT_TRUE(page_.get_history_rows()[0].is_pinned);
  toggle_history_pin_requested(context_, page_, "not-an-id");
  settle();
  EXPECT_EQ(window_.get_status_text(), "History pin state was not saved.");
  EXPECT_TRUE(page_.get_history_rows()[0].is_pinned);
  EXPECT_EQ(context_.entries->lock()->size(), 2u);
}

TEST_F(HistoryHandlersTest, ClearKeepsPinnedItemsAndUndoRestoresOnce) {
  const auto pinned = add("kept");
  ASSERT_TRUE(pin_history_item_locked(*history_, pinned).has_value());

  // All pinned: nothing to remove is still a clear.
  clear_unpinned_history_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History cleared.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"kept"}));

  add("dropped");
  clear_unpinned_history_requested(context_, page_);
  settle();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"kept"}));

  undo_history_delete_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(), "Last history delete or clear was undone.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"kept", "dropped"}));
  undo_history_delete_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(), "No history operation was undone.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"kept", "dropped"}));
}

TEST_F(HistoryHandlersTest, CopyItemPublishesLoadsTheTransformPageAndHides) {
  const auto id = add("copied back");
  system_->place({});

  copy_history_item_requested(context_, page_, id);
  EXPECT_EQ(window_.get_status_text(), "履歴をコピーしました。");
  EXPECT_EQ(clipboard_text(), "copied back");
  EXPECT_EQ(transform_page_content, "copied back");
  ASSERT_TRUE(context_.snapshot->lock()->has_value());
  EXPECT_EQ(*(*context_.snapshot->lock())->text(), "copied back");
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(desktop_->calls, 0);  // auto-paste is off

  copy_history_item_requested(context_, page_, "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(window_.get_status_text(), "履歴をコピーできませんでした（history_item_unavailable）。もう一度お試しください。");
  EXPECT_EQ(hides, 1);

  context_.service.reset();
  copy_history_item_requested(context_, page_, id);
  EXPECT_EQ(window_.get_status_text(), "履歴をコピーできませんでした（history_unavailable）。もう一度お試しください。");
}

TEST_F(HistoryHandlersTest, CopyItemPastesIntoTheRecordedWindowOnce) {
  const auto id = add("pasted");
  context_.auto_paste_enabled->store(true);
  struct Case {
    const char* name;
    bool arm;
    uint64_t later_ms;
    bool same_owner;
    bool keys_work;
    const char* status;
    int pastes;
  };
  const Case cases[] = {
      {"pasted", true, 10, true, true, "履歴をコピーしました。", 1},
      {"nothing armed", false, 10, true, true, "履歴をコピーしました。", 0},
      {"armed too long ago", true, 30'001, true, true, "履歴をコピーしましたが、自動貼り付けに失敗しました。", 0},
      {"window now owned by another process", true, 10, false, true, "履歴をコピーしましたが、自動貼り付けに失敗しました。", 0},
      {"keys refused", true, 10, true, false, "履歴をコピーしましたが、自動貼り付けに失敗しました。", 1},
  };
  for (const auto& c : cases) {
    desktop_->pastes = 0;
    desktop_->keys_work = c.keys_work;
    desktop_->current = c.same_owner ? desktop_->window : DesktopWindow{42, 100, 8};
    clock_->now = 1'000;
    if (c.arm) {
      ASSERT_TRUE(arm_paste_target(*context_.paste_target, *desktop_, *clock_));
    }
    clock_->now += c.later_ms;
    copy_history_item_requested(context_, page_, id);
    EXPECT_EQ(window_.get_status_text(), c.status) << c.name;
    EXPECT_EQ(desktop_->pastes, c.pastes) << c.name;
    EXPECT_FALSE(context_.paste_target->lock()->has_value()) << c.name << ": one attempt takes the target";
  }
}

// The page's keys act on the selected row through the page's own handlers: Ctrl+C sends the source to the
// home page and Ctrl+Return also shows it, P pins, Delete asks, Ctrl+Z undoes, Return copies.
TEST_F(HistoryHandlersTest, KeysActOnTheSelectedRowThroughTheHandlers) {
  const auto press = [this](std::string_view key, bool control = false) {
    return history_key_pressed(context_, window_, key, control);
  };
  window_.set_current_page("history");
  EXPECT_FALSE(press("enter")) << "an empty list copies nothing";
  EXPECT_FALSE(press("down"));
  EXPECT_TRUE(press("z", true)) << "undo works on an empty list";
  settle();
  EXPECT_EQ(window_.get_status_text(), "No history operation was undone.");

  add("older source", "older result");
  add("newest");
  reload();
  ASSERT_EQ(row_previews(), (std::vector<std::string>{"newest", "older source"}));
  page_.set_history_selected_index(1);
  EXPECT_TRUE(press("c", true));
  EXPECT_EQ(window_.get_status_text(), "履歴の元データをコピーしました。");
  EXPECT_EQ(clipboard_text(), "older source");
  EXPECT_EQ(transform_page_content, "older source");
  EXPECT_EQ(window_.get_current_page(), "history");
  page_.set_history_selected_index(0);
  EXPECT_TRUE(press("enter", true));
  EXPECT_EQ(clipboard_text(), "newest");
  EXPECT_EQ(transform_page_content, "newest");
  EXPECT_EQ(window_.get_current_page(), "home");
  EXPECT_EQ(hides, 0);

  window_.set_current_page("history");
  EXPECT_TRUE(press("p"));
  settle();
  EXPECT_EQ(window_.get_status_text(), "History pin state saved.");
  const std::string selected = page_.get_history_rows()[0].item_id;
  EXPECT_TRUE(page_.get_history_rows()[0].is_pinned);
  EXPECT_TRUE(press("delete"));
  EXPECT_EQ(window_.get_history_confirm_mode(), "delete");
  EXPECT_EQ(window_.get_history_confirm_item_id(), selected);
  delete_history_item_requested(context_, page_, selected);
  settle();
  EXPECT_EQ(page_.get_history_rows().size(), 1u);
  EXPECT_TRUE(press("z", true));
  settle();
  EXPECT_EQ(window_.get_status_text(), "Last history delete or clear was undone.");
  EXPECT_EQ(page_.get_history_rows().size(), 2u);

  page_.set_history_selected_index(1);
  EXPECT_TRUE(press("enter"));
  EXPECT_EQ(window_.get_status_text(), "履歴をコピーしました。");
  EXPECT_EQ(hides, 1);
}

TEST_F(HistoryHandlersTest, CopyResultAndSendToTransformReportTheirCodes) {
  const auto with_result = add("source", "result");
  const auto plain = add("plain");

  copy_history_result_requested(context_, page_, with_result);
  EXPECT_EQ(window_.get_status_text(), "履歴の変換結果をコピーしました。");
  EXPECT_EQ(clipboard_text(), "result");
  EXPECT_EQ(transform_page_content, "");  // a result copy leaves the transform page alone
  copy_history_result_requested(context_, page_, plain);
  EXPECT_EQ(window_.get_status_text(), "履歴の変換結果をコピーできませんでした（history_item_unavailable）。もう一度お試しください。");

  send_history_to_transform_requested(context_, page_, with_result);
  EXPECT_EQ(window_.get_status_text(), "履歴の元データをコピーしました。");
  EXPECT_EQ(clipboard_text(), "source");
  EXPECT_EQ(transform_page_content, "source");
  EXPECT_EQ(hides, 0);
  send_history_to_transform_requested(context_, page_, "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(window_.get_status_text(), "履歴の元データをコピーできませんでした（history_item_unavailable）。もう一度お試しください。");

  context_.service.reset();
  copy_history_result_requested(context_, page_, with_result);
  EXPECT_EQ(window_.get_status_text(), "履歴の変換結果をコピーできませんでした。もう一度お試しください。");
}

// The transform page's loader (which also stops the running recommendation) runs once for an item that
// was published and never for one that was not.
TEST_F(HistoryHandlersTest, OnlyAPublishedItemGoesToTheTransformPage) {
  const auto id = add("loaded");
  const std::string unknown = "00000000-0000-0000-0000-000000000000";
  const struct {
    const char* name;
    void (*handler)(HistoryHandlerContext&, HistoryPage, std::string_view);
    std::string id;
    bool loaded;
  } cases[] = {
      {"copy item", &copy_history_item_requested, id, true},
      {"send to transform", &send_history_to_transform_requested, id, true},
      {"copy of an unknown item", &copy_history_item_requested, unknown, false},
      {"send of an unknown item", &send_history_to_transform_requested, unknown, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int loads_before = transform_page_loads;
    transform_page_content.clear();
    c.handler(context_, page_, c.id);
    EXPECT_EQ(transform_page_loads, loads_before + (c.loaded ? 1 : 0));
    EXPECT_EQ(transform_page_content, c.loaded ? "loaded" : "");
  }
}

TEST_F(HistoryHandlersTest, FallbackRoadWorksOnThePlainDocument) {
  context_.service.reset();
  std::string id;
  {
    auto workflow = context_.workflow->lock();
    workflow->legacy_history = HistoryStore{folder_.path() / "plain.json", {}, std::nullopt};
    for (const char* value : {"first", "second"}) {
      auto identity = *new_item_identity();
      ASSERT_TRUE(append_history_item(*workflow->legacy_history, value, identity.id, identity.timestamp, 10));
      id = identity.id;  // "second"
    }
  }
  std::string upper_id = id;
  for (auto& c : upper_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  send_history_to_transform_requested(context_, page_, upper_id);
  EXPECT_EQ(window_.get_status_text(), "履歴の元データをコピーしました。");
  EXPECT_EQ(clipboard_text(), "second");
  EXPECT_TRUE(context_.workflow->lock()->own_write_pending);
  EXPECT_EQ(transform_page_content, "");  // this road does not load the page

  toggle_history_pin_requested(context_, page_, id);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History pin state saved.");
  delete_history_item_requested(context_, page_, "00000000-0000-0000-0000-000000000000");
  settle();
  EXPECT_EQ(window_.get_status_text(), "History item was not deleted.");
  delete_history_item_requested(context_, page_, "short");
  settle();
  EXPECT_EQ(window_.get_status_text(), "History item was not deleted.");
  clear_unpinned_history_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History cleared.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second"}));
  undo_history_delete_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(), "No history operation was undone.");

  context_.workflow->lock()->legacy_history.reset();
  send_history_to_transform_requested(context_, page_, id);
  EXPECT_EQ(window_.get_status_text(), "履歴の元データをコピーできませんでした。もう一度お試しください。");
  clear_unpinned_history_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History was not cleared.");
}

TEST_F(HistoryHandlersTest, SearchFiltersWithTheGivenTextAndNothingRunsOnceTheGateCloses) {
  add("needle");
  add("hay");
  reload();
  history_search_changed(context_, page_, "NEED");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"needle"}));
  context_.history_available = false;
  history_search_changed(context_, page_, "");
  EXPECT_EQ(page_.get_history_status_text(), "History unavailable.");

  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*context_.gate).has_value());
  window_.set_status_text("");
  delete_history_item_requested(context_, page_, context_.entries->lock()->front().id());
  settle();
  EXPECT_EQ(window_.get_status_text(), "");
  EXPECT_EQ(list_history_entries_locked(*history_)->size(), 2u);
}

// A result the program published itself is recorded by the publish, not by the capture: the list must be
// read again from the store, or it shows the item only after the next outside copy.
TEST_F(HistoryHandlersTest, AReloadShowsWhatTheStoreGainedBehindTheListWithTheSearchKept) {
  add("old alpha");
  reload();
  window_.set_search_text("alpha");
  history_search_changed(context_, page_, "alpha");
  add("new alpha result");
  add("beta");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"old alpha"}));

  reload();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"new alpha result", "old alpha"}));
  EXPECT_EQ(context_.entries->lock()->size(), 3u);

  // On the fallback road the plain document is read; without any store the list stays as it was.
  context_.service.reset();
  {
    auto workflow = context_.workflow->lock();
    workflow->legacy_history = HistoryStore{folder_.path() / "plain.json", {}, std::nullopt};
    auto identity = *new_item_identity();
    ASSERT_TRUE(append_history_item(*workflow->legacy_history, "plain alpha", identity.id, identity.timestamp, 10));
  }
  reload();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"plain alpha"}));
  context_.workflow->lock()->legacy_history.reset();
  reload();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"plain alpha"}));
}

// A delete waits on the change thread while history.json is rewritten: the handler returns at once, the copy
// captured meanwhile is kept, and an undo asked meanwhile undoes that delete, each outcome shown in order.
TEST_F(HistoryHandlersTest, ChangesAskedWhileOneRunsAreServedInOrderOffTheUiThread) {
  const auto first = add("first");
  add("second");
  reload();
  std::vector<std::string> statuses;
  context_.show_status = [&](std::string_view text) { statuses.emplace_back(text); };

  auto release = hold_change_thread();
  delete_history_item_requested(context_, page_, first);
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(list_history_entries_locked(*history_)->size(), 2u) << "the delete ran on the UI thread";
  add("copied meanwhile");
  undo_history_delete_requested(context_, page_);
  clear_unpinned_history_requested(context_, page_);
  undo_history_delete_requested(context_, page_);
  release();
  settle();

  EXPECT_EQ(statuses, (std::vector<std::string>{"History item deleted.", "Last history delete or clear was undone.",
                                                "History cleared.", "Last history delete or clear was undone."}));
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"copied meanwhile", "second", "first"}));
  EXPECT_EQ(context_.entries->lock()->size(), 3u);
}

// The ordered exit waits for the gate's tokens: a change asked before it began holds one until it has run. A
// context that ends (the program's pages go) finishes the changes asked first, and their outcome, arriving
// after it, touches nothing; nor does the outcome of a change whose window went meanwhile.
TEST_F(HistoryHandlersTest, TheExitWaitsForAChangeAndNoOutcomeOutlivesItsWindowOrContext) {
  const auto first = add("first");
  const auto second = add("second");
  const auto third = add("third");
  reload();
  const auto saved = [this](const std::string& id) {
    std::ifstream file(folder_.path() / "history.json");
    return std::string(std::istreambuf_iterator<char>(file), {}).find(id) != std::string::npos;
  };
  const std::string status_before = window_.get_status_text();

  {
    auto properties = std::make_unique<MainWindowProperties>();
    MainWindow window(properties.get());
    auto release = hold_change_thread();
    delete_history_item_requested(context_, window.history_page(), first);
    properties.reset();
    release();
    settle();
  }
  EXPECT_FALSE(saved(first));
  EXPECT_EQ(context_.entries->lock()->size(), 2u);
  EXPECT_EQ(window_.get_status_text(), status_before);

  auto release = hold_change_thread();
  delete_history_item_requested(context_, page_, second);
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*context_.gate).has_value());
  EXPECT_FALSE(lifecycle_gate_may_exit(*context_.gate, false));
  delete_history_item_requested(context_, page_, third);  // refused: the exit has begun
  release();
  settle();
  EXPECT_TRUE(lifecycle_gate_may_exit(*context_.gate, false));
  EXPECT_FALSE(saved(second));
  EXPECT_TRUE(saved(third));

  // The pages end with a change still waiting.
  ASSERT_TRUE(pin_history_item_locked(*history_, third).has_value());
  context_.gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context_.gate).has_value());
  release = hold_change_thread();
  undo_history_delete_requested(context_, page_);
  release();
  context_.changes.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(saved(second)) << "the undo asked before the end was not done";
  EXPECT_EQ(window_.get_status_text(), "History item deleted.") << "an outcome reached a context that had ended";
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"third"}));
}

// A delete, a clear and an undo rewrite the history, which on a large one takes a second: each one's step reaches
// the list before the store is changed, and the step after the write is empty when the write did what was told.
TEST_F(HistoryHandlersTest, RemovalsAndUndoReachTheListBeforeTheStoreChanges) {
  const auto first = add("first");
  const auto second = add("second");
  reload();
  struct Posted {
    HistoryChangeSet change;
    std::size_t stored_then;  // the items the store held as the step was posted
  };
  std::vector<Posted> posted;
  context_.post_change = [&](HistoryChangeSet change) {
    posted.push_back({std::move(change), list_history_entries_locked(*history_)->size()});
  };
  const auto ids = [](const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> listed;
    for (const auto& entry : entries) listed.emplace_back(entry.id());
    return listed;
  };

  delete_history_item_requested(context_, page_, first);
  settle();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].change.removed, std::vector<std::string>{first});
  EXPECT_EQ(posted[0].stored_then, 2u);

  undo_history_delete_requested(context_, page_);
  settle();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(ids(posted[1].change.inserted), std::vector<std::string>{first});
  EXPECT_EQ(posted[1].stored_then, 1u);

  clear_unpinned_history_requested(context_, page_);
  settle();
  ASSERT_EQ(posted.size(), 3u);
  // The undo put the first copy back where it was, below the second: the list goes in the store's order.
  EXPECT_EQ(posted[2].change.removed, (std::vector<std::string>{second, first}));
  EXPECT_EQ(posted[2].stored_then, 2u);
  EXPECT_EQ(context_.entries->lock()->size(), 0u);

  // A delete of an item that is not there takes no step.
  delete_history_item_requested(context_, page_, first);
  settle();
  EXPECT_EQ(posted.size(), 3u);
  EXPECT_EQ(window_.get_status_text(), "History item was not deleted.");
}

// A delete, pin, clear or undo the full disk refused says that no space is left, after its own failure; an undo
// it refused says it was not saved, and works once there is room.
TEST_F(HistoryHandlersTest, ChangesAFullDiskRefusesSayWhy) {
  test::SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  auto store = open_history_full_store(disk.path() / "history.json");
  ASSERT_TRUE(store.has_value());
  history_ = new_shared_history(std::move(*store), 100);
  context_.service = std::make_shared<ClipboardHistoryService>(history_, port_);
  const auto first = add("first");
  const auto second = add("second");
  delete_history_item_requested(context_, page_, second);
  settle();
  reload();
  ASSERT_TRUE(disk.fill());

  delete_history_item_requested(context_, page_, first);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History item was not deleted. No space is left on the disk.");
  toggle_history_pin_requested(context_, page_, first);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History pin state was not saved. No space is left on the disk.");
  clear_unpinned_history_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(), "History was not cleared. No space is left on the disk.");
  // The undo is still there: it was not saved, which is not that nothing was to undo.
  undo_history_delete_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(),
            "Undo of the last history delete or clear was not saved. No space is left on the disk.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"first"}));
  // An id nobody has is no want of space.
  delete_history_item_requested(context_, page_, "not-an-id");
  settle();
  EXPECT_EQ(window_.get_status_text(), "History item was not deleted.");
  // Once room is made, the same undo brings the item back.
  std::filesystem::remove(disk.path() / "filler");
  undo_history_delete_requested(context_, page_);
  settle();
  EXPECT_EQ(window_.get_status_text(), "Last history delete or clear was undone.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second", "first"}));
}

// Stops the history's writes at the safety copy: the next one is held until let go, the one after a fail makes
// fail (history.json is then a folder).
struct WriteStops {
  std::atomic<bool> hold = false;
  std::atomic<bool> fail = false;
  std::promise<void> held, released;
};

// An undo pressed while the delete it undoes is still being written shows its rows at once, and the store's undo
// runs once the write is done; an undo whose write fails takes the rows it showed away again.
TEST_F(HistoryHandlersTest, AnUndoShowsItsRowsBeforeTheWriteItWaitsForAndAFailedOneTakesThemBack) {
  auto stops = std::make_shared<WriteStops>();
  {
    std::filesystem::create_directories(folder_.path() / "stopped");
    auto store = open_history_full_store(folder_.path() / "stopped" / "history.json");
    ASSERT_TRUE(store.has_value());
    store->step_observer = [stops, path = store->path](HistoryWriteStep step) {
      if (step != HistoryWriteStep::BackupWritten) return;
      if (stops->hold.exchange(false)) {
        stops->held.set_value();
        stops->released.get_future().wait();
      }
      if (stops->fail.exchange(false)) {
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
      }
    };
    history_ = new_shared_history(std::move(*store), 100);
    context_.service = std::make_shared<ClipboardHistoryService>(history_, port_);
  }
  const auto first = add("first");
  add("second");
  reload();
  std::vector<std::string> statuses;
  context_.show_status = [&](std::string_view text) { statuses.emplace_back(text); };

  stops->hold = true;
  delete_history_item_requested(context_, page_, first);
  ASSERT_EQ(stops->held.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second"}));
  undo_history_delete_requested(context_, page_);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second", "first"})) << "the undo waited for the write";
  EXPECT_TRUE(statuses.empty());
  stops->released.set_value();
  settle();
  EXPECT_EQ(statuses, (std::vector<std::string>{"History item deleted.", "Last history delete or clear was undone."}));
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(list_history_entries_locked(*history_)->size(), 2u);
  EXPECT_EQ(context_.entries->lock()->size(), 2u);

  delete_history_item_requested(context_, page_, first);
  settle();
  stops->fail = true;
  undo_history_delete_requested(context_, page_);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second", "first"})) << "the undo waited for its write";
  settle();
  EXPECT_EQ(statuses.back(), "Undo of the last history delete or clear was not saved.");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second"}));
  EXPECT_EQ(list_history_entries_locked(*history_)->size(), 1u);
  EXPECT_EQ(context_.entries->lock()->size(), 1u);
}

// A hidden window's list holds no rows; its next show lists every item, the copies taken while it was hidden
// too, with the selection on its item, and the rows then take the copies' steps again.
TEST_F(HistoryHandlersTest, AHiddenWindowsListLetsItsRowsGoAndItsNextShowListsEveryItem) {
  add("first");
  reload();
  page_.set_history_selected_index(0);
  history_window_hidden(context_, page_);
  EXPECT_TRUE(page_.get_history_rows().empty());
  EXPECT_EQ(context_.rows.size(), 0u);
  add("second");
  reload();
  history_search_changed(context_, page_, "");
  EXPECT_TRUE(page_.get_history_rows().empty()) << "a step or a search rebuilt the rows of a hidden window";

  const auto generation = page_.get_history_list_generation();
  history_window_shown(context_, page_);
  settle();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(page_.get_history_selected_index(), 1) << "the selection stays with its item";
  EXPECT_EQ(page_.get_history_status_text(), "2 history item(s)");
  EXPECT_GT(page_.get_history_list_generation(), generation) << "the rows in view keep thumbnails of the old list";
  add("third");
  reload();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"third", "second", "first"}));
  history_search_changed(context_, page_, "fir");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"first"}));
  history_search_changed(context_, page_, "");
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"third", "second", "first"}));

  // Hidden again before the rows came: none stay.
  history_window_hidden(context_, page_);
  auto release = hold_change_thread();
  history_window_shown(context_, page_);
  history_window_hidden(context_, page_);
  release();
  settle();
  EXPECT_TRUE(page_.get_history_rows().empty());
  EXPECT_EQ(context_.rows.size(), 0u);
}

// The rows are built behind the changes asked before the show; a step posted meanwhile is in them, and an undo
// asked before they come brings its rows back through the store's own step.
TEST_F(HistoryHandlersTest, RowsBuiltBehindPendingChangesMissNoStep) {
  const auto first = add("first");
  add("second");
  reload();
  delete_history_item_requested(context_, page_, first);
  settle();
  history_window_hidden(context_, page_);

  auto release = hold_change_thread();
  history_window_shown(context_, page_);
  add("third");
  reload();
  undo_history_delete_requested(context_, page_);
  QCoreApplication::sendPostedEvents();
  release();
  settle();
  EXPECT_EQ(row_previews(), (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(context_.rows.size(), 3u);
}

TEST(HistoryChangeQueue, RunsEachChangeOnceInOrderAndFinishesThemWhenItEnds) {
  std::vector<int> ran;
  auto queue = std::make_unique<HistoryChangeQueue>();
  std::promise<void> held;
  queue->push([done = held.get_future()] { done.wait(); });
  for (int change = 1; change <= 3; ++change) queue->push([&ran, change] { ran.push_back(change); });
  EXPECT_TRUE(ran.empty());
  held.set_value();
  queue.reset();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  // One that never ran a change ends without a thread to wait for.
  HistoryChangeQueue idle;
  idle.wait_until_idle();
}

TEST(HistoryRowAt, ClampsToTheRowsAndRefusesNonNumbers) {
  struct Case {
    double y, a, b;
    size_t rows;
    int32_t want;
  };
  const Case cases[] = {
      {100, 40, 30, 10, 1},   {99, 40, 30, 10, 0},   {10, 40, 30, 10, 0},  // above the list
      {5000, 40, 30, 10, 9},  {100, 40, 30, 0, 0},   {std::nan(""), 0, 0, 10, 0},
      {std::numeric_limits<double>::infinity(), 0, 0, 10, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(history_row_at(c.y, c.a, c.b, c.rows), c.want) << c.y << " " << c.rows;
}

}  // namespace
}  // namespace rararodar
