#include "app/startup/unbound_slots.h"

#include "app/ai_consent/ai_consent_handlers.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/macro_editor/macro_editor_context.h"
#include "app/wiring/page_wiring.h"

namespace rararodar {

namespace {

void add_unbound(std::vector<std::string_view>& unbound, const LateSlots& late) {
  for (const LateSlot& slot : late) {
    if (!slot.bound) unbound.push_back(slot.name);
  }
}

// Each part's late slots, where the part exists; a missing part is named by the context's own list.
template <typename Part>
void add_unbound_of(std::vector<std::string_view>& unbound, const std::shared_ptr<Part>& part) {
  if (part) add_unbound(unbound, late_slots(*part));
}

}  // namespace

std::vector<std::string_view> unbound_slots(const MainWindow& window, const HandlerContext& context) {
  std::vector<std::string_view> unbound = window.unbound_callbacks();
  add_unbound(unbound, late_slots(context));
  add_unbound_of(unbound, context.pages);
  add_unbound_of(unbound, context.ai_consent);
  add_unbound_of(unbound, context.ai_settings);
  add_unbound_of(unbound, context.macro_editor);
  return unbound;
}

StartupFailure unbound_slots_failure(std::span<const std::string_view> names) {
  std::string message = "the window is not wired: nothing is bound to";
  for (size_t i = 0; i < names.size(); ++i) {
    message += i == 0 ? " " : ", ";
    message += names[i];
  }
  return startup_failure(std::move(message));
}

}  // namespace rararodar
