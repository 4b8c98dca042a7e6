#include "app/custom_ai/custom_ai_command_wiring.h"

#include <QObject>

#include <mutex>
#include <utility>

#include "transform/transformation_registry.h"

namespace rararodar {

namespace {

CustomAiCommandRow window_row(const CustomAiCommandTableRow& row) {
  return {row.description, row.formats, row.icon, row.id,     row.input_type, row.name,
          row.output_type, row.prompt,  row.status, row.editable, row.enabled};
}

// What the worker runs and the home list shows; replaced whole, under the run definitions' write lock, so a
// run in flight finishes on the set it started with.
void publish(CustomAiCommandContext& context, const RuntimeDefinitions& definitions) {
  std::vector<CustomAiRunDefinition> runs;
  std::vector<CustomAiListEntry> entries;
  for (const auto& [id, definition] : definitions.custom_ai) {
    runs.push_back({id, definition.prompt_template, definition.input_format, definition.output_format,
                    definition.enabled, definition.needs_review});
    entries.push_back({id, definition.name, definition.description, definition.enabled, definition.needs_review});
  }
  {
    std::unique_lock lock(context.run_definitions->lock);
    context.run_definitions->custom_ai = std::move(runs);
  }
  *context.list_entries->lock() = std::move(entries);
  if (context.registry) publish_custom_ai_definitions(definitions, *context.registry);
}

void show_list(CustomAiPage& page, const CustomAiCommandList& list) {
  std::vector<CustomAiCommandRow> rows;
  rows.reserve(list.rows.size());
  for (const auto& row : list.rows) rows.push_back(window_row(row));
  page.set_custom_ai_command_rows(std::move(rows));
  page.set_custom_ai_status_text(list.status_text);
}

void apply(CustomAiPage& page, const CustomAiWindowServices& window, CustomAiCommandsFollower& follower,
           const CustomAiHandlerOutcome& outcome) {
  if (outcome.list) {
    show_list(page, *outcome.list);
    follower.custom_ai_commands_changed();
  }
  page.set_custom_ai_form_error(outcome.form_error);
  if (!outcome.status_text.empty() && window.show_status) window.show_status(outcome.status_text);
}

// One change of the store under its lock, then what it changed is published and shown.
template <typename Change>
void change_commands(CustomAiPage& page, const CustomAiWindowServices& window, CustomAiCommandContext& context,
                     CustomAiCommandsFollower& follower, Change change) {
  std::optional<LifecycleToken> token = lifecycle_gate_enter(context.gate);
  if (!token) return;
  bool close_editor = false;
  {
    auto state = context.state->lock();
    CustomAiCommandStore* store = state->store ? &*state->store : nullptr;
    const auto native = NativeMacroStore::load(state->native_folder);
    const CustomAiHandlerOutcome outcome = change(state->handlers, store, native ? &*native : nullptr,
                                                  static_cast<int>(page.get_custom_ai_sort_state()));
    if (outcome.succeeded) publish(context, state->handlers.current());
    apply(page, window, follower, outcome);
    close_editor = outcome.close_editor;
  }
  // After the lock: the editor's close watch takes it.
  if (close_editor) page.set_custom_ai_editor_visible(false);
}

}  // namespace

std::shared_ptr<CustomAiCommandContext> make_custom_ai_command_context(
    MacroDefinitionsAtStart loaded, std::shared_ptr<LifecycleGate> gate,
    std::shared_ptr<TransformationRegistry> registry) {
  auto context = std::make_shared<CustomAiCommandContext>();
  context->gate = std::move(gate);
  context->registry = std::move(registry);
  publish(*context, loaded.definitions);
  context->state = std::make_shared<NamedMutex<CustomAiCommandState>>(
      "custom AI store",
      CustomAiCommandState{std::move(loaded.custom_ai_store), std::move(loaded.data_folder),
                           CustomAiCommandHandlers(std::move(loaded.loaded), std::move(loaded.definitions))});
  return context;
}

CustomAiWindowServices custom_ai_window_services(MainWindow window) {
  return {[window](std::string_view text) mutable { window.set_status_text(text); }};
}

void show_custom_ai_commands(CustomAiPage page, CustomAiCommandContext& context) {
  auto state = context.state->lock();
  show_list(page, build_custom_ai_command_list(state->handlers.current(), state->store.has_value(),
                                               static_cast<int>(page.get_custom_ai_sort_state())));
}

void watch_custom_ai_editor(CustomAiPage page, std::shared_ptr<CustomAiCommandContext> context) {
  CustomAiPageProperties* properties = page.properties();
  if (properties == nullptr) return;
  QObject::connect(properties, &CustomAiPageProperties::custom_ai_editor_visible_changed, properties,
                   [page, context = std::move(context)] {
                     if (!page.get_custom_ai_editor_visible()) context->state->lock()->handlers.editor_closed();
                   });
}

void save_custom_ai_command_requested(CustomAiPage page, const CustomAiWindowServices& window,
                                      CustomAiCommandContext& context, CustomAiCommandsFollower& follower,
                                      const CustomAiCommandForm& form) {
  change_commands(
      page, window, context, follower,
      [&](CustomAiCommandHandlers& handlers, CustomAiCommandStore* store, const NativeMacroStore* native,
          int sort_order) { return handlers.save(form, store, native, context.registry.get(), sort_order); });
}

void delete_custom_ai_command_requested(CustomAiPage page, const CustomAiWindowServices& window,
                                        CustomAiCommandContext& context, CustomAiCommandsFollower& follower,
                                        std::string_view id) {
  change_commands(
      page, window, context, follower,
      [&](CustomAiCommandHandlers& handlers, CustomAiCommandStore* store, const NativeMacroStore* native,
          int sort_order) { return handlers.remove(id, store, native, context.registry.get(), sort_order); });
}

}  // namespace rararodar
