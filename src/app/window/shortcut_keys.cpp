/*
 * Answers a key press on the list pages by changing the selection or raising a request on the main
 * window. shortcut_key_pressed checks the window and its thread, then hands the key to the code
 * for the current page. The result tells whether the key was used, so a branch with nothing to act
 * on returns false.
 */
#include "app/window/shortcut_keys.h"

#include <QThread>

#include <algorithm>

#include "app/snippets_page/snippet_handlers.h"

namespace rararodar {

namespace {

bool is_movement(std::string_view key) { return key == "up" || key == "down" || key == "home" || key == "end"; }

// Accepts both cases of one ASCII letter: for 'p' (112) the capital is 112 - 32 = 80, 'P'. Longer
// key names such as "pageup" fail the size test.
bool is_letter(std::string_view key, char lower) {
  return key.size() == 1 && (key[0] == lower || key[0] == lower - ('a' - 'A'));
}

bool home_key(MainWindow& window, std::string_view key, bool control, bool alt) {
  const auto choices = window.get_transformation_choices();
  if (choices.empty()) return false;
  const auto count = static_cast<int32_t>(choices.size());
  // List navigation gets the key first; the letter and Enter branches see only what it did not
  // turn into an index.
  if (auto index = navigate_list_index(key, control, alt, window.get_transformation_selected_index(), count)) {
    const auto& row = choices[static_cast<size_t>(*index)];
    window.set_transformation_selected_index(*index);
    window.set_transformation_scroll_index(*index);
    window.set_selected_transformation_id(row.transformation_id);
    // A digit both selects its row and runs it, while an arrow key only selects. The id comes from
    // the local copy of the list, so the setters above cannot change it.
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
      window.raise_run_transformation_requested(row.transformation_id, window.get_transform_input_text(),
                                                window.get_transform_input_from_clipboard());
    }
    return true;
  }
  const std::string selected = window.get_selected_transformation_id();
  if (is_letter(key, 'p')) {
    if (selected.empty()) return false;
    window.raise_toggle_transformation_pin_requested(selected);
    return true;
  }
  if (key == "enter") {
    if (selected.empty()) return false;
    window.raise_run_transformation_requested(selected, window.get_transform_input_text(),
                                              window.get_transform_input_from_clipboard());
    return true;
  }
  return false;
}

bool history_key(MainWindow& window, std::string_view key, bool control) {
  const auto rows = window.get_history_rows();
  const bool control_z = control && is_letter(key, 'z');
  // Undo must work on an empty list too, since deleting the last row leaves exactly that.
  if (rows.empty()) {
    if (control_z) window.raise_undo_history_delete_requested();
    return control_z;
  }
  const auto count = static_cast<int32_t>(rows.size());
  const int32_t current = window.get_history_selected_index();
  if (is_movement(key)) {
    // The index is dereferenced directly, so is_movement may list only keys that
    // navigate_list_index answers for a list with rows.
    window.set_history_selected_index(*navigate_list_index(key, false, false, current, count));
    return true;
  }
  // The stored index may not fit the present rows: with 3 rows, -1 gives row 0 and 7 gives row 2.
  const auto& row = rows[static_cast<size_t>(std::clamp(current, 0, count - 1))];
  if (key == "enter" && !control) {
    if (!row.has_source_data && !row.has_result_data) return false;
    window.raise_copy_history_item_requested(row.item_id);
    return true;
  }
  // Source data wins over result data when a row has both. Ctrl+C and Ctrl+Enter do the same work,
  // but only Enter then moves to the home page.
  if ((key == "enter" && control) || (control && is_letter(key, 'c'))) {
    if (row.has_source_data) {
      window.raise_send_history_to_transform_requested(row.item_id);
    } else if (row.has_result_data) {
      window.raise_copy_history_result_requested(row.item_id);
    } else {
      return false;
    }
    if (key == "enter") window.set_current_page("home");
    return true;
  }
  if (control_z) {
    window.raise_undo_history_delete_requested();
    return true;
  }
  if (is_letter(key, 'p')) {
    window.raise_toggle_history_pin_requested(row.item_id);
    return true;
  }
  // Nothing is deleted here; the key only opens the question and records which item it is about.
  if (key == "delete") {
    window.set_history_confirm_mode("delete");
    window.set_history_confirm_item_id(row.item_id);
    return true;
  }
  return false;
}

}  // namespace

bool shortcut_key_pressed(MainWindow& window, SnippetHandlerContext* snippets, std::string_view key, bool control,
                          bool alt) {
  // alive() must come first, because the thread test already goes through the window's properties.
  if (!window.alive() || window.properties()->thread() != QThread::currentThread()) return false;
  const std::string page = window.get_current_page();
  if (page == "home") return home_key(window, key, control, alt);
  if (page == "history") return history_key(window, key, control);
  if (page == "snippets" && snippets != nullptr) return snippet_list_key_pressed(*snippets, window, key, control);
  return false;
}

}  // namespace rararodar
