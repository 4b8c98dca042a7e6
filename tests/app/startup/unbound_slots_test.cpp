// A start-up that left a callback or a slot empty names it instead of running with the feature unbound.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <string>
#include <type_traits>

#include "app/ai_consent/ai_consent_handlers.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/macro_editor/macro_editor_context.h"
#include "app/startup/unbound_slots.h"
#include "support/test_handler_context.h"

namespace rararodar {
namespace {

// The application object is a function-local static: the first call builds it and later calls
// return the same one, because Qt allows a single QCoreApplication per process. argc and argv are
// static too, since QCoreApplication keeps using them for as long as it lives.
QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "unbound_slots_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The callables every context has cannot be left out: a context made without them does not compile.
static_assert(!std::is_default_constructible_v<HandlerContext>);

// Compares by text, not by pointer, so a literal in a test matches a slot name stored elsewhere.
bool names(const std::vector<std::string_view>& unbound, std::string_view name) {
  return std::ranges::find(unbound, name) != unbound.end();
}

// The window gets no callbacks and the context only what test::handler_context() supplies, so both
// kinds of gap appear in one list: window callbacks by their bare name, missing parts with a
// "context." prefix.
TEST(UnboundSlots, AnEmptyContextNamesTheCallbacksAndTheMissingParts) {
  application();
  MainWindowProperties properties;
  MainWindow window(&properties);
  const auto unbound = unbound_slots(window, test::handler_context());
  EXPECT_TRUE(names(unbound, "copy_history_item_requested"));
  EXPECT_TRUE(names(unbound, "context.history"));
  EXPECT_TRUE(names(unbound, "context.live_settings"));
  EXPECT_FALSE(names(unbound, "ui_flag_changed"));  // handled by nobody, by the table's word
  const auto failure = unbound_slots_failure(unbound);
  EXPECT_NE(failure.message.find("copy_history_item_requested"), std::string::npos);
  // The leading ", " proves that the message joins the names with a comma and that context.history
  // follows another name.
  EXPECT_NE(failure.message.find(", context.history"), std::string::npos);
}

// A part that is there but half filled names its own empty slots, as its type lists them.
TEST(UnboundSlots, APartLeftHalfFilledNamesItsEmptySlots) {
  application();
  MainWindowProperties properties;
  MainWindow window(&properties);
  HandlerContext context = test::handler_context();
  // Once the pointer is set, "context.ai_consent" leaves the list and the part's own slots are
  // checked instead, under the prefix "ai_consent.".
  context.ai_consent = std::make_shared<AiConsentContext>();
  // A slot counts as filled as soon as it holds a callable. This one drops the function it is
  // given without running it.
  context.ai_consent->post_to_ui = [](std::move_only_function<void()>) { return true; };
  context.ai_settings = std::make_shared<AiSettingsContext>();
  // The wizard is a part inside a part, so its empty slot carries both names:
  // ai_settings.wizard.new_wizard.
  context.ai_settings->wizard = std::make_shared<AiSetupWizardState>();
  context.macro_editor = std::make_shared<MacroEditorContext>();
  const auto unbound = unbound_slots(window, context);
  EXPECT_FALSE(names(unbound, "context.ai_consent"));
  EXPECT_TRUE(names(unbound, "context.pages"));
  EXPECT_FALSE(names(unbound, "ai_consent.post_to_ui"));
  EXPECT_TRUE(names(unbound, "ai_settings.wizard.new_wizard"));
  EXPECT_TRUE(names(unbound, "macro_editor.ai_ready"));
  // This would also pass if no slot had that name. The last row of the table in the run context
  // test below proves that the name exists.
  EXPECT_FALSE(std::ranges::any_of(late_slots(TransformationRunContext{}), [](const LateSlot& slot) {
    return slot.name == "run.approval_question" && slot.bound;
  }));
}

// Only a non-null pointer is needed to fill the slot, so the stubs here return empty results and
// do no work.
class NoMacros final : public MacroRuntime {
 public:
  Runnable check_macro_runnable(std::string_view) override { return {}; }
  RunResult run_macro_definition(std::string_view, const ClipboardData&, bool) override { return NoResult{}; }
};

class NoPages final : public RunPages {
 public:
  void refresh_list(HomePage, std::string_view, const ClipboardData*, std::span<const std::string>) override {}
  void show_content(HomePage, const ClipboardData&) override {}
  void reload_history(HistoryPage) override {}
  bool save_pins(std::span<const std::string>) override { return true; }
};

class NoApprovalQuestion final : public MacroApprovalQuestion {
 public:
  void ask_before_run(MacroApprovalDialog, const HomePageServices&, const std::string&, const std::string&,
                      const std::string&, bool) override {}
};

// A run context with every late slot filled.
TransformationRunContext bound_run_context() {
  TransformationRunContext run;
  run.worker_template.macro_runtime = std::make_shared<NoMacros>();
  run.worker_template.runtime_definitions = std::make_shared<CustomAiRunDefinitions>();
  run.wait_for_shown_consent_question = [](AiConsentDialog, std::move_only_function<void()>) { return false; };
  run.post_to_ui = [](std::move_only_function<void()>) { return true; };
  // run.pages is a plain pointer that owns nothing, so the object must outlive the returned
  // context. NoPages has no state, so sharing one between contexts is harmless.
  static NoPages pages;
  run.pages = &pages;
  run.approval_question = std::make_shared<NoApprovalQuestion>();
  return run;
}

// The result holds views and keeps the order of the slots. The text behind slot.name must
// therefore outlive the returned vector.
std::vector<std::string_view> unbound_names(const LateSlots& late) {
  std::vector<std::string_view> unbound;
  for (const LateSlot& slot : late) {
    if (!slot.bound) unbound.push_back(slot.name);
  }
  return unbound;
}

// Left unset, the macro runtime or the commands' definitions would refuse every run without a word.
TEST(UnboundSlots, ARunContextNamesEachWorkerPartLeftEmpty) {
  // This baseline must be empty, or the one-name lists expected below could not be put down to the
  // cleared slot.
  EXPECT_TRUE(unbound_names(late_slots(bound_run_context())).empty());
  const struct {
    std::string_view name;
    void (*clear)(TransformationRunContext&);
  } cases[] = {
      {"run.worker_template.macro_runtime",
       [](TransformationRunContext& run) { run.worker_template.macro_runtime = nullptr; }},
      {"run.worker_template.runtime_definitions",
       [](TransformationRunContext& run) { run.worker_template.runtime_definitions = nullptr; }},
      {"run.approval_question", [](TransformationRunContext& run) { run.approval_question = nullptr; }},
  };
  for (const auto& c : cases) {
    // Each row starts from a freshly filled context, so a slot cleared by one row is set again for
    // the next. Comparing with a one-element list checks both that the cleared slot is named and
    // that no other is.
    TransformationRunContext run = bound_run_context();
    c.clear(run);
    EXPECT_EQ(unbound_names(late_slots(run)), std::vector<std::string_view>{c.name}) << c.name;
  }
}

}  // namespace
}  // namespace rararodar
