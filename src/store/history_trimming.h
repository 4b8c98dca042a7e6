#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rararodar {

// The item limit an append trims to: the maximum (0 counts as 1), never above what a document may hold.
uint64_t effective_history_limit(uint64_t maximum);

// Removes the oldest unpinned items until at most `effective_history_limit(maximum)` remain and the written
// document fits the 64 MiB document limit. Pinned items are never removed, so either bound may stay
// exceeded when they alone exceed it. `previous_document_bytes` (the size of the document before the
// change) lets a small document skip measuring every item; `new_items` are the items at the front that the
// change added. When the previous document is this program's own writing of the other items
// (`previous_written_here`), its size is theirs exactly, and a large document is measured only when the
// change may take it past the limit.
void trim_history_items(std::vector<nlohmann::json>& items, uint64_t maximum, size_t previous_document_bytes,
                        size_t new_items = 1, bool previous_written_here = false);

// Bytes one item takes inside the written document (its pretty form one level deep plus the separator).
size_t written_item_bytes(const nlohmann::json& item);

}  // namespace rararodar
