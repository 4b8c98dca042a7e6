#include "app/startup/unbound_slots.h"

#include "app/ai_consent/ai_consent_handlers.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/macro_editor/macro_editor_context.h"
#include "app/wiring/page_wiring.h"

namespace rararodar {

namespace {

struct Wired {
  std::string_view name;
  bool bound;
};

void add_unbound(std::vector<std::string_view>& unbound, std::initializer_list<Wired> wired) {
  for (const Wired& part : wired) {
    if (!part.bound) unbound.push_back(part.name);
  }
}

void add_run_context(std::vector<std::string_view>& unbound, const TransformationRunContext& run) {
  add_unbound(unbound, {{"run.wait_for_shown_consent_question", bool(run.wait_for_shown_consent_question)},
                        {"run.post_to_ui", bool(run.post_to_ui)},
                        {"run.refresh_list", bool(run.refresh_list)},
                        {"run.load_transform_page_content", bool(run.load_transform_page_content)},
                        {"run.refresh_history", bool(run.refresh_history)},
                        {"run.save_pins", bool(run.save_pins)},
                        {"run.ask_macro_approval", bool(run.ask_macro_approval)}});
}

}  // namespace

std::vector<std::string_view> unbound_slots(const MainWindow& window, const HandlerContext& context) {
  std::vector<std::string_view> unbound = window.unbound_callbacks();
  add_unbound(unbound, {{"context.place_main_window", bool(context.place_main_window)},
                        {"context.runtime.history_limit_holder", bool(context.runtime.history_limit_holder)},
                        {"context.runtime.floating_widget_follower", bool(context.runtime.floating_widget_follower)},
                        {"context.runtime.apply_advanced_mode", bool(context.runtime.apply_advanced_mode)},
                        {"context.runtime.advanced_consent_identity", bool(context.runtime.advanced_consent_identity)},
                        {"context.stop_macro_requests", bool(context.stop_macro_requests)},
                        {"context.confirm_advanced_mode", bool(context.confirm_advanced_mode)},
                        {"context.history", context.history != nullptr},
                        {"context.pages", context.pages != nullptr},
                        {"context.snippets", context.snippets != nullptr},
                        {"context.update", context.update != nullptr},
                        {"context.installed_font_families", context.installed_font_families != nullptr},
                        {"context.macro_approvals", context.macro_approvals != nullptr},
                        {"context.macro_editor", context.macro_editor != nullptr},
                        {"context.macro_approval", context.macro_approval != nullptr},
                        {"context.ai_settings", context.ai_settings != nullptr},
                        {"context.ai_consent", context.ai_consent != nullptr},
                        {"context.custom_ai", context.custom_ai != nullptr}});
  if (context.pages) {
    add_unbound(unbound, {{"pages.content_loaded_hook", context.pages->has_content_loaded_hook()}});
    add_run_context(unbound, *context.pages->run_context());
  }
  if (context.custom_ai) {
    add_unbound(unbound, {{"custom_ai.refresh_transformations", bool(context.custom_ai->refresh_transformations)}});
  }
  if (context.ai_consent) {
    add_unbound(unbound, {{"ai_consent.commit_smart_actions_consent", bool(context.ai_consent->commit_smart_actions_consent)},
                          {"ai_consent.post_to_ui", bool(context.ai_consent->post_to_ui)}});
  }
  if (context.ai_settings) {
    add_unbound(unbound, {{"ai_settings.on_transport_changed", bool(context.ai_settings->on_transport_changed)},
                          {"ai_settings.build_service", bool(context.ai_settings->build_service)},
                          {"ai_settings.wizard", context.ai_settings->wizard != nullptr}});
    if (context.ai_settings->wizard) {
      add_unbound(unbound, {{"ai_settings.wizard.new_wizard", bool(context.ai_settings->wizard->new_wizard)}});
    }
  }
  if (context.macro_editor) {
    add_unbound(unbound, {{"macro_editor.ai_ready", bool(context.macro_editor->ai_ready)},
                          {"macro_editor.start_thread", bool(context.macro_editor->start_thread)},
                          {"macro_editor.post_to_ui", bool(context.macro_editor->post_to_ui)},
                          {"macro_editor.new_definition_id", bool(context.macro_editor->new_definition_id)}});
  }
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
