#pragma once

// The history store is the capture road's longest step at start (a large history.json is read and parsed):
// it is opened on a thread of its own as soon as the program owns its data folder, while the window, the
// pages and the other parts are built.

#include <filesystem>

#include "app/wiring/capture_road_start.h"

namespace rararodar {

// Starts opening history.json of `data_folder` now, keeping at most `max_items`; the opener waits for it and
// gives it once. Nothing (the road opens the store itself) when no thread can be started.
// The opening and the store's own thread are bulk work: the clipboard's fetches, which run meanwhile, come first.
[[nodiscard]] HistoryOpener open_history_ahead(const std::filesystem::path& data_folder, uint64_t max_items);

}  // namespace rararodar
