/*
 * Checks the service between the clipboard and the stored history, on an in-memory clipboard and a
 * history.json in a temporary folder. A publish notes the clipboard's sequence number; a later
 * capture of that number is answered with OwnPublish and uses the note up, while a number without
 * a note is read as a change from outside. Copying a history item back leaves such a note too, so
 * the program does not record its own copies. Failures come back as short codes or enum values,
 * which the tests compare exactly.
 */
#include "services/clipboard_history_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "clipboard/system_clipboard_port.h"
#include "platform/memory/memory_clipboard_system.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {
namespace fs = std::filesystem;

ClipboardData text(std::string value) { return *assemble_clipboard_data(std::move(value), {}, {}, {}, {}); }

class ClipboardHistoryServiceTest : public ::testing::Test {
 protected:
  // The history works on a real file, so a test can change it behind the store's back. The port's
  // wait callback does nothing, so retries on a busy clipboard cost no time.
  void SetUp() override {
    folder_.emplace("service");
    root_ = folder_->path();
    auto store = open_history_full_store(root_ / "history.json");
    ASSERT_TRUE(store.has_value()) << describe(store.error());
    history_ = new_shared_history(std::move(*store), 100);
    system_ = std::make_shared<MemoryClipboardSystem>();
    port_ = std::make_shared<SystemClipboardPort>(*system_, ClipboardLimits{}, [](std::chrono::milliseconds) {});
    service_ = std::make_unique<ClipboardHistoryService>(history_, port_);
  }
  void TearDown() override { folder_.reset(); }

  size_t stored_items() { return list_history_entries_locked(*history_)->size(); }
  // Goes straight to the clipboard system, so the service notes no publish. Each char becomes one
  // UTF-16 unit with a zero high byte, which holds for ASCII only: "hi" gives 68 00 69 00 00 00.
  void copy_in_other_program(std::string value) {
    // What another program's copy looks like: UTF-16LE text with its terminator.
    std::vector<std::byte> bytes;
    for (char c : value) bytes.insert(bytes.end(), {std::byte(c), std::byte{0}});
    bytes.insert(bytes.end(), {std::byte{0}, std::byte{0}});
    system_->place({{CF_UNICODETEXT, bytes}});
  }

  std::optional<test::TempFolder> folder_;
  fs::path root_;
  std::shared_ptr<SharedHistory> history_;
  // Declared before the port, which is built on *system_: members are destroyed in reverse order,
  // so the clipboard outlives the port and the service.
  std::shared_ptr<MemoryClipboardSystem> system_;
  std::shared_ptr<SystemClipboardPort> port_;
  std::unique_ptr<ClipboardHistoryService> service_;
};

TEST_F(ClipboardHistoryServiceTest, OwnPublishIsRecognisedOnceThenCapturedLikeAnyChange) {
  auto sequence = publish_clipboard_via_port(*service_, text("own"));
  ASSERT_TRUE(sequence.has_value()) << sequence.error();
  auto first = capture_clipboard_into_history(*service_, *sequence, new_item_identity());
  EXPECT_TRUE(std::holds_alternative<OwnPublish>(first));
  EXPECT_EQ(stored_items(), 0u);

  // The first capture used the note up, so the same number now counts as a change from outside and
  // is stored.
  auto second = capture_clipboard_into_history(*service_, *sequence, new_item_identity());
  ASSERT_TRUE(std::holds_alternative<Captured>(second));
  EXPECT_TRUE(std::get<Captured>(second).appended);
  EXPECT_EQ(*std::get<Captured>(second).data.text(), "own");
  EXPECT_EQ(stored_items(), 1u);
}

TEST_F(ClipboardHistoryServiceTest, RemembersTheLast256PublishesAndEachEntryOnce) {
  std::vector<uint32_t> sequences;
  for (int i = 0; i < 257; ++i)
    sequences.push_back(*publish_clipboard_via_port(*service_, text("n" + std::to_string(i))));
  EXPECT_EQ(service_->lock().lock()->own_publishes.size(), 256u);
  // 257 publishes against room for 256: the oldest note, sequences[0], was pushed out, while 1 and
  // 256 are still known.
  EXPECT_TRUE(std::holds_alternative<Captured>(capture_clipboard_into_history(*service_, sequences[0], std::nullopt)));
  EXPECT_TRUE(
      std::holds_alternative<OwnPublish>(capture_clipboard_into_history(*service_, sequences[1], std::nullopt)));
  EXPECT_TRUE(
      std::holds_alternative<OwnPublish>(capture_clipboard_into_history(*service_, sequences[256], std::nullopt)));

  // The same number published twice is consumed by two captures.
  service_->lock().lock()->own_publishes = {7, 7};
  // Each capture removes one of the two equal entries, so the third finds none.
  EXPECT_TRUE(std::holds_alternative<OwnPublish>(capture_clipboard_into_history(*service_, 7, std::nullopt)));
  EXPECT_TRUE(std::holds_alternative<OwnPublish>(capture_clipboard_into_history(*service_, 7, std::nullopt)));
  EXPECT_TRUE(std::holds_alternative<Captured>(capture_clipboard_into_history(*service_, 7, std::nullopt)));
}

TEST_F(ClipboardHistoryServiceTest, CaptureWithoutIdentityStoresNothingAndBusyClipboardPassesItsCode) {
  copy_in_other_program("hello");
  // Without an identity the data is still read and returned, only not appended.
  auto captured = capture_clipboard_into_history(*service_, system_->sequence_number(), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<Captured>(captured));
  EXPECT_FALSE(std::get<Captured>(captured).appended);
  EXPECT_EQ(stored_items(), 0u);

  system_->refuse_next_opens(100);
  auto busy = capture_clipboard_into_history(*service_, system_->sequence_number() + 1, new_item_identity());
  ASSERT_TRUE(std::holds_alternative<std::string>(busy));
  EXPECT_EQ(std::get<std::string>(busy), "clipboard_busy");
}

TEST_F(ClipboardHistoryServiceTest, NotReadyOrPoisonedServiceLeavesTheQueueAlone) {
  service_->lock().mark_poisoned();
  EXPECT_EQ(publish_clipboard_via_port(*service_, text("x")).error(), "clipboard_unavailable");
  EXPECT_EQ(std::get<std::string>(capture_clipboard_into_history(*service_, 1, std::nullopt)), "clipboard_unavailable");

  mark_history_state_poisoned_for_test(*history_);
  EXPECT_EQ(read_clipboard_via_port(*service_).error(), "history_not_ready");
  // The same call answered clipboard_unavailable while only the service was poisoned; with the
  // history poisoned too its code changes, so the history is checked first.
  EXPECT_EQ(std::get<std::string>(capture_clipboard_into_history(*service_, 1, std::nullopt)), "history_not_ready");
  EXPECT_EQ(publish_transformation_result(*service_, text("x"), new_item_identity()).error(),
            PublishAndAppendError::NotReady);
}

TEST_F(ClipboardHistoryServiceTest, TransformationResultIsPublishedAndRecordedOnce) {
  auto published = publish_transformation_result(*service_, text("result"), new_item_identity());
  ASSERT_TRUE(published.has_value());
  EXPECT_TRUE(published->recorded);
  auto entries = *list_history_entries_locked(*history_);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].transformation_name(), "クリップボード取得");
  // The result went into the history directly, so a capture of its sequence number must not add a
  // second entry.
  EXPECT_TRUE(std::holds_alternative<OwnPublish>(
      capture_clipboard_into_history(*service_, published->sequence, new_item_identity())));
  EXPECT_EQ(stored_items(), 1u);

  // The clipboard is written before the missing identity is reported, so the call fails with
  // "again" already published.
  EXPECT_EQ(publish_transformation_result(*service_, text("again"), std::nullopt).error(),
            PublishAndAppendError::IdentityUnavailable);
  EXPECT_EQ(*read_clipboard_via_port(*service_)->text(), "again");  // published all the same

  // A macro result is refused first: the clipboard keeps what it had.
  EXPECT_EQ(publish_macro_result(*service_, text("in"), text("macro out"), "macro", std::nullopt).error(),
            PublishAndAppendError::IdentityUnavailable);
  EXPECT_EQ(*read_clipboard_via_port(*service_)->text(), "again");
}

TEST_F(ClipboardHistoryServiceTest, HistoryItemsGoBackToTheClipboardWithoutBeingCapturedAgain) {
  auto identity = *new_item_identity();
  ASSERT_TRUE(publish_macro_result(*service_, text("before"), text("after"), "macro", identity).has_value());
  copy_in_other_program("elsewhere");

  // Copies the item's original text, "before"; the result, "after", has its own call below.
  auto item = copy_history_item_to_clipboard(*service_, identity.id);
  ASSERT_TRUE(item.has_value()) << item.error();
  EXPECT_EQ(*item->data.text(), "before");
  EXPECT_TRUE(item->kinds.text);
  // The service noted the number this copy gave the clipboard, so capturing it is answered as its
  // own publish.
  EXPECT_TRUE(std::holds_alternative<OwnPublish>(
      capture_clipboard_into_history(*service_, system_->sequence_number(), new_item_identity())));

  ASSERT_TRUE(copy_history_result_to_clipboard(*service_, identity.id).has_value());
  EXPECT_EQ(*read_clipboard_via_port(*service_)->text(), "after");
  EXPECT_EQ(copy_history_original_to_clipboard(*service_, "missing").error(), "history_item_unavailable");

  auto captured_id = *new_item_identity();
  copy_in_other_program("plain copy");
  capture_clipboard_into_history(*service_, system_->sequence_number(), captured_id);
  // A plain capture has no result to copy, and is refused with the same code as an unknown id.
  EXPECT_EQ(copy_history_result_to_clipboard(*service_, captured_id.id).error(), "history_item_unavailable");
}

// Captures whose write the history told the user about itself (history.json changed by another program, taken
// in) are marked so, and their status line is left to that message; the others, and a resumed write, are not.
TEST_F(ClipboardHistoryServiceTest, CapturesAreMarkedWhenTheHistoryToldWhatBecameOfTheirWrite) {
  std::vector<HistoryStoreEventKind> told;
  set_history_event_sink(*history_, [&](HistoryStoreEvent event) { told.push_back(event.kind); });
  // Appends one captured text and returns whether the history itself reported on that write. data
  // and identity are passed by address, so they must live until the call returns.
  const auto append = [&](const std::string& value) {
    const ClipboardData data = text(value);
    const std::optional<ItemIdentity> identity = new_item_identity();
    auto appended = append_captured_items(*service_, {{&data, &identity}});
    EXPECT_EQ(appended.results.size(), 1u);
    EXPECT_TRUE(appended.results[0]) << appended.results[0].error().reason;
    return appended.history_told;
  };
  EXPECT_FALSE(append("first"));
  // Replaces the file with an empty list without the store knowing, so the next append meets
  // content it did not write.
  std::ofstream(root_ / "history.json", std::ios::binary) << "[]";
  EXPECT_TRUE(append("second"));
  EXPECT_EQ(told, std::vector<HistoryStoreEventKind>{HistoryStoreEventKind::ChangedFileMerged});
  EXPECT_FALSE(append("third"));
  // "first" is still there although the file had been emptied; with "second" and "third" that
  // makes 3.
  EXPECT_EQ(stored_items(), 3u);
  // The sink refers to the local told, while history_ lives on in the fixture, so it is taken out
  // before told goes.
  set_history_event_sink(*history_, {});
}

}  // namespace
}  // namespace rararodar
