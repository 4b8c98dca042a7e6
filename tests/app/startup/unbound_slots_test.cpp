// A start-up that left a callback or a slot empty names it instead of running with the feature unbound.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <string>

#include "app/ai_consent/ai_consent_handlers.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/macro_editor/macro_editor_context.h"
#include "app/startup/unbound_slots.h"

namespace rararodar {
namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "unbound_slots_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

bool names(const std::vector<std::string_view>& unbound, std::string_view name) {
  return std::ranges::find(unbound, name) != unbound.end();
}

TEST(UnboundSlots, AnEmptyContextNamesTheCallbacksAndTheMissingParts) {
  application();
  MainWindowProperties properties;
  MainWindow window(&properties);
  const auto unbound = unbound_slots(window, HandlerContext{});
  EXPECT_TRUE(names(unbound, "copy_history_item_requested"));
  EXPECT_TRUE(names(unbound, "context.history"));
  EXPECT_TRUE(names(unbound, "context.place_main_window"));
  EXPECT_FALSE(names(unbound, "ui_flag_changed"));  // handled by nobody, by the table's word
  const auto failure = unbound_slots_failure(unbound);
  EXPECT_NE(failure.message.find("copy_history_item_requested"), std::string::npos);
  EXPECT_NE(failure.message.find(", context.history"), std::string::npos);
}

// A part that is there but half filled names its own empty slots, as its type lists them.
TEST(UnboundSlots, APartLeftHalfFilledNamesItsEmptySlots) {
  application();
  MainWindowProperties properties;
  MainWindow window(&properties);
  HandlerContext context;
  context.ai_consent = std::make_shared<AiConsentContext>();
  context.ai_consent->post_to_ui = [](std::move_only_function<void()>) { return true; };
  context.ai_settings = std::make_shared<AiSettingsContext>();
  context.ai_settings->wizard = std::make_shared<AiSetupWizardState>();
  context.macro_editor = std::make_shared<MacroEditorContext>();
  context.custom_ai = std::make_shared<CustomAiCommandContext>();
  const auto unbound = unbound_slots(window, context);
  EXPECT_FALSE(names(unbound, "context.ai_consent"));
  EXPECT_TRUE(names(unbound, "context.pages"));
  EXPECT_TRUE(names(unbound, "ai_consent.commit_smart_actions_consent"));
  EXPECT_FALSE(names(unbound, "ai_consent.post_to_ui"));
  EXPECT_TRUE(names(unbound, "ai_settings.wizard.new_wizard"));
  EXPECT_TRUE(names(unbound, "macro_editor.ai_ready"));
  EXPECT_TRUE(names(unbound, "custom_ai.refresh_transformations"));
  EXPECT_FALSE(std::ranges::any_of(late_slots(TransformationRunContext{}), [](const LateSlot& slot) {
    return slot.name == "run.ask_macro_approval" && slot.bound;
  }));
}

}  // namespace
}  // namespace rararodar
