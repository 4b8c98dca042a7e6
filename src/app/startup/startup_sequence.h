#pragma once

// The steps of start-up that need no window: settings, temporary cache, hotkeys, the single-instance
// claim, the shared settings values and the stores. Each step is its own function; this runs them in order.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/startup/instance_claim.h"
#include "app/startup/startup_failure.h"
#include "app/startup/startup_hotkeys.h"
#include "app/startup/startup_settings_file.h"
#include "runtime/lifecycle_gate.h"
#include "store/clipboard_temp_cache.h"
#include "store/snippet_store.h"

namespace rararodar {

struct StartedStores {
  std::shared_ptr<LifecycleGate> gate;
  StartupSettings settings;
  std::filesystem::path data_folder;
  std::shared_ptr<ClipboardTempCache> temp_cache;
  StartupHotkeyTable hotkeys;
  uint64_t history_limit = 100;
  uint8_t theme_mode = 0;
  bool auto_paste_enabled = false;
  std::optional<SnippetStore> snippet_store;  // none when snippets.json cannot be opened
  std::vector<SnippetItem> snippets;
};

// "TempCache" beside the settings file.
[[nodiscard]] std::expected<std::shared_ptr<ClipboardTempCache>, StartupFailure> open_startup_temp_cache(
    const AppSettings& settings, const std::filesystem::path& settings_path);

// `arguments` excludes the program path. Nothing (and success) when another instance took the request.
[[nodiscard]] std::expected<std::optional<StartedStores>, StartupFailure> run_startup_steps(
    std::span<const std::string> arguments, const std::optional<std::filesystem::path>& default_settings_path,
    InstanceClaim& instance_claim);

}  // namespace rararodar
