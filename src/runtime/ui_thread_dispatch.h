#pragma once

#include <chrono>
#include <functional>
#include <string_view>

namespace rararodar {

using UiClosure = std::move_only_function<void()>;

// Hands a closure to the UI toolkit's event loop from any thread. When there is no application object
// (not yet created or already gone) the closure is dropped without running and the post reports false.
bool post_to_ui_thread(UiClosure closure);

// Named single-shot timers and deferred hooks of the UI thread; every function below is called on the UI
// thread only. Names are texts compiled into the program.
inline constexpr std::string_view kQuickActionPrepareTimer = "quick-action-prepare";
inline constexpr std::string_view kQuickActionShowTimer = "quick-action-show";
inline constexpr std::string_view kQuickActionHideTimer = "quick-action-hide";
inline constexpr std::string_view kCaptureWaitTimer = "capture-wait";
inline constexpr std::string_view kSettingsThemeTimer = "settings-theme";

// A later start under the same name replaces an earlier timer that has not fired: only the later action
// runs. A zero delay runs the action on a later pass of the event loop. Once the registry is closed the
// action is dropped.
void start_named_timer(std::string_view name, std::chrono::milliseconds delay, UiClosure action);
void restart_named_ui_timer(std::string_view name, std::chrono::milliseconds delay, UiClosure action);
void cancel_named_timer(std::string_view name);
bool has_named_timer(std::string_view name);

void register_deferred_hook(UiClosure hook);
// Closes the registry, stops every timer and runs the hooks in registration order, each once.
void flush_deferred_hooks();
// An empty, open registry; stored timers are stopped and stored hooks dropped unrun.
void reset_ui_thread_registry();

}  // namespace rararodar
