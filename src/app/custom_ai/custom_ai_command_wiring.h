#pragma once

// The custom AI commands as the running program holds them: the store behind its "custom AI store" lock,
// and after every change the registry's ids, the worker's run definitions and the settings table follow.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/named_mutex.h"
#include "macro/definitions/custom_ai_command_handlers.h"
#include "macro/definitions/definitions_startup.h"
#include "runtime/lifecycle_gate.h"
#include "services/transformation_worker.h"
#include "ui/custom_ai_page.h"
#include "ui/main_window.h"
#include "ui/transformation_list.h"

namespace rararodar {

// The custom AI commands' one store: the macro runtime's reloads compose from it too, under its lock.
struct CustomAiCommandState {
  std::optional<CustomAiCommandStore> store;  // none: saving and deleting fail
  // The macro editor owns the native macros; every change composes with their file in this folder as it is then.
  std::filesystem::path native_folder;
  CustomAiCommandHandlers handlers;
};

using CustomAiListEntries = NamedMutex<std::vector<CustomAiListEntry>>;  // "custom AI list"

struct CustomAiCommandContext {
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<NamedMutex<CustomAiCommandState>> state;  // "custom AI store"
  std::shared_ptr<TransformationRegistry> registry;          // none: no transformation runs to publish to
  std::shared_ptr<CustomAiRunDefinitions> run_definitions = std::make_shared<CustomAiRunDefinitions>();
  std::shared_ptr<CustomAiListEntries> list_entries = std::make_shared<CustomAiListEntries>("custom AI list");
};

// What shows the commands besides their own table: the home page's list and the command palette. The pages
// are made after this context (their runs execute the commands), so each change is handed its follower.
class CustomAiCommandsFollower {
 public:
  virtual ~CustomAiCommandsFollower() = default;
  // After a change took effect.
  virtual void custom_ai_commands_changed() = 0;
};

// What the handlers use of the window besides the page.
struct CustomAiWindowServices {
  std::function<void(std::string_view)> show_status;
};

// The services on one window: its status line.
CustomAiWindowServices custom_ai_window_services(MainWindow window);

// The context over what the start-up loaded; publishes the loaded commands at once.
std::shared_ptr<CustomAiCommandContext> make_custom_ai_command_context(
    MacroDefinitionsAtStart loaded, std::shared_ptr<LifecycleGate> gate,
    std::shared_ptr<TransformationRegistry> registry);

// The settings table's rows and state line as the definitions stand.
void show_custom_ai_commands(CustomAiPage page, CustomAiCommandContext& context);

// Each time the editor closes, a later save of an empty id is a new command again, not a retry of one saved
// but not yet active.
void watch_custom_ai_editor(CustomAiPage page, std::shared_ptr<CustomAiCommandContext> context);

// save_custom_ai_command_requested(id, name, description, prompt, icon, input, output, enabled).
void save_custom_ai_command_requested(CustomAiPage page, const CustomAiWindowServices& window,
                                      CustomAiCommandContext& context, CustomAiCommandsFollower& follower,
                                      const CustomAiCommandForm& form);

// delete_custom_ai_command_requested(id).
void delete_custom_ai_command_requested(CustomAiPage page, const CustomAiWindowServices& window,
                                        CustomAiCommandContext& context, CustomAiCommandsFollower& follower,
                                        std::string_view id);

}  // namespace rararodar
