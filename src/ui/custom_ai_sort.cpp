/*
 * Reads the page's rows into a local vector, sorts them by lowered name and then id, and writes
 * them back, provided the page is still alive when the request arrives.
 */
#include "ui/custom_ai_sort.h"

#include "store/name_order.h"

namespace rararodar {

void sort_custom_ai_rows(std::vector<CustomAiCommandRow>& rows, bool descending) {
  sort_by_lowered_name_then_id(rows, descending);
}

void install_custom_ai_sort_handler(CustomAiPage page) {
  page.on_sort_custom_ai_commands_requested([page](bool descending) mutable {
    if (!page.alive()) return;
    std::vector<CustomAiCommandRow> rows = page.get_custom_ai_command_rows();
    sort_custom_ai_rows(rows, descending);
    page.set_custom_ai_command_rows(std::move(rows));
  });
}

}  // namespace rararodar
