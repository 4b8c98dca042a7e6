/*
 * Drives the snippets page's handlers (save, delete, undo, filter, copy, preview and keys) against
 * a real store in a temporary folder, with the clipboard, paste and window hiding replaced by
 * recording fakes. A test calls a handler with the shared context and page, then reads the outcome
 * from the page's rows and properties, the window's status text and the fakes' counters. The
 * context, window and page belong to one fixture object per test, so state builds up within a test
 * but not between tests. Tests that need a condition set it up first: a full disk, a changed fake
 * result or a running recommendation.
 */
#include "app/snippets_page/snippet_handlers.h"
#include "app/snippets_page/snippet_keys.h"
#include "app/snippets_page/snippet_window_services.h"
#include "store/image_asset.h"

#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace rararodar {
namespace {

class SnippetHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store opens on a path inside the test's own folder. The result is checked before it is
    // moved from, because a failed open holds no store to move.
    auto store = open_snippet_store(folder_.path() / "snippets.json");
    ASSERT_TRUE(store.has_value());
    context_.gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*context_.gate).has_value());
    context_.snippets = std::make_shared<SnippetList>("snippet");
    context_.store = std::make_shared<SnippetStoreSlot>("snippet store", std::move(*store));
    // A fixed clock makes date expansion predictable: {{DATE}} becomes 2026/05/06 in the copy
    // test.
    context_.now = [] { return local_moment_from_fields(2026, 5, 6, 7, 8, 9, 0, 0); };
    // The text is recorded before the result is returned, so a publish that fails still leaves its
    // text in the list. That lets a test check what was offered as well as how the refusal was
    // reported.
    context_.copy.publish = [this](const ClipboardData& content) {
      published.push_back(content.text().value_or("<no text>"));
      return publish_works;
    };
    context_.copy.snapshot_text = [this] { return snapshot; };
    context_.copy.after_copy = [this](const ClipboardData&) { ++after_copies; };
    // The call is counted whatever it returns. An empty result stands for no paste target, false
    // for a paste that failed and true for one that worked.
    context_.copy.paste = [this](const ClipboardData&) {
      ++pastes;
      return paste_result;
    };
    context_.copy.hide_window = [this] { ++hides; };
    // No recommendation state is passed here. The one test that needs it replaces these services
    // with a set that shares its own state.
    context_.window = snippet_window_services(window_, nullptr);
  }

  // Saves a new snippet through the editor's road and returns its id.
  std::string add(const std::string& title, std::string content, std::string group = "General") {
    // An empty id in the form asks for a new snippet, and a filled one edits the snippet with that
    // id. The id is read back from the page by title, so the title must be unique and the current
    // search and group filter must let the new row show; otherwise the first match or an empty
    // string is returned.
    save_snippet_requested(context_, page_, SnippetForm{"", title, std::move(group), "", std::move(content)});
    EXPECT_EQ(window_.get_status_text(), "Snippet saved.");
    for (const auto& row : page_.get_snippet_rows()) {
      if (row.title == title) return row.snippet_id;
    }
    return {};
  }
  // Reads the rows as the page shows them, after search, group filter and ordering, so one
  // comparison checks both the content and the order of the list.
  std::vector<std::string> row_titles() {
    std::vector<std::string> titles;
    for (const auto& row : page_.get_snippet_rows()) titles.push_back(row.title);
    return titles;
  }

  test::TempFolder folder_{"snippet-handlers"};
  SnippetHandlerContext context_;
  MainWindowProperties properties_;
  // Members are built in the order they are declared: the window takes the address of the
  // properties and the page comes from the window. Moving either line above what it depends on
  // would use an object before it is built.
  MainWindow window_{&properties_};
  SnippetsPage page_ = window_.snippets_page();
  std::vector<std::string> published;
  // Empty means that the clipboard has no text, which differs from holding an empty string.
  std::optional<std::string> snapshot;
  std::optional<bool> paste_result;
  bool publish_works = true;
  int after_copies = 0;
  int hides = 0;
  int pastes = 0;
};

TEST_F(SnippetHandlersTest, SaveValidatesAddsEditsAndResetsTheEditor) {
  page_.set_snippet_editor_visible(true);
  // A title of two spaces counts as missing. A failed check puts its message in the editor and
  // leaves the editor open, so that the input can be corrected.
  save_snippet_requested(context_, page_, SnippetForm{"", "  ", "g", "", "text"});
  EXPECT_EQ(page_.get_snippet_editor_error(), "Title is required.");
  EXPECT_EQ(window_.get_status_text(), "Snippet validation failed.");
  EXPECT_TRUE(page_.get_snippet_editor_visible());

  // The last field asks to keep the stored content. A new snippet has none to keep, so the save is
  // refused with its own message.
  save_snippet_requested(context_, page_, SnippetForm{"", "New", "g", "", "", true});
  EXPECT_EQ(page_.get_snippet_editor_error(), "Original snippet content is unavailable.");

  const std::string id = add("Mail", "Dear");
  EXPECT_EQ(row_titles(), std::vector<std::string>{"Mail"});
  EXPECT_FALSE(page_.get_snippet_editor_visible());
  EXPECT_EQ(page_.get_snippet_editor_group(), "General");
  EXPECT_EQ(page_.get_snippet_editor_error(), "");
  EXPECT_EQ(page_.get_snippet_dialog_target_id(), "");

  page_.set_snippet_editor_group("x");
  save_snippet_requested(context_, page_, SnippetForm{id, "Mail 2", "General", "memo", "Dear all"});
  EXPECT_EQ(window_.get_status_text(), "Snippet saved.");
  EXPECT_EQ(row_titles(), std::vector<std::string>{"Mail 2"});
  EXPECT_EQ(page_.get_snippet_rows()[0].text, "Dear all");
  // An edit leaves its own id as the dialog target with the mode "edit", whereas the add above
  // ended with an empty target.
  EXPECT_EQ(page_.get_snippet_dialog_target_id(), id);
  EXPECT_EQ(page_.get_snippet_dialog_mode(), "edit");

  // The id is well formed but belongs to no snippet, so the save must fail instead of adding a new
  // one under that id.
  save_snippet_requested(context_, page_, SnippetForm{"00000000-0000-4000-8000-000000000000", "X", "g", "", "y"});
  EXPECT_EQ(window_.get_status_text(), "Snippet was not saved.");

  // After this reset a valid new form has no store to go to and ends with the same status as an
  // unknown id.
  context_.store->lock()->reset();
  save_snippet_requested(context_, page_, SnippetForm{"", "X", "g", "", "y"});
  EXPECT_EQ(window_.get_status_text(), "Snippet was not saved.");
}

TEST_F(SnippetHandlersTest, KeptContentReplacesOnlyTheText) {
  const std::string id = add("Kept", "old");
  // The kept flag lets empty content pass. The row then has an empty text but still reports having
  // text: an empty string is stored as a text, not as the absence of one.
  save_snippet_requested(context_, page_, SnippetForm{id, "Kept", "General", "", "", true});
  EXPECT_EQ(window_.get_status_text(), "Snippet saved.");
  ASSERT_EQ(page_.get_snippet_rows().size(), 1u);
  EXPECT_EQ(page_.get_snippet_rows()[0].text, "");
  EXPECT_TRUE(page_.get_snippet_rows()[0].has_text);
}

TEST_F(SnippetHandlersTest, DeleteUndoAndTheGroupFilter) {
  add("A", "a", "one");
  const std::string b = add("B", "b", "two");
  page_.set_snippet_selected_group("two");
  // The groups listed are "All", "one" and "two", so "two" has index 2.
  snippet_group_selected(context_, page_, "two");
  EXPECT_EQ(row_titles(), std::vector<std::string>{"B"});
  EXPECT_EQ(page_.get_snippet_group_index(), 2);

  // Set by hand, as if a dialog had been opened on this row, so that the delete has a target to
  // clear.
  page_.set_snippet_dialog_target_id(b);
  delete_snippet_requested(context_, page_, b);
  EXPECT_EQ(window_.get_status_text(), "Snippet deleted.");
  // The group is gone: the filter returns to "All" and every snippet shows again.
  EXPECT_EQ(page_.get_snippet_selected_group(), "All");
  EXPECT_EQ(page_.get_snippet_group_index(), 0);
  EXPECT_EQ(row_titles(), std::vector<std::string>{"A"});
  // The deleted row can no longer take the focus back.
  EXPECT_EQ(page_.get_snippet_dialog_target_id(), "");

  // Deleting the same id again fails, and the failure must not use up or replace the pending undo:
  // the undo below still restores B.
  delete_snippet_requested(context_, page_, b);
  EXPECT_EQ(window_.get_status_text(), "Snippet was not deleted.");

  undo_snippet_delete_requested(context_, page_);
  EXPECT_EQ(window_.get_status_text(), "Last snippet delete or clear was undone.");
  EXPECT_EQ(row_titles(), (std::vector<std::string>{"B", "A"}));  // back where it stood, newest first
  // Only one step is kept. Once it has been used, a second undo finds nothing and says so.
  undo_snippet_delete_requested(context_, page_);
  EXPECT_EQ(window_.get_status_text(), "No snippet operation was undone.");

  window_.set_search_text("b");
  snippet_search_changed(context_, page_, "b");
  EXPECT_EQ(row_titles(), std::vector<std::string>{"B"});
  // The search "b" still applies when the group changes. A is in "one" but does not match the
  // search, and B matches but is in "two", so no row is left.
  snippet_group_selected(context_, page_, "one");
  EXPECT_EQ(row_titles(), std::vector<std::string>{});
  EXPECT_EQ(page_.get_snippet_status_text(), "No matching snippets.");
}

// A save, delete or undo the full disk refused says that no space is left, after its own failure; an undo it
// refused says it was not saved, and works once there is room.
TEST_F(SnippetHandlersTest, ChangesAFullDiskRefusesSayWhy) {
  // Where the small disk cannot be mounted the test is skipped with the reason and does not fail.
  test::SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  auto store = open_snippet_store(disk.path() / "snippets.json");
  ASSERT_TRUE(store.has_value());
  context_.store = std::make_shared<SnippetStoreSlot>("snippet store", std::move(*store));
  const std::string a = add("A", "a");
  const std::string b = add("B", "b");
  // This delete must come before the disk is filled: it leaves a pending undo whose own save can
  // then be refused.
  delete_snippet_requested(context_, page_, b);
  ASSERT_TRUE(disk.fill());

  save_snippet_requested(context_, page_, SnippetForm{"", "C", "General", "", "c"});
  EXPECT_EQ(window_.get_status_text(), "Snippet was not saved. No space is left on the disk.");
  save_snippet_requested(context_, page_, SnippetForm{a, "A2", "General", "", "a2"});
  EXPECT_EQ(window_.get_status_text(), "Snippet was not saved. No space is left on the disk.");
  // The refused delete of A must not take the place of the pending undo of B, which the last step
  // of this test brings back.
  delete_snippet_requested(context_, page_, a);
  EXPECT_EQ(window_.get_status_text(), "Snippet was not deleted. No space is left on the disk.");
  // The undo is still there: it was not saved, which is not that nothing was to undo.
  undo_snippet_delete_requested(context_, page_);
  EXPECT_EQ(window_.get_status_text(),
            "Undo of the last snippet delete or clear was not saved. No space is left on the disk.");
  // Refused changes leave the list as it was: no "C" was added, A was not renamed to "A2" or
  // removed, and B has not come back.
  EXPECT_EQ(row_titles(), std::vector<std::string>{"A"});
  delete_snippet_requested(context_, page_, "not-an-id");
  EXPECT_EQ(window_.get_status_text(), "Snippet was not deleted.") << "an id nobody has is no want of space";
  // Once room is made, the same undo brings the snippet back.
  std::filesystem::remove(disk.path() / "filler");
  undo_snippet_delete_requested(context_, page_);
  EXPECT_EQ(window_.get_status_text(), "Last snippet delete or clear was undone.");
  EXPECT_EQ(row_titles(), (std::vector<std::string>{"B", "A"}));
}

// The page's keys move the selection (wrapping) through the key table and act through the page's own
// handlers: Ctrl+C copies, Return and Ctrl+Return copy and paste, Delete asks, Ctrl+Z undoes.
TEST_F(SnippetHandlersTest, KeysMoveWrapAndActOnTheSelectedRow) {
  // Returns whether the page handled the key. The tests check this apart from the effect, since an
  // unhandled key must also leave the selection alone.
  const auto press = [this](std::string_view key, bool control = false) {
    return snippet_key_pressed(context_, page_, key, control);
  };
  EXPECT_FALSE(press("down"));
  EXPECT_TRUE(press("z", true)) << "undo works on an empty list";
  EXPECT_EQ(window_.get_status_text(), "No snippet operation was undone.");
  // These rows go straight to the page without being saved, which is enough for moving the
  // selection. Row 2 is the one without content.
  std::vector<SnippetRowData> rows(3);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].snippet_id = "s" + std::to_string(i);
    rows[i].has_content = i != 2;
  }
  page_.set_snippet_rows(rows);
  struct Case {
    int from;
    const char* key;
    bool handled;
    int to;
  };
  // An index of -1 means that nothing is selected: "down" then starts at 0 and "up" at the last
  // row, 2. From row 2 "down" wraps to 0, and from row 0 "up" wraps to 2. Keys that are not
  // handled, such as "c" without Ctrl, keep the index.
  const std::vector<Case> cases = {
      {-1, "down", true, 0}, {2, "down", true, 0}, {0, "down", true, 1}, {-1, "up", true, 2}, {0, "up", true, 2},
      {2, "up", true, 1},    {1, "home", true, 0}, {0, "end", true, 2},  {1, "left", false, 1}, {1, "c", false, 1},
  };
  for (const auto& c : cases) {
    page_.set_snippet_selected_index(c.from);
    EXPECT_EQ(press(c.key), c.handled) << c.key;
    EXPECT_EQ(page_.get_snippet_selected_index(), c.to) << c.key << " from " << c.from;
  }
  page_.set_snippet_selected_index(2);
  EXPECT_FALSE(press("enter")) << "a snippet without content copies nothing";
  EXPECT_FALSE(press("c", true));
  EXPECT_TRUE(published.empty());

  // Saving rebuilds the page's rows from the real list, so the three rows set by hand disappear
  // and only the saved ones remain.
  add("Older", "older text");
  const std::string newest = add("Newest", "newest text");
  ASSERT_EQ(row_titles(), (std::vector<std::string>{"Newest", "Older"}));
  page_.set_snippet_selected_index(0);
  // The key name comes as a capital letter here and is still taken as Ctrl+C. It copies without
  // pasting.
  EXPECT_TRUE(press("C", true));
  EXPECT_EQ(pastes, 0);
  EXPECT_TRUE(press("enter"));
  EXPECT_TRUE(press("enter", true)) << "Ctrl+Return pastes as Return does";
  // One text comes from Ctrl+C and one from each of the two Return presses, while only the Return
  // presses paste: three published texts, two pastes.
  EXPECT_EQ(published, (std::vector<std::string>{"newest text", "newest text", "newest text"}));
  EXPECT_EQ(pastes, 2);
  // The key only records which snippet is to be deleted. Nothing is removed until the delete
  // handler is called, as the next step does.
  EXPECT_TRUE(press("delete"));
  EXPECT_EQ(page_.get_snippet_delete_target_id(), newest);
  delete_snippet_requested(context_, page_, newest);
  EXPECT_EQ(row_titles(), std::vector<std::string>{"Older"});
  EXPECT_TRUE(press("z", true));
  EXPECT_EQ(row_titles(), (std::vector<std::string>{"Newest", "Older"}));
}

TEST_F(SnippetHandlersTest, CopyAsksForTheInputThenCopiesTheExpandedText) {
  const std::string id = add("Smart", "{{INPUT:名前}} {{DATE}}");
  // The text needs an input, so the first call publishes nothing. It opens the dialog with the
  // prompt from the placeholder and stores the id on the page.
  copy_snippet_requested(context_, page_, id, false);
  EXPECT_TRUE(published.empty());
  EXPECT_TRUE(page_.get_snippet_input_dialog_visible());
  EXPECT_EQ(page_.get_snippet_input_prompt(), "名前");
  EXPECT_EQ(page_.get_snippet_input_snippet_id(), id);

  // The dialog's OK.
  page_.set_snippet_input_dialog_visible(false);
  page_.set_snippet_input_value("山田");
  // The flag tells the second call that the value is an answer. It must be set before the call,
  // which would otherwise find no submitted input.
  page_.set_snippet_input_submitted(true);
  copy_snippet_requested(context_, page_, id, false);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0], "山田 2026/05/06");
  EXPECT_EQ(window_.get_status_text(), "Snippet copied to clipboard.");
  // The flag, id and value are cleared once used, so that an old answer cannot slip into a later
  // copy.
  EXPECT_FALSE(page_.get_snippet_input_submitted());
  EXPECT_EQ(page_.get_snippet_input_snippet_id(), "");
  EXPECT_EQ(page_.get_snippet_input_value(), "");
  EXPECT_EQ(after_copies, 1);
  EXPECT_EQ(hides, 0);
}

TEST_F(SnippetHandlersTest, CopyOutcomes) {
  const std::string plain = add("Plain", "hello");
  const std::string clip = add("Clip", "[{{CLIPBOARD}}]");
  // Each row sets the fakes, runs one copy and states the last published text, the status and how
  // often the window was hidden. An empty published text means that publish was not called.
  struct Case {
    const char* name;
    std::string id;
    bool paste;
    bool publish_works;
    std::optional<bool> paste_result;
    std::optional<std::string> snapshot;
    std::string published;
    std::string status;
    int hides;
  };
  // The window hides only when a paste was asked for and the publish worked. A paste without a
  // target still counts as a plain copy; only a paste that returns false changes the status.
  const std::vector<Case> cases = {
      {"plain", plain, false, true, std::nullopt, std::nullopt, "hello", "Snippet copied to clipboard.", 0},
      {"paste works", plain, true, true, true, std::nullopt, "hello", "Snippet copied to clipboard.", 1},
      {"paste fails", plain, true, true, false, std::nullopt, "hello", "Snippet copied, but auto-paste failed.", 1},
      {"no paste target", plain, true, true, std::nullopt, std::nullopt, "hello", "Snippet copied to clipboard.", 1},
      {"publish fails", plain, true, false, true, std::nullopt, "hello", "Snippet was not copied.", 0},
      {"clipboard text", clip, false, true, std::nullopt, "x", "[x]", "Snippet copied to clipboard.", 0},
      // No clipboard text to put in: the stored text goes unexpanded.
      {"no clipboard text", clip, false, true, std::nullopt, std::nullopt, "[{{CLIPBOARD}}]",
       "Snippet copied to clipboard.", 0},
      {"unknown id", "nope", false, true, std::nullopt, std::nullopt, "", "Snippet was not copied.", 0},
  };
  for (const auto& test : cases) {
    // The fakes keep their state from one case to the next, so whatever a case checks is cleared
    // or set again here before its copy.
    published.clear();
    hides = 0;
    publish_works = test.publish_works;
    paste_result = test.paste_result;
    snapshot = test.snapshot;
    copy_snippet_requested(context_, page_, test.id, test.paste);
    EXPECT_EQ(published.empty() ? std::string() : published.back(), test.published) << test.name;
    EXPECT_EQ(window_.get_status_text(), test.status) << test.name;
    EXPECT_EQ(hides, test.hides) << test.name;
  }
}

TEST_F(SnippetHandlersTest, CopyWithoutTheServiceWritesTheText) {
  const std::string id = add("Plain", "hello");
  // The lambda below refers to this local, so it may run only while the test body does.
  std::vector<std::string> written;
  // With no publish function the handler falls back to writing the plain text, and the status is
  // the same as for a published copy.
  context_.copy.publish = nullptr;
  context_.copy.write_text = [&](std::string_view text) {
    written.emplace_back(text);
    return true;
  };
  copy_snippet_requested(context_, page_, id, true);
  EXPECT_EQ(written, std::vector<std::string>{"hello"});
  EXPECT_EQ(window_.get_status_text(), "Snippet copied to clipboard.");
}

TEST_F(SnippetHandlersTest, ACopyCancelsTheRunningRecommendationAndAFailedOneLeavesIt) {
  const std::string id = add("Mail", "Dear");
  const auto recommendation = std::make_shared<SmartActionState>();
  // The services must share this state object with the test, otherwise the copy would have no
  // recommendation to cancel.
  context_.window = snippet_window_services(window_, recommendation);
  // The failing copy comes first. Its recommendation stays current and is finished at the end of
  // the round, so the second round begins a new one with its own token and generation.
  for (const bool works : {false, true}) {
    SCOPED_TRACE(works);
    publish_works = works;
    const auto running = recommendation->begin_recommendation();
    window_.set_smart_actions_running(true);
    window_.set_smart_actions_status_text("AI recommendation is running\u2026");
    copy_snippet_requested(context_, page_, id, false);
    EXPECT_EQ(running.token->load(), works) << "the request is told to stop";
    EXPECT_EQ(window_.get_smart_actions_running(), !works);
    EXPECT_EQ(window_.get_smart_actions_status_text(),
              works ? "AI Smart Actions are idle." : "AI recommendation is running\u2026");
    // A late answer of a cancelled request is never applied; the one a failed copy left is.
    EXPECT_EQ(recommendation->finish_recommendation(running.generation), !works);
  }
}

TEST_F(SnippetHandlersTest, PreviewFillsThePanelOrReportsAnUnknownId) {
  const std::string id = add("Shown", "line1\r\nline2");
  // The unknown id comes first, while the panel is still hidden, so the check shows that a failed
  // preview does not open it.
  preview_snippet_requested(context_, page_, "missing");
  EXPECT_EQ(window_.get_status_text(), "Snippet preview unavailable.");
  EXPECT_FALSE(page_.get_snippet_preview_visible());

  // A leftover value from another preview, which the call must overwrite with "Text".
  page_.set_snippet_preview_format("HTML");
  preview_snippet_requested(context_, page_, id);
  EXPECT_TRUE(page_.get_snippet_preview_visible());
  EXPECT_EQ(page_.get_snippet_preview_title(), "Shown");
  // The carriage return and the line feed each become a space, hence two spaces between the words.
  EXPECT_EQ(page_.get_snippet_preview_text(), "line1  line2");
  EXPECT_EQ(page_.get_snippet_preview_format(), "Text");
  EXPECT_EQ(page_.get_snippet_preview_image_state(), "No image");
}

// A data folder moved or restored elsewhere keeps naming its images at the old path; the preview finds them in
// this folder's Images as copying them back does, and reads nothing else.
TEST_F(SnippetHandlersTest, PreviewShowsTheImageOfAMovedFolderOnlyFromItsOwnImages) {
  namespace fs = std::filesystem;
  const fs::path images = folder_.path() / "Images";
  test::TempFolder old_folder{"snippet-handlers-old"};
  const fs::path old_images = old_folder.path() / "Images";
  fs::create_directories(images);
  fs::create_directories(old_images);
  // Two by two pixels of four bytes each make 16 bytes, enough for a real image that the preview
  // can decode.
  const auto image = make_bgra8_image(std::vector<std::byte>(2 * 2 * 4, std::byte{0x80}), 2, 2, 8,
                                      std::string(BGRA8_IMAGE_FORMAT), UINT64_MAX);
  ASSERT_TRUE(image.has_value());
  const auto bitmap = encode_image_asset(*image);
  ASSERT_TRUE(bitmap.has_value());
  // The stream is a temporary, so the file is flushed and closed when the statement ends and is
  // complete before a preview reads it.
  const auto put = [&](const fs::path& path) { std::ofstream(path, std::ios::binary) << *bitmap; };
  put(images / "moved.bmp");
  // This file exists only in the old folder. It shows that the stored path itself is not opened
  // when it lies elsewhere.
  put(old_images / "only-there.bmp");
  // The link leads to a valid image in the same folder, so a refusal can only come from its being
  // a link.
  fs::create_symlink(images / "moved.bmp", images / "link.bmp");

  struct Case {
    fs::path stored;
    std::string state;
  };
  // The old folder has no "moved.bmp", so the second case succeeds only because the file name is
  // looked up in this folder's Images. Paths with ".." are refused even where they would lead to
  // the same valid file.
  const std::vector<Case> cases = {
      {images / "moved.bmp", "Image preview"},
      {old_images / "moved.bmp", "Image preview"},
      {old_images / "only-there.bmp", "Image preview unavailable"},
      {images / ".." / "Images" / "moved.bmp", "Image preview unavailable"},
      {old_images / ".." / "Images" / "moved.bmp", "Image preview unavailable"},
      {old_images / "link.bmp", "Image preview unavailable"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.stored.string());
    // The item is put straight into the list, not saved through the editor, so that its image path
    // can be any of the stored forms above.
    SnippetItem item{.id = "11111111-1111-4111-8111-111111111111", .title = "Picture"};
    item.content.image_file_path = test.stored.string();
    item.content.kinds = 4;
    *context_.snippets->lock() = {item};
    // Cleared so that the state left by the previous case cannot pass for this one's.
    page_.set_snippet_preview_image_state("");
    preview_snippet_requested(context_, page_, item.id);
    EXPECT_EQ(page_.get_snippet_preview_image_state(), test.state);
    EXPECT_EQ(page_.get_snippet_preview_image().isNull(), test.state != "Image preview");
  }
}

}  // namespace
}  // namespace rararodar
