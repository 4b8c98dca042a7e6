#pragma once

#include <vector>

#include "ui/custom_ai_page.h"

namespace rararodar {

// The table's rows by lower-cased name, then id; descending reverses the whole order.
void sort_custom_ai_rows(std::vector<CustomAiCommandRow>& rows, bool descending);

// Answers the table header's sort request: the page's rows are replaced by the sorted rows, within
// the call, also when there are fewer than two.
void install_custom_ai_sort_handler(CustomAiPage page);

}  // namespace rararodar
