#include "app/history_page/history_rows_while_shown.h"

#include "app/history_page/history_list.h"
#include "runtime/ui_thread_dispatch.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {
namespace {

// The item the page's selection points at; none when it points at no row.
std::optional<std::string> selected_item(HistoryPage& page) {
  const auto& rows = page.properties()->history_rows_rows().rows();
  const auto selected = page.get_history_selected_index();
  if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size()) return std::nullopt;
  return rows[static_cast<std::size_t>(selected)].item_id;
}

void let_go_of_rows(HistoryHandlerContext& context, HistoryPage& page) {
  HistoryRowsState& state = context.rows_state;
  state.held = false;
  context.rows = HistoryRowTable();
  if (!page.alive()) return;
  // The selection stays with its item across the hide, as it did when the rows stayed.
  state.selected_item = selected_item(page);
  page.properties()->history_rows_rows().release_rows();
}

// `model_rows`: the rows as the list model shows them with no search, made beside `rows`.
void take_built_rows(HistoryHandlerContext& context, HistoryPage& page, HistoryRowTable rows,
                     std::vector<HistoryRowData> model_rows) {
  HistoryRowsState& state = context.rows_state;
  state.building = false;
  // Let go again before they came.
  if (!state.wanted) return;
  state.held = true;
  context.rows = std::move(rows);
  if (!page.alive()) return;
  const std::string search = context.search_text ? context.search_text() : std::string();
  // Moved in, not copied on this thread: the rows' strings then come from the change thread's heap, which a
  // hide leaves empty, and not from among the window's objects, which would keep the pages they free.
  auto& model = page.properties()->history_rows_rows();
  if (search.empty() && model.rows().empty()) {
    model.set_rows(std::move(model_rows));
    show_listed_history_rows(page, context.rows, context.history_available);
  } else {
    show_history_rows(page, context.rows, search, context.history_available);
  }
  if (const auto selected = std::exchange(state.selected_item, std::nullopt)) {
    const auto& listed = page.properties()->history_rows_rows().rows();
    const auto found = std::ranges::find(listed, *selected, &HistoryRowData::item_id);
    page.set_history_selected_index(found == listed.end() ? -1 : static_cast<std::int32_t>(found - listed.begin()));
  }
  if (state.rows_in) state.rows_in();
}

}  // namespace

void history_window_hidden(HistoryHandlerContext& context, HistoryPage page) {
  context.rows_state.wanted = false;
  if (context.rows_state.held) let_go_of_rows(context, page);
}

void history_window_shown(HistoryHandlerContext& context, HistoryPage page) {
  HistoryRowsState& state = context.rows_state;
  state.wanted = true;
  if (state.held || state.building || !context.entries) return;
  state.building = true;
  std::weak_ptr<HistoryChangeQueue> queue = context.changes;
  context.changes->push([&context, queue, page, entries = context.entries] {
    auto listed = entries->lock();
    HistoryRowTable rows;
    rows.update(*listed);
    std::vector<HistoryRowData> shown;
    shown.reserve(rows.size());
    for (std::uint32_t position = 0; position < rows.size(); ++position) {
      shown.push_back(rows.row(position));
      shown.back().index = static_cast<std::int32_t>(position);
    }
    // Posted with the entries held: every step posted before is in these rows (the rows skip it), every step
    // posted after comes after them.
    (void)post_to_ui_thread([&context, queue, page, rows = std::move(rows), shown = std::move(shown)]() mutable {
      if (queue.expired()) return;
      take_built_rows(context, page, std::move(rows), std::move(shown));
    });
  });
}

void bring_history_rows_through(HistoryHandlerContext& context, HistoryPage page, HistoryPageLifetime& lifetime) {
  context.rows_state.rows_in = [&lifetime] { lifetime.rows_in(); };
  lifetime.set_row_source({.build = [&context, page] {
                             history_window_shown(context, page);
                             return context.rows_state.building;
                           },
                           .release = [&context, page] { history_window_hidden(context, page); }});
}

}  // namespace rararodar
