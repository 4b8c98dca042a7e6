#include "ui/list_key_table.h"

#include <algorithm>

namespace rararodar {
namespace {

bool is_digit_key(std::string_view key) { return key.size() == 1 && key[0] >= '0' && key[0] <= '9'; }
bool is_letter(std::string_view key, char lower) {
  return key.size() == 1 && (key[0] == lower || key[0] == lower - ('a' - 'A'));
}
bool is_move_key(std::string_view key) { return key == "up" || key == "down" || key == "home" || key == "end"; }

ListKeyOutcome done(ListKeyAction action, std::string id = {}) { return {true, action, -1, std::move(id), false}; }

// Up, Down, Home and End on the history and snippet lists; none for other keys.
std::optional<ListKeyOutcome> move_selection(std::string_view key, int selected_index, int count) {
  if (!is_move_key(key)) return std::nullopt;
  const auto index = navigate_list_index(key, false, false, selected_index, count);
  return ListKeyOutcome{true, ListKeyAction::select, index.value_or(-1), {}, false};
}

int clamped_row(int index, size_t count) { return std::clamp(index, 0, static_cast<int>(count) - 1); }

}  // namespace

std::optional<int> navigate_list_index(std::string_view key, bool ctrl, bool alt, int current, int count) {
  if (count <= 0) return std::nullopt;
  if (key == "up") return (current > 0 ? current : count) - 1;
  if (key == "down") {
    if (current < 0) return 0;
    return current < count - 1 ? current + 1 : 0;
  }
  if (key == "home") return 0;
  if (key == "end") return count - 1;
  if (key.size() != 1) return std::nullopt;
  if (!ctrl && !alt && is_digit_key(key) && key[0] != '0') {
    const int index = key[0] - '1';
    if (index < count) return index;
    return std::nullopt;
  }
  if (alt && is_letter(key, 'm')) return 0;
  return std::nullopt;
}

ListKeyOutcome home_list_key(std::string_view key, bool ctrl, bool alt, std::span<const std::string> transformation_ids,
                             int selected_index, std::string_view selected_id) {
  if (transformation_ids.empty()) return {};
  const int count = static_cast<int>(transformation_ids.size());
  if (const auto index = navigate_list_index(key, ctrl, alt, selected_index, count)) {
    const bool run = is_digit_key(key) && !ctrl && !alt;
    return {true, run ? ListKeyAction::select_and_run : ListKeyAction::select, *index,
            transformation_ids[static_cast<size_t>(*index)], false};
  }
  if (is_letter(key, 'p')) {
    if (selected_id.empty()) return {};
    return done(ListKeyAction::toggle_transformation_pin, std::string(selected_id));
  }
  if (key == "enter" && !selected_id.empty()) return done(ListKeyAction::run_transformation, std::string(selected_id));
  return {};
}

ListKeyOutcome history_list_key(std::string_view key, bool ctrl, std::span<const HistoryRowData> rows, int selected_index) {
  if (rows.empty()) {
    if (ctrl && is_letter(key, 'z')) return done(ListKeyAction::undo_history_delete);
    return {};
  }
  if (auto moved = move_selection(key, selected_index, static_cast<int>(rows.size()))) return *moved;
  const HistoryRowData& row = rows[static_cast<size_t>(clamped_row(selected_index, rows.size()))];
  if (key == "enter" && !ctrl) {
    if (!row.has_source_data && !row.has_result_data) return {};
    return done(ListKeyAction::copy_history_item, row.item_id);
  }
  const bool ctrl_enter = key == "enter" && ctrl;
  if (ctrl_enter || (ctrl && is_letter(key, 'c'))) {
    ListKeyOutcome outcome;
    if (row.has_source_data) {
      outcome = done(ListKeyAction::send_history_to_transform, row.item_id);
    } else if (row.has_result_data) {
      outcome = done(ListKeyAction::copy_history_result, row.item_id);
    } else {
      return {};
    }
    outcome.show_home = ctrl_enter;
    return outcome;
  }
  if (ctrl && is_letter(key, 'z')) return done(ListKeyAction::undo_history_delete);
  if (is_letter(key, 'p')) return done(ListKeyAction::toggle_history_pin, row.item_id);
  if (key == "delete") return done(ListKeyAction::confirm_history_delete, row.item_id);
  return {};
}

ListKeyOutcome snippet_list_key(std::string_view key, bool ctrl, std::span<const SnippetKeyRow> rows, int selected_index) {
  if (rows.empty()) {
    if (ctrl && is_letter(key, 'z')) return done(ListKeyAction::undo_snippet_delete);
    return {};
  }
  if (auto moved = move_selection(key, selected_index, static_cast<int>(rows.size()))) return *moved;
  const SnippetKeyRow& row = rows[static_cast<size_t>(clamped_row(selected_index, rows.size()))];
  if (key == "enter") {
    if (!row.has_content) return {};
    return done(ListKeyAction::copy_snippet_and_paste, row.snippet_id);
  }
  if (ctrl && is_letter(key, 'c')) {
    if (!row.has_content) return {};
    return done(ListKeyAction::copy_snippet, row.snippet_id);
  }
  if (ctrl && is_letter(key, 'z')) return done(ListKeyAction::undo_snippet_delete);
  if (key == "delete") return done(ListKeyAction::confirm_snippet_delete, row.snippet_id);
  return {};
}

}  // namespace rararodar
