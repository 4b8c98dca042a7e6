#include "ui/custom_ai_sort.h"

#include "store/name_order.h"

namespace rararodar {

void sort_custom_ai_rows(std::vector<CustomAiCommandRow>& rows, bool descending) {
  sort_by_lowered_name_then_id(rows, descending);
}

void install_custom_ai_sort_handler(MainWindow& window) {
  window.on_sort_custom_ai_commands_requested([window](bool descending) mutable {
    if (!window.alive()) return;
    std::vector<CustomAiCommandRow> rows = window.get_custom_ai_command_rows();
    sort_custom_ai_rows(rows, descending);
    window.set_custom_ai_command_rows(std::move(rows));
  });
}

}  // namespace rararodar
