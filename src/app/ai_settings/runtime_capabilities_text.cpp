/*
 * Turns each flag into "available" or its own fixed code and joins the two independent parts into
 * one line.
 */
#include "app/ai_settings/runtime_capabilities_text.h"

namespace rararodar {

std::string runtime_capabilities_text(bool auto_paste_available, bool ai_transport_available) {
  return std::string("Auto-paste: ") + (auto_paste_available ? "available" : "auto_paste_unavailable") +
         " | AI: " + (ai_transport_available ? "available" : "ai_transport_unavailable");
}

}  // namespace rararodar
