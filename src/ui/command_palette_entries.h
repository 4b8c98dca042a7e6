#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "store/snippet_document.h"
#include "ui/row_records.h"
#include "ui/transformation_list.h"

namespace rararodar {

class CommandPalette;

inline constexpr std::string_view kPaletteNoMatchText = "No matching commands.";
inline constexpr std::string_view kPaletteKeysText = "Use Up/Down, Home/End, Enter, or Escape.";

// Every command the palette offers for the search text: the fixed navigation and system commands,
// the offered transformations and the snippets, matched on title or kind label, sorted by kind label
// and then title (bytes). Entries that cannot run on `input` stay listed, disabled.
std::vector<CommandPaletteEntryData> build_command_palette_entries(const TransformationListSources& sources,
                                                                   std::span<const SnippetItem> snippets,
                                                                   std::string_view search_text,
                                                                   const ClipboardData* input);

// Builds the entries and writes them with the hint line and the first entry selected.
void build_command_palette(CommandPalette& palette, const TransformationListSources& sources,
                           std::span<const SnippetItem> snippets, std::string_view search_text,
                           const ClipboardData* input);

}  // namespace rararodar
