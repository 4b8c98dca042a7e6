/*
 * Switches how the content already read from the clipboard is previewed, without reading the
 * clipboard again. Each install function registers a page callback wrapped in an admission check,
 * and the callback then calls the matching switch function. Those functions work on the shared
 * snapshot under its lock and write the result to the page.
 */
#include "app/home_page/preview_switch_handlers.h"

#include "ui/json_tree_rows.h"
#include "ui/transform_page_content.h"

namespace rararodar {
namespace {

// Runs `step` on the held content; a poisoned or empty snapshot skips it.
template <class Step>
void with_snapshot(ClipboardSnapshot& snapshot, Step step) {
  // The lock is held until the step returns, so a step must not lock the snapshot again. The stars
  // open, in turn, the lock attempt's result, the guard and the optional content.
  auto held = snapshot.try_lock_tolerant();
  if (!held || !**held) return;
  step(***held);
}

// Runs `step` on the UI thread while the program runs and the page is there.
template <class Step>
auto admitted(const PreviewSwitchAdmission& admission, HomePage page, Step step) {
  // The closure is mutable because the step is handed the captured page as a plain HomePage.
  return [admission, page, step](const auto&... arguments) mutable {
    // The token stays in scope while the step runs. A call on another thread, or for a page that
    // is gone, is dropped without a message.
    auto token = lifecycle_gate_enter(admission.gate);
    if (token && std::this_thread::get_id() == admission.ui_thread && page.alive()) step(page, arguments...);
  };
}

}  // namespace

void select_clipboard_format(HomePage page, ClipboardSnapshot& snapshot, std::string_view format) {
  with_snapshot(snapshot, [&](const ClipboardData& content) { show_clipboard_preview(page, content, format); });
}

void toggle_json_node(HomePage page, ClipboardSnapshot& snapshot, std::string_view path) {
  with_snapshot(snapshot, [&](const ClipboardData& content) {
    const auto& text = content.text();
    if (!text) return;
    // The rows on the page are the only record of which nodes are collapsed, so the set is read
    // back from them each time. If a is open and b is collapsed, the set starts as {b}; toggling a
    // gives {a, b}, and toggling b gives the empty set.
    JsonCollapsedPaths collapsed;
    for (const JsonTreeRowData& row : page.get_json_tree_rows()) {
      if (row.expandable && !row.expanded) collapsed.insert(row.path);
    }
    if (const auto found = collapsed.find(path); found != collapsed.end()) {
      collapsed.erase(found);
    } else {
      collapsed.emplace(path);
    }
    page.set_json_tree_rows(build_json_tree_rows(*text, collapsed));
  });
}

void toggle_rich_preview(HomePage page, ClipboardSnapshot& snapshot, bool rich) {
  with_snapshot(snapshot, [&](const ClipboardData& content) {
    // Content without text leaves the preview as it is.
    if (const auto& text = content.text()) build_preview_model(page, *text, rich);
  });
}

// The callback holds its own share of the snapshot, so it stays valid for as long as the callback
// is installed. The same goes for the two handlers below.
void install_format_selected_handler(HomePage page, const PreviewSwitchAdmission& admission,
                                     std::shared_ptr<ClipboardSnapshot> snapshot) {
  page.on_clipboard_format_selected(admitted(admission, page, [snapshot](HomePage p, const std::string& format) {
    select_clipboard_format(p, *snapshot, format);
  }));
}

void install_json_node_handler(HomePage page, const PreviewSwitchAdmission& admission,
                               std::shared_ptr<ClipboardSnapshot> snapshot) {
  page.on_json_node_toggled(admitted(admission, page, [snapshot](HomePage p, const std::string& path) {
    toggle_json_node(p, *snapshot, path);
  }));
}

void install_rich_preview_handler(HomePage page, const PreviewSwitchAdmission& admission,
                                  std::shared_ptr<ClipboardSnapshot> snapshot) {
  page.on_rich_preview_toggled(
      admitted(admission, page, [snapshot](HomePage p, bool rich) { toggle_rich_preview(p, *snapshot, rich); }));
}

}  // namespace rararodar
