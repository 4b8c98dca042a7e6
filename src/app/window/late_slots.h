#pragma once

// A slot that start-up fills after its context is made, because what fills it is made later. Each context
// type names its own late slots next to its definition (a `late_slots` function), and start-up refuses to
// run while one is empty (app/startup/unbound_slots.h). A slot that can be filled when the context is made
// is a parameter of its factory instead.

#include <string_view>
#include <vector>

namespace rararodar {

struct LateSlot {
  std::string_view name;
  bool bound = false;
};
using LateSlots = std::vector<LateSlot>;

}  // namespace rararodar
