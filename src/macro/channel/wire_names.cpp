/*
 * Turns a capability's exact name back into its value, the name's index in kCapabilityNames.
 */
#include "macro/channel/wire_names.h"

namespace rararodar {

std::optional<Capability> capability_from_name(std::string_view name) {
  for (size_t i = 0; i < kCapabilityNames.size(); ++i) {
    if (kCapabilityNames[i] == name) return static_cast<Capability>(i);
  }
  return std::nullopt;
}

}  // namespace rararodar
