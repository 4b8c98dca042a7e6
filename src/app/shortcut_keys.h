#pragma once

// The keyboard of the list pages: the main window hands every key it does not use itself to the logic,
// which answers by the current page whether the key did something.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/main_window.h"

namespace rararodar {

struct SnippetHandlerContext;

// The row a movement key selects in a list of `count` rows: up and down wrap, home and end jump; on the
// transform page a digit 1-9 picks its row and Alt+M the first.
std::optional<int32_t> navigate_list_index(std::string_view key, bool control, bool alt, int32_t current,
                                           int32_t count);

// On the UI thread; false when the key did nothing on the current page.
bool shortcut_key_pressed(MainWindow& window, SnippetHandlerContext* snippets, std::string_view key, bool control,
                          bool alt);

}  // namespace rararodar
