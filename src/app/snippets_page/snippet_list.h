#pragma once

// The snippet list as the snippets page shows it: the group filter's entries and choice, the rows that
// the group and the search text keep, and the summary line.

#include "store/snippet_document.h"
#include "ui/snippets_page.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr std::string_view kAllSnippetGroups = "All";

// "Text", "HTML", "Image", "Files" for the kind bits 1, 2, 4 and 8, joined by " + "; "Unknown" for none.
std::string content_kind_label(std::uint32_t kinds);

// "MM/DD HH:MM" of a stored time (a time with an offset in local time); any other text unchanged.
std::string snippet_updated_text(std::string_view stored);

SnippetRowData snippet_row(const SnippetItem& item);

struct SnippetListView {
  std::vector<std::string> groups;  // "All", then every distinct group in byte order
  int group_index = 0;
  std::string group;                // the group the rows were filtered by ("All" when the asked one is gone)
  std::vector<SnippetRowData> rows;
  std::string status_text;
};

// A group that no longer exists falls back to "All", so the list is never left empty by a stale filter.
SnippetListView build_snippet_list(const std::vector<SnippetItem>& snippets, std::string_view search,
                                   std::string_view group, bool available);

// Writes the view into the page; a focus-return id whose row is filtered away is dropped, so the focus
// never jumps to it later.
void show_snippet_list(SnippetsPage& page, const SnippetListView& view);

}  // namespace rararodar
