#pragma once

#include <string>

namespace rararodar {

// The home page's capability line in English, localized where it is shown:
// "Auto-paste: available | AI: ai_transport_unavailable" and its three siblings.
std::string runtime_capabilities_text(bool auto_paste_available, bool ai_transport_available);

}  // namespace rararodar
