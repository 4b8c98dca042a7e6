#pragma once

// The keyboard of the list pages: the main window hands every key it does not use itself to the logic,
// which answers by the current page whether the key did something.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/list_key_table.h"  // navigate_list_index
#include "ui/main_window.h"

namespace rararodar {

struct SnippetHandlerContext;

// On the UI thread; false when the key did nothing on the current page.
bool shortcut_key_pressed(MainWindow& window, SnippetHandlerContext* snippets, std::string_view key, bool control,
                          bool alt);

}  // namespace rararodar
