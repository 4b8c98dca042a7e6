/*
 * Runs the start-up steps that need no window and gathers their results in one StartedStores. Each
 * step feeds the next: the chosen path opens the settings, and the settings supply the data
 * folder, the cache limits and the hotkeys. A failing step returns its StartupFailure at once,
 * except for the snippets, which may be absent.
 */
#include "app/startup/startup_sequence.h"

#include "app/startup/settings_path_rule.h"
#include "app/startup/shared_settings_values.h"
#include "common/try.h"
#include "runtime/ui_thread_dispatch.h"

namespace rararodar {

namespace {

void open_snippets(StartedStores& stores) {
  auto store = open_snippet_store(stores.data_folder / "snippets.json");
  if (!store) return;
  // Runs before the store is moved away below. If it fails, the store is still kept and the list
  // stays empty.
  if (auto items = serialize_snippet_document(*store)) stores.snippets = std::move(*items);
  stores.snippet_store = std::move(*store);
}

}  // namespace

std::expected<std::shared_ptr<ClipboardTempCache>, StartupFailure> open_startup_temp_cache(
    const AppSettings& settings, const std::filesystem::path& settings_path) {
  auto cache = ClipboardTempCache::open({settings.temp_directory_path, settings.max_total_temp_size_bytes,
                                         settings.clipboard_max_memory_size_threshold_in_bytes},
                                        default_temp_cache_folder(settings_path));
  if (!cache) return std::unexpected(startup_failure("the temporary cache folder: " + cache.error().message));
  return std::move(*cache);
}

std::expected<std::optional<StartedStores>, StartupFailure> run_startup_steps(
    std::span<const std::string> arguments, const std::optional<std::filesystem::path>& default_settings_path,
    InstanceClaim& instance_claim) {
  flush_deferred_hooks();
  reset_ui_thread_registry();
  StartedStores stores;
  stores.gate = LifecycleGate::create();

  auto choice = RARARODAR_TRY(choose_settings_path(arguments, default_settings_path));
  stores.settings = RARARODAR_TRY(open_startup_settings(choice, *default_settings_path));
  // Refers into stores, so stores must not be moved while the steps below still read view.
  const auto& view = stores.settings.view;
  stores.data_folder = view.settings_path.parent_path();

  stores.temp_cache = RARARODAR_TRY(open_startup_temp_cache(view.settings, view.settings_path));

  // Stands before the claim, so a refused hotkey ends the start before any instance is claimed or
  // asked to show itself.
  stores.hotkeys = RARARODAR_TRY(build_startup_hotkey_table(view.settings, view.hotkey_text, view.settings_path));

  auto claimed = RARARODAR_TRY(instance_claim.claim(stores.data_folder / ".resident", "production"));
  // The settings and the temporary cache are already open here, but a forwarded start never opens
  // the snippets.
  if (claimed == InstanceClaimOutcome::forwarded_to_running_instance) return std::nullopt;

  stores.history_limit = history_limit_from_text(view.history_limit_text);
  stores.theme_mode = theme_mode_code(view.theme_mode_text);
  // Only the exact text "On" enables it; "on" leaves it off.
  stores.auto_paste_enabled = view.auto_paste_text == "On";

  open_snippets(stores);
  return stores;
}

}  // namespace rararodar
