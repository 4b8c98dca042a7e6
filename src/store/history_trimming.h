#pragma once

#include "store/history_item.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rararodar {

class HistoryItemEdits;

// The item limit an append trims to: the maximum (0 counts as 1), never above what a document may hold.
uint64_t effective_history_limit(uint64_t maximum);

// Removes the oldest unpinned items until at most `effective_history_limit(maximum)` remain; when every item
// is pinned, they all stay.
void trim_to_history_limit(std::vector<HistoryItem>& items, uint64_t maximum);

// Keeps the written document within the 64 MiB document limit, as the item limit is kept: the items that the
// change added (their ids in `new_ids`), oldest first, each as if it had its own write, push out the oldest
// unpinned items until they fit. An added item that does not fit even beside the pinned items alone is not kept
// and pushes nothing out; returns the ids of those. Older unpinned items also go while they alone are too
// large for a document.
// `previous_document_bytes` (the size of the document before the change) lets a small document skip
// measuring every item. When the previous document is this program's own writing of the other items
// (`previous_written_here`), its size is theirs exactly, and a large document is measured only when the
// change may take it past the limit.
[[nodiscard]] std::vector<std::string> trim_to_document_limit(std::vector<HistoryItem>& items,
                                                              size_t previous_document_bytes,
                                                              const std::vector<std::string>& new_ids,
                                                              bool previous_written_here = false);

// The same two, with each removal made through `edits`, so that it can be undone.
void trim_to_history_limit(HistoryItemEdits& edits, uint64_t maximum);
[[nodiscard]] std::vector<std::string> trim_to_document_limit(HistoryItemEdits& edits, size_t previous_document_bytes,
                                                              const std::vector<std::string>& new_ids,
                                                              bool previous_written_here = false);

// Both, the document limit first (an added item it refuses takes no place under the item limit); gives the added
// items not kept for their size.
std::vector<std::string> trim_history_items(std::vector<HistoryItem>& items, uint64_t maximum,
                                            size_t previous_document_bytes, const std::vector<std::string>& new_ids,
                                            bool previous_written_here = false);

// Bytes one item takes inside the written document (its pretty form one level deep plus the separator).
size_t written_item_bytes(const HistoryItem& item);

}  // namespace rararodar
