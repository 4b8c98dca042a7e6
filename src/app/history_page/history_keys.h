#pragma once

// The history page's keys: the list's key table picks the action, and the page's own handlers do it.

#include <string_view>

#include "app/history_page/history_handlers.h"
#include "ui/main_window.h"

namespace rararodar {

// One key on the history page: moves the selection, copies the selected item or its result, sends it to
// the home page, turns its pin, asks to delete it or undoes the last delete. The window holds the page and
// the confirmation it asks through, and shows the home page. Whether the key was the page's.
bool history_key_pressed(HistoryHandlerContext& context, MainWindow window, std::string_view key, bool ctrl);

}  // namespace rararodar
