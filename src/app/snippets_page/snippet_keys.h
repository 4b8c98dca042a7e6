#pragma once

// The snippets page's keys: the list's key table picks the action, and the page's own handlers do it.

#include <string_view>

#include "app/snippets_page/snippet_handlers.h"
#include "ui/snippets_page.h"

namespace rararodar {

// One key on the snippets page: moves the selection, copies the selected snippet (Return and Ctrl+Return
// also paste it), undoes the last change (Ctrl+Z) or asks to delete the selected one. Whether the key was
// the page's.
bool snippet_key_pressed(SnippetHandlerContext& context, SnippetsPage& page, std::string_view key, bool ctrl);

}  // namespace rararodar
