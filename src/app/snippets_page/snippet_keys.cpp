#include "app/snippets_page/snippet_keys.h"

#include <vector>

#include "ui/list_key_table.h"

namespace rararodar {

bool snippet_key_pressed(SnippetHandlerContext& context, SnippetsPage& page, std::string_view key, bool ctrl) {
  std::vector<SnippetKeyRow> rows;
  for (const SnippetRowData& row : page.get_snippet_rows()) rows.push_back({row.snippet_id, row.has_content});
  const ListKeyOutcome outcome = snippet_list_key(key, ctrl, rows, page.get_snippet_selected_index());
  switch (outcome.action) {
    case ListKeyAction::select: page.set_snippet_selected_index(outcome.index); break;
    case ListKeyAction::copy_snippet_and_paste: copy_snippet_requested(context, page, outcome.id, true); break;
    case ListKeyAction::copy_snippet: copy_snippet_requested(context, page, outcome.id, false); break;
    case ListKeyAction::undo_snippet_delete: undo_snippet_delete_requested(context, page); break;
    case ListKeyAction::confirm_snippet_delete: page.set_snippet_delete_target_id(outcome.id); break;
    default: break;
  }
  return outcome.handled;
}

}  // namespace rararodar
