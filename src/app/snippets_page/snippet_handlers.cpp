#include "app/snippets_page/snippet_handlers.h"

#include "app/snippets_page/snippet_form_validation.h"
#include "app/snippets_page/snippet_list.h"
#include "common/ascii.h"
#include "common/atomic_file.h"
#include "common/try.h"
#include "transform/status_text_localization.h"

#include <QThread>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <optional>

namespace rararodar {
namespace {

constexpr std::string_view kValidationFailed = "Snippet validation failed.";
constexpr std::string_view kOriginalMissing = "Original snippet content is unavailable.";
constexpr std::string_view kSaved = "Snippet saved.";
constexpr std::string_view kNotSaved = "Snippet was not saved.";
constexpr std::string_view kDeleted = "Snippet deleted.";
constexpr std::string_view kNotDeleted = "Snippet was not deleted.";
constexpr std::string_view kUndone = "Last snippet delete or clear was undone.";
constexpr std::string_view kNotUndone = "No snippet operation was undone.";
constexpr std::string_view kUndoNotSaved = "Undo of the last snippet delete or clear was not saved.";
constexpr std::string_view kCopied = "Snippet copied to clipboard.";
constexpr std::string_view kPasteFailed = "Snippet copied, but auto-paste failed.";
constexpr std::string_view kNotCopied = "Snippet was not copied.";
constexpr std::string_view kPreviewUnavailable = "Snippet preview unavailable.";

// The frame every handler runs in: a gate token for the whole handler, the UI thread, a live page and
// the window's side wired.
std::optional<LifecycleToken> enter_handler(SnippetHandlerContext& context, SnippetsPage& page) {
  if (!context.gate || !context.snippets || !context.store) return std::nullopt;
  const SnippetWindowServices& window = context.window;
  if (!window.search_text || !window.show_status || !window.stop_recommendation) return std::nullopt;
  auto token = lifecycle_gate_enter(context.gate);
  if (!token) return std::nullopt;
  if (!page.alive() || page.properties()->thread() != QThread::currentThread()) return std::nullopt;
  return token;
}

const SnippetItem* find_item(const std::vector<SnippetItem>& items, std::string_view id) {
  const auto found = std::find_if(items.begin(), items.end(),
                                  [&](const SnippetItem& item) { return equals_ignoring_ascii_case(item.id, id); });
  return found == items.end() ? nullptr : &*found;
}

// Replaces the list with the store's new one and rebuilds the rows for what the page shows.
void show_new_snippets(SnippetHandlerContext& context, SnippetsPage& page, std::vector<SnippetItem> items) {
  auto held = context.snippets->lock();
  *held = std::move(items);
  show_snippet_list(page, build_snippet_list(*held, context.window.search_text(), page.get_snippet_selected_group(),
                                             true));
}

std::optional<std::vector<SnippetItem>> reload(SnippetStore& store) {
  auto items = serialize_snippet_document(store);
  if (!items) return std::nullopt;
  return std::move(*items);
}

bool is_smart_text(std::string_view text) {
  return text.find("{{") != std::string_view::npos || ascii_lowercase(text).find("<date") != std::string::npos;
}

// The expanded text as new content, or nothing when the stored content is to be copied instead.
std::optional<ClipboardData> expanded_content(SnippetHandlerContext& context, std::string_view text,
                                              std::string input) {
  SmartSnippetContext smart{std::move(input), std::unexpected(SmartSnippetError::NoClipboardText),
                            context.now ? context.now() : current_local_moment()};
  if (context.copy.snapshot_text) {
    if (auto snapshot = context.copy.snapshot_text()) smart.clipboard = std::move(*snapshot);
  }
  auto expansion = expand_smart_snippet(text, smart);
  auto* expanded = std::get_if<SmartSnippetExpanded>(&expansion);
  if (!expanded) return std::nullopt;
  ClipboardParts parts;
  parts.text = std::move(expanded->text);
  auto assembled = assemble_clipboard_data(std::move(parts), ClipboardLimits{});
  if (!assembled) return std::nullopt;
  return std::move(*assembled);
}

}  // namespace

void save_snippet_requested(SnippetHandlerContext& context, SnippetsPage& page, const SnippetForm& form) {
  auto token = enter_handler(context, page);
  if (!token) return;
  if (auto error = validate_snippet_form(form.title, form.group, form.memo, form.content, form.keep_content)) {
    page.set_snippet_editor_error(*error);
    context.window.show_status(kValidationFailed);
    return;
  }
  SnippetContent content;
  if (form.keep_content) {
    bool found = false;
    {
      auto held = context.snippets->lock();
      if (const auto* item = form.id.empty() ? nullptr : find_item(*held, form.id)) {
        content = item->content;
        found = true;
      }
    }
    if (!found) {
      page.set_snippet_editor_error(kOriginalMissing);
      context.window.show_status(kValidationFailed);
      return;
    }
    if (content.text) content.text = form.content;
  } else {
    content.text = form.content;
    content.kinds = 1;
  }
  const auto identity = context.new_identity ? context.new_identity() : std::nullopt;
  std::optional<std::vector<SnippetItem>> items;
  bool out_of_space = false;
  if (identity) {
    auto held = context.store->lock();
    if (held->has_value()) {
      SnippetStore& store = **held;
      bool stored = false;
      if (!form.id.empty()) {
        auto updated = update_snippet(store, form.id, form.title, form.group, form.memo, content, identity->timestamp);
        stored = updated && *updated == SnippetUpdateResult::Updated;
        if (!updated) out_of_space = is_out_of_space(updated.error().system_error);
      } else {
        auto added = add_snippet(store, form.title, form.group, form.memo, content, identity->id, identity->timestamp);
        stored = added.has_value();
        if (!added) out_of_space = is_out_of_space(added.error().system_error);
      }
      if (stored) items = reload(store);
    }
  }
  if (!items) {
    context.window.show_status(write_failure_status(kNotSaved, out_of_space));
    return;
  }
  if (!form.id.empty()) {
    page.set_snippet_dialog_target_id(form.id);
    page.set_snippet_dialog_mode("edit");
  }
  show_new_snippets(context, page, std::move(*items));
  page.set_snippet_editor_id("");
  page.set_snippet_editor_title("");
  page.set_snippet_editor_content("");
  page.set_snippet_editor_memo("");
  page.set_snippet_editor_error("");
  page.set_snippet_editor_group(kDefaultSnippetGroup);
  page.set_snippet_editor_visible(false);
  context.window.show_status(kSaved);
}

// A store change followed by the rebuilt list; `change` gives true when it took effect, or the store's error.
// `write_failed`, when given, is shown in place of `failed` for a change the store could not write.
template <typename Change>
void change_store(SnippetHandlerContext& context, SnippetsPage& page, Change change, std::string_view done,
                  std::string_view failed, std::string_view write_failed = {}) {
  auto token = enter_handler(context, page);
  if (!token) return;
  std::optional<std::vector<SnippetItem>> items;
  bool out_of_space = false;
  std::string_view shown_failure = failed;
  {
    auto held = context.store->lock();
    if (held->has_value()) {
      const std::expected<bool, SnippetStoreError> changed = change(**held);
      if (changed && *changed) items = reload(**held);
      if (!changed) {
        out_of_space = is_out_of_space(changed.error().system_error);
        if (!write_failed.empty()) shown_failure = write_failed;
      }
    }
  }
  if (!items) {
    context.window.show_status(write_failure_status(shown_failure, out_of_space));
    return;
  }
  show_new_snippets(context, page, std::move(*items));
  context.window.show_status(done);
}

void delete_snippet_requested(SnippetHandlerContext& context, SnippetsPage& page, std::string_view id) {
  change_store(context, page, [id](SnippetStore& store) -> std::expected<bool, SnippetStoreError> {
    const auto deleted = RARARODAR_TRY(delete_snippet(store, id));
    return deleted == SnippetDeleteResult::Deleted;
  }, kDeleted, kNotDeleted);
}

void undo_snippet_delete_requested(SnippetHandlerContext& context, SnippetsPage& page) {
  change_store(context, page, [](SnippetStore& store) -> std::expected<bool, SnippetStoreError> {
    const auto undone = RARARODAR_TRY(undo_last_snippet_change(store));
    return undone == SnippetUndoResult::Undone;
  }, kUndone, kNotUndone, kUndoNotSaved);
}

void copy_snippet_requested(SnippetHandlerContext& context, SnippetsPage& page, std::string_view id, bool paste) {
  auto token = enter_handler(context, page);
  if (!token) return;
  std::optional<ClipboardData> stored;
  {
    auto held = context.store->lock();
    if (held->has_value()) {
      auto found = find_snippet_by_id(**held, id);
      if (found && *found) stored = std::move(**found);
    }
  }
  std::optional<std::string> text;
  {
    auto held = context.snippets->lock();
    if (const auto* item = find_item(*held, id)) text = item->text;
  }
  if (text) {
    if (auto label = find_smart_snippet_placeholders(*text); label && !page.get_snippet_input_submitted()) {
      page.set_snippet_input_value("");
      page.set_snippet_input_prompt(*label);
      page.set_snippet_input_snippet_id(id);
      page.set_snippet_input_paste(paste);
      page.set_snippet_input_dialog_visible(true);
      return;
    }
  }
  page.set_snippet_input_submitted(false);
  page.set_snippet_input_snippet_id("");

  std::optional<ClipboardData> content = stored;
  if (text && is_smart_text(*text)) {
    if (auto expanded = expanded_content(context, *text, page.get_snippet_input_value())) content = std::move(expanded);
  }

  bool copied = false;
  bool through_service = false;
  if (context.copy.publish) {
    through_service = true;
    copied = content && context.copy.publish(*content);
  } else if (context.copy.write_text && text && !text->empty()) {
    copied = context.copy.write_text(*text);
  }
  if (copied && content) {
    context.window.stop_recommendation();
    if (context.copy.after_copy) context.copy.after_copy(*content);
  }

  std::optional<bool> pasted;
  if (paste && copied && through_service && context.copy.paste) pasted = context.copy.paste(*content);

  if (pasted && !*pasted) context.window.show_status(kPasteFailed);
  else context.window.show_status(copied ? kCopied : kNotCopied);
  page.set_snippet_input_value("");
  if (copied && paste && context.copy.hide_window) context.copy.hide_window();
}

void preview_snippet_requested(SnippetHandlerContext& context, SnippetsPage& page, std::string_view id) {
  auto token = enter_handler(context, page);
  if (!token) return;
  std::optional<SnippetItem> item;
  {
    auto held = context.snippets->lock();
    if (const auto* found = find_item(*held, id)) item = *found;
  }
  if (!item) {
    context.window.show_status(kPreviewUnavailable);
    return;
  }
  // The images are the store's own; without a store there is no folder to show one from.
  std::optional<std::filesystem::path> images_dir;
  {
    auto held = context.store->lock();
    if (held->has_value()) images_dir = snippet_images_folder(**held);
  }
  PreviewImageLoader load_image;
  if (images_dir) {
    load_image = [&](const std::filesystem::path& stored_path) { return load_preview_image(*images_dir, stored_path); };
  }
  show_snippet_preview(page, build_snippet_preview(*item, load_image));
}

void snippet_search_changed(SnippetHandlerContext& context, SnippetsPage& page, std::string_view text) {
  auto token = enter_handler(context, page);
  if (!token) return;
  auto held = context.snippets->lock();
  show_snippet_list(page, build_snippet_list(*held, text, page.get_snippet_selected_group(), context.list_available));
}

void snippet_group_selected(SnippetHandlerContext& context, SnippetsPage& page, std::string_view group) {
  auto token = enter_handler(context, page);
  if (!token) return;
  auto held = context.snippets->lock();
  show_snippet_list(page, build_snippet_list(*held, context.window.search_text(), group, context.list_available));
}

void refresh_snippet_list(SnippetHandlerContext& context, SnippetsPage& page) {
  auto token = enter_handler(context, page);
  if (!token) return;
  auto held = context.snippets->lock();
  show_snippet_list(page, build_snippet_list(*held, context.window.search_text(), page.get_snippet_selected_group(),
                                             context.list_available));
}

}  // namespace rararodar
