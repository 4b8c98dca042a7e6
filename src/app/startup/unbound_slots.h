#pragma once

// Start-up wires the window's callbacks and fills slots of the pages' contexts from several places. A
// callback or slot left empty would leave its feature silently unbound, so start-up stops and names it.

#include <span>
#include <string_view>
#include <vector>

#include "app/startup/startup_failure.h"
#include "app/wiring/handler_context.h"
#include "ui/main_window.h"

namespace rararodar {

// The window's callbacks without a handler, then the slots left empty of those each context type lists
// as late (its `late_slots`), each by its name; empty when everything is bound.
std::vector<std::string_view> unbound_slots(const MainWindow& window, const HandlerContext& context);

// The failure that names the unbound slots.
StartupFailure unbound_slots_failure(std::span<const std::string_view> names);

}  // namespace rararodar
