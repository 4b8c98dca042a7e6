/*
 * Turns one key press into an action on the transformation list. The page's current rows and
 * selection go to the key table, and its outcome is carried out here by writing the selection,
 * starting a run or turning a pin. Runs and pins go through the same request functions as the
 * page's own handlers, so their checks and status texts apply to keys too.
 */
#include "app/home_page/home_keys.h"

#include <string>
#include <vector>

#include "ui/list_key_table.h"

namespace rararodar {

bool home_key_pressed(const std::shared_ptr<TransformationRunContext>& context, HomePage page,
                      const HomePageServices& services, std::string_view key, bool ctrl, bool alt) {
  // The ids keep the order of the rows, so the index in the outcome is also the row to select.
  std::vector<std::string> ids;
  for (TransformationChoiceData& row : page.get_transformation_choices())
    ids.push_back(std::move(row.transformation_id));
  const ListKeyOutcome outcome = home_list_key(key, ctrl, alt, ids, page.get_transformation_selected_index(),
                                               page.get_selected_transformation_id());
  switch (outcome.action) {
    case ListKeyAction::select:
    case ListKeyAction::select_and_run:
      page.set_transformation_selected_index(outcome.index);
      page.set_transformation_scroll_index(outcome.index);
      page.set_selected_transformation_id(outcome.id);
      if (outcome.action == ListKeyAction::select) break;
      // A key that selects and runs writes the selection first, then runs that same id.
      [[fallthrough]];
    case ListKeyAction::run_transformation:
      run_transformation_requested(page, services, context, outcome.id, page.get_transform_input_text(),
                                   page.get_transform_input_from_clipboard());
      break;
    case ListKeyAction::toggle_transformation_pin:
      toggle_transformation_pin_requested(page, services, *context, outcome.id);
      break;
    default:
      break;
  }
  // The table decides whether the key was the page's, so a key can count as handled even when no
  // action follows.
  return outcome.handled;
}

}  // namespace rararodar
