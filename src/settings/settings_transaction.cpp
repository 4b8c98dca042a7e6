#include "settings/settings_transaction.h"

#include "common/text_trim.h"
#include "common/utf.h"
#include "settings/settings_reader.h"
#include "settings/settings_update.h"

#include <algorithm>
#include <set>

namespace rararodar {

namespace {

constexpr uint8_t kUnreadableRecord = 1;
constexpr uint8_t kApplyFailed = 3;
constexpr uint8_t kMalformedComponents = 4;
constexpr uint8_t kProtectedFieldFailed = 5;
constexpr uint8_t kWriteFailed = 6;
constexpr uint8_t kCommitFailed = 7;
constexpr uint8_t kUndoFailed = 8;

bool contains(const SettingsChangeSet& set, SettingsChange change) {
  return std::ranges::find(set, change) != set.end();
}

bool is_blank(std::string_view text) { return !is_valid_utf8(text) || trim_unicode_whitespace(text).empty(); }

using PreparedChanges = std::vector<std::unique_ptr<PreparedRuntimeChange>>;

// Rolls back the last prepared first; false when any rollback failed.
bool roll_back(PreparedChanges& prepared) {
  bool all_rolled_back = true;
  for (auto it = prepared.rbegin(); it != prepared.rend(); ++it) {
    if (!(*it)->rollback()) all_rolled_back = false;
  }
  return all_rolled_back;
}

SettingsTransactionError failure(uint8_t kind, bool rolled_back, bool restored = true) {
  SettingsTransactionError error;
  error.kind = (rolled_back && restored) ? kind : kUndoFailed;
  error.rollback_incomplete = !rolled_back;
  error.restore_failed = !restored;
  return error;
}

}  // namespace

SettingsChangeSet settings_changes(const AppSettings& a, const AppSettings& b) {
  SettingsChangeSet changes;
  auto mark = [&](SettingsChange change, bool differs) {
    if (differs) changes.push_back(change);
  };
  mark(SettingsChange::History, a.max_history_items != b.max_history_items);
  mark(SettingsChange::TempCache, a.max_total_temp_size_bytes != b.max_total_temp_size_bytes ||
                                      a.temp_directory_path != b.temp_directory_path ||
                                      a.clipboard_max_memory_size_threshold_in_bytes !=
                                          b.clipboard_max_memory_size_threshold_in_bytes);
  mark(SettingsChange::Theme, a.theme_mode != b.theme_mode);
  mark(SettingsChange::Font, a.ui_font_family != b.ui_font_family);
  mark(SettingsChange::AutoPaste, a.auto_paste_enabled != b.auto_paste_enabled);
  mark(SettingsChange::Hotkeys, a.ui_hot_key != b.ui_hot_key || a.ui_hot_key2 != b.ui_hot_key2 ||
                                    a.snippet_hot_key != b.snippet_hot_key ||
                                    a.command_palette_hot_key != b.command_palette_hot_key);
  mark(SettingsChange::Ai, a.smart_actions_enabled != b.smart_actions_enabled ||
                               a.smart_actions_data_transmission_consent != b.smart_actions_data_transmission_consent ||
                               a.auto_select_top_recommendation != b.auto_select_top_recommendation ||
                               a.gemini_api_backend != b.gemini_api_backend || a.gemini_model_id != b.gemini_model_id ||
                               a.open_ai_model_id != b.open_ai_model_id || a.anthropic_model_id != b.anthropic_model_id ||
                               a.ollama_base_url != b.ollama_base_url || a.ollama_model_id != b.ollama_model_id ||
                               a.selected_ai_provider != b.selected_ai_provider ||
                               a.image_generation_provider != b.image_generation_provider ||
                               a.smart_actions_consent_identity != b.smart_actions_consent_identity);
  mark(SettingsChange::MacroSafety,
       a.advanced_macro_process_execution_enabled != b.advanced_macro_process_execution_enabled);
  mark(SettingsChange::Startup, a.auto_start != b.auto_start);
  mark(SettingsChange::Window, a.enable_compact_mode != b.enable_compact_mode || a.window_width != b.window_width ||
                                   a.window_height != b.window_height);
  mark(SettingsChange::FloatingWidget,
       a.enable_floating_widget != b.enable_floating_widget ||
           a.show_floating_widget_for_text != b.show_floating_widget_for_text ||
           a.show_floating_widget_for_image != b.show_floating_widget_for_image ||
           a.show_floating_widget_for_file_paths != b.show_floating_widget_for_file_paths ||
           a.floating_widget_width != b.floating_widget_width || a.floating_widget_height != b.floating_widget_height ||
           a.floating_widget_display_duration_ms != b.floating_widget_display_duration_ms);
  return changes;
}

std::expected<SettingsTransactionOutcome, SettingsTransactionError> save_settings_with_secrets(
    SettingsStore& store, const AppSettings& updated, const SecretSettingUpdates& secrets,
    const SecretProtector& sealer, std::span<const std::shared_ptr<RuntimeComponent>> components,
    SettingsFileAccess& files) {
  // 1-3. The records and what changed.
  auto current = parse_and_validate_settings(store.document);
  if (!current) return std::unexpected(failure(kUnreadableRecord, true));
  auto new_document = write_settings_json(store.document, updated);
  if (!new_document) return std::unexpected(failure(kUnreadableRecord, true));
  const SettingsChangeSet changes = settings_changes(*current, updated);
  const bool secrets_change = std::ranges::any_of(secrets, [](const auto& update) { return update.changes_field(); });

  // 4. Nothing to do.
  if (changes.empty() && !secrets_change) return SettingsTransactionOutcome{0, false, false};

  // 5-6. Prepare every concerned component, each changed group by exactly one.
  PreparedChanges prepared;
  std::set<std::string> names;
  SettingsChangeSet covered;
  for (const auto& component : components) {
    const std::string name = component->name();
    const std::vector<SettingsChange> watched = component->watched_changes();
    std::set<SettingsChange> distinct(watched.begin(), watched.end());
    if (is_blank(name) || !names.insert(name).second || watched.empty() || distinct.size() != watched.size()) {
      return std::unexpected(failure(kMalformedComponents, roll_back(prepared)));
    }
    SettingsChangeSet relevant;
    for (SettingsChange change : watched) {
      if (contains(changes, change)) relevant.push_back(change);
    }
    if (relevant.empty() && !(secrets_change && component->watches_protected_fields())) continue;
    if (std::ranges::any_of(relevant, [&](SettingsChange change) { return contains(covered, change); })) {
      return std::unexpected(failure(kMalformedComponents, roll_back(prepared)));
    }
    auto change = component->apply(*current, updated, changes);
    if (!change) return std::unexpected(failure(kApplyFailed, roll_back(prepared)));
    covered.insert(covered.end(), relevant.begin(), relevant.end());
    prepared.push_back(std::move(change));
  }
  std::ranges::sort(covered);
  if (covered != changes) return std::unexpected(failure(kMalformedComponents, roll_back(prepared)));

  // 7. The protected fields of the new document.
  std::vector<ProtectedFieldText> fields;
  for (size_t i = 0; i < kProtectedFieldOrder.size(); ++i) {
    auto text = prepare_protected_field(store.document, kProtectedFieldOrder[i], secrets[i], sealer);
    if (!text) return std::unexpected(failure(kProtectedFieldFailed, roll_back(prepared)));
    fields.emplace_back(kProtectedFieldOrder[i], std::move(*text));
  }
  auto with_secrets = set_protected_fields(*new_document, fields);
  if (!with_secrets) return std::unexpected(failure(kProtectedFieldFailed, roll_back(prepared)));

  // 8. Write the file.
  auto saved = save_settings_document(store, *with_secrets, files);
  if (!saved) return std::unexpected(failure(kWriteFailed, roll_back(prepared)));

  auto undo_after_write = [&](uint8_t kind) {
    const bool rolled_back = roll_back(prepared);
    const bool restored = restore_settings_snapshot(store, *saved, files).has_value();
    return std::unexpected(failure(kind, rolled_back, restored));
  };

  // 9. The file holds exactly what was asked for.
  for (size_t i = 0; i < kProtectedFieldOrder.size(); ++i) {
    if (!verify_protected_field(store.document, saved->previous_document, kProtectedFieldOrder[i], secrets[i], sealer)) {
      return undo_after_write(kWriteFailed);
    }
  }

  // 10. Commit in the order prepared.
  for (auto& change : prepared) {
    if (!change->commit()) return undo_after_write(kCommitFailed);
  }
  return SettingsTransactionOutcome{static_cast<uint32_t>(prepared.size()), true, secrets_change};
}

std::expected<void, SettingsRestoreFailure> restore_settings_snapshot(SettingsStore& store,
                                                                      const SettingsSaveOutcome& outcome,
                                                                      SettingsFileAccess& files) {
  if (store.save_generation != outcome.generation) return std::unexpected(SettingsRestoreFailure::LaterSave);
  auto on_disk = files.read(store.path, kMaxSettingsBytes + 1);
  if (!on_disk) return std::unexpected(SettingsRestoreFailure::FileUnreadable);
  if (*on_disk != outcome.written_bytes || *on_disk != store.last_bytes) {
    return std::unexpected(SettingsRestoreFailure::FileChanged);
  }
  if (!files.write_atomically(store.path, outcome.previous_bytes, store.path.parent_path())) {
    return std::unexpected(SettingsRestoreFailure::WriteFailed);
  }
  auto reread = files.read(store.path, kMaxSettingsBytes + 1);
  if (!reread || *reread != outcome.previous_bytes || !load_settings_bytes(*reread)) {
    return std::unexpected(SettingsRestoreFailure::VerifyFailed);
  }
  store.document = outcome.previous_document;
  store.last_bytes = outcome.previous_bytes;
  store.save_generation = outcome.previous_generation;
  return {};
}

}  // namespace rararodar
