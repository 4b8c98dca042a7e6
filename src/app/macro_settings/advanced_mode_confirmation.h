#pragma once

#include "app/macro_settings/approval_handlers.h"

namespace rararodar {

// The desktop's warning box before the advanced macro mode changes: OK and Cancel, Cancel preselected;
// it answers once closed, without waiting where it was asked.
AdvancedModeConfirmer desktop_advanced_mode_confirmer();

// Its caption and text for the mode as it is saved now.
struct AdvancedModeQuestion {
  const char* caption;
  const char* text;
};
AdvancedModeQuestion advanced_mode_question(bool saved_enabled);

}  // namespace rararodar
