#pragma once

// What the snippets page, the snippet editor, the input dialog and the preview ask of the logic: save,
// delete and undo through the store, copy (asking for an input placeholder's value first, expanding the
// smart placeholders, pasting when asked), fill the preview, filter the list and move its selection by
// key. Each handler works on the page's own model, runs on the UI thread, finishes before it returns and
// reports in the window's status line.

#include "app/snippets_page/snippet_preview.h"
#include "clipboard/clipboard_data.h"
#include "clipboard/item_identity.h"
#include "common/named_mutex.h"
#include "runtime/lifecycle_gate.h"
#include "store/smart_snippet.h"
#include "store/snippet_document.h"
#include "store/snippet_store.h"
#include "ui/snippets_page.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

using SnippetList = NamedMutex<std::vector<SnippetItem>>;         // the "snippet" lock
using SnippetStoreSlot = NamedMutex<std::optional<SnippetStore>>;  // the "snippet store" lock

// The clipboard side of a copy, wired at start-up to the history service or the plain workflow.
struct SnippetCopyRoad {
  // Publishes through the history service; unset when the program runs without one.
  std::function<bool(const ClipboardData&)> publish;
  // Without the service: writes the text through the workflow's writer and records it as the program's own.
  std::function<bool(std::string_view)> write_text;
  // The text of the current clipboard snapshot, for the clipboard placeholder.
  std::function<std::optional<std::string>()> snapshot_text;
  // After a copy that went through: the transform page and the snapshot follow it.
  std::function<void(const ClipboardData&)> after_copy;
  // Pastes into the window that had the focus: nothing when no paste is attempted (auto-paste off, no
  // armed target), else whether it worked.
  std::function<std::optional<bool>(const ClipboardData&)> paste;
  std::function<void()> hide_window;
};

// What the handlers use of the window around the page, wired at start-up.
struct SnippetWindowServices {
  // The search text, which the page shares with the history page.
  std::function<std::string()> search_text;
  std::function<void(std::string_view)> show_status;
  // A copied snippet cancels the running smart-action recommendation and sets its line idle.
  std::function<void()> stop_recommendation;
};

struct SnippetHandlerContext {
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<SnippetList> snippets;
  std::shared_ptr<SnippetStoreSlot> store;
  SnippetCopyRoad copy;
  SnippetWindowServices window;
  std::function<LocalMoment()> now = current_local_moment;
  std::function<std::optional<ItemIdentity>()> new_identity = new_item_identity;
  bool list_available = true;
};

struct SnippetForm {
  std::string id;  // empty for a new snippet
  std::string title;
  std::string group;
  std::string memo;
  std::string content;
  bool keep_content = false;
};

void save_snippet_requested(SnippetHandlerContext& context, SnippetsPage& page, const SnippetForm& form);
void delete_snippet_requested(SnippetHandlerContext& context, SnippetsPage& page, std::string_view id);
void undo_snippet_delete_requested(SnippetHandlerContext& context, SnippetsPage& page);
void copy_snippet_requested(SnippetHandlerContext& context, SnippetsPage& page, std::string_view id, bool paste);
void preview_snippet_requested(SnippetHandlerContext& context, SnippetsPage& page, std::string_view id);
void snippet_search_changed(SnippetHandlerContext& context, SnippetsPage& page, std::string_view text);
void snippet_group_selected(SnippetHandlerContext& context, SnippetsPage& page, std::string_view group);

// Rebuilds the list for the search text and the page's group (start-up and after outside changes).
void refresh_snippet_list(SnippetHandlerContext& context, SnippetsPage& page);

}  // namespace rararodar
