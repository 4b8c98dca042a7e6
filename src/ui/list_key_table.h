#pragma once

#include "ui/row_records.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rararodar {

// The row after a list key among `count` rows: Up and Down wrap round, Home and End jump, "1" to "9"
// pick a row (no Ctrl or Alt), Alt+M picks the first; none for any other key or an empty list.
std::optional<int> navigate_list_index(std::string_view key, bool ctrl, bool alt, int current, int count);

enum class ListKeyAction {
  none,
  select,                     // write `index` (home: also the row's id)
  select_and_run,             // home: a digit picked the row; run it
  run_transformation,         // `id`
  toggle_transformation_pin,  // `id`
  copy_history_item,
  send_history_to_transform,
  copy_history_result,
  toggle_history_pin,
  confirm_history_delete,
  undo_history_delete,
  copy_snippet_and_paste,
  copy_snippet,
  confirm_snippet_delete,
  undo_snippet_delete,
};

struct ListKeyOutcome {
  bool handled = false;
  ListKeyAction action = ListKeyAction::none;
  int index = -1;
  std::string id;
  bool show_home = false;  // after the action
};

struct SnippetKeyRow {
  std::string snippet_id;
  bool has_content = false;
};

// Key names are the logic's: "up", "down", "home", "end", "enter", "delete" or the typed character.
ListKeyOutcome home_list_key(std::string_view key, bool ctrl, bool alt, std::span<const std::string> transformation_ids,
                             int selected_index, std::string_view selected_id);
// Reads the list's rows where they are: a key is one row's work, however long the list.
ListKeyOutcome history_list_key(std::string_view key, bool ctrl, std::span<const HistoryRowData> rows, int selected_index);
ListKeyOutcome snippet_list_key(std::string_view key, bool ctrl, std::span<const SnippetKeyRow> rows, int selected_index);

}  // namespace rararodar
