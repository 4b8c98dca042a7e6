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

// Installs the rows, notes the approvals on them and puts back the order the user chose.
void refresh_macro_list(MacroPage& page, const RuntimeDefinitions& definitions,
                        std::span<const NativeMacroEntry> native_macros);

}  // namespace rararodar
