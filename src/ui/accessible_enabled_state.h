#pragma once

// Assistive technology sees a disabled Qt Quick element or window as disabled: the toolkit's own interfaces
// report every element enabled, whatever it draws, and every window enabled, its content disabled or not.
// A scroll bar without a name of its own is read by the name of the view around it. A list's children are
// the items it shows, not the hidden ones it keeps for reuse.
// Install once, after the application exists and before the first window is built.

namespace rararodar {

void install_accessible_enabled_state();

}  // namespace rararodar
