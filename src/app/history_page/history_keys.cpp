#include "app/history_page/history_keys.h"

#include "ui/list_key_table.h"

#include <span>

namespace rararodar {

bool history_key_pressed(HistoryHandlerContext& context, MainWindow window, std::string_view key, bool ctrl) {
  HistoryPage page = window.history_page();
  std::span<const HistoryRowData> rows;
  if (page.alive()) rows = page.properties()->history_rows_rows().rows();
  const ListKeyOutcome outcome = history_list_key(key, ctrl, rows, page.get_history_selected_index());
  switch (outcome.action) {
    case ListKeyAction::select: page.set_history_selected_index(outcome.index); break;
    case ListKeyAction::copy_history_item: copy_history_item_requested(context, page, outcome.id); break;
    case ListKeyAction::send_history_to_transform:
      send_history_to_transform_requested(context, page, outcome.id);
      break;
    case ListKeyAction::copy_history_result: copy_history_result_requested(context, page, outcome.id); break;
    case ListKeyAction::toggle_history_pin: toggle_history_pin_requested(context, page, outcome.id); break;
    case ListKeyAction::undo_history_delete: undo_history_delete_requested(context, page); break;
    case ListKeyAction::confirm_history_delete:
      window.set_history_confirm_mode("delete");
      window.set_history_confirm_item_id(outcome.id);
      break;
    default: break;
  }
  if (outcome.show_home) window.set_current_page("home");
  return outcome.handled;
}

}  // namespace rararodar
