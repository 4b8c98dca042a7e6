#pragma once

// Assistive technology sees a disabled Qt Quick element as disabled: the toolkit's own interface reports
// every element enabled, whatever it draws. Install once, after the application exists and before the
// first window is built.

namespace rararodar {

void install_accessible_enabled_state();

}  // namespace rararodar
