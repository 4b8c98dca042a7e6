/*
 * Copies six values from the handler context, in the order in which AiSettingsParts declares its
 * fields.
 */
#include "app/ai_settings/ai_settings_parts.h"

#include "app/window/handler_context.h"

namespace rararodar {

AiSettingsParts ai_settings_parts(const HandlerContext& context) {
  return {context.gate, context.ui_thread, context.settings, context.sealer, context.ai_settings, context.main_window};
}

}  // namespace rararodar
