#pragma once

#include "macro/definitions/native_macros_document.h"
#include "macro/definitions/runtime_definitions.h"
#include "ui/macro_page.h"

#include <span>
#include <vector>

namespace rararodar {

// The macro table's rows: one per runtime macro in id order, a native macro shown with its own fields and a
// migrated definition with what its file tells (or placeholders when it tells nothing).
std::vector<MacroDefinitionRow> macro_rows_of(const RuntimeDefinitions& definitions,
                                              std::span<const NativeMacroEntry> native_macros);

// Reorders the table's rows by lower-cased name, then id; descending reverses the whole order.
void sort_macro_list(MacroPage& page, bool descending);

// Answers the table header's sort request on the page's rows, within the call.
void install_macro_sort_handler(MacroPage page);

// Installs the rows, notes the approvals on them and puts back the order the user chose.
void refresh_macro_list(MacroPage& page, const RuntimeDefinitions& definitions,
                        std::span<const NativeMacroEntry> native_macros);

// Reorders the table's rows by lower-cased name, then id; descending reverses the whole order.
void sort_macro_list(MacroPage& page, bool descending);

// Answers the table header's sort request on the page's rows, within the call.
void install_macro_sort_handler(MacroPage page);

}  // namespace rararodar
