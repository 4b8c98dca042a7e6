#include "settings/settings_transaction.h"

#include "common/text_trim.h"
#include "common/utf.h"
#include "settings/settings_reader.h"
#include "settings/settings_update.h"

#include <algorithm>
#include <array>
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
  constexpr std::size_t kGroups = static_cast<std::size_t>(SettingsChange::FloatingWidget) + 1;
  std::array<bool, kGroups> differs{};
  for_each_settings_field([&](const auto& field) {
    if (a.*field.member != b.*field.member) differs[static_cast<std::size_t>(field.group)] = true;
  });
  // Reported in the order of the groups' codes.
  SettingsChangeSet changes;
  for (std::size_t group = 0; group < kGroups; ++group) {
    if (differs[group]) changes.push_back(static_cast<SettingsChange>(group));
  }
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
    auto change = component->prepare(*current, updated, changes);
    if (!change) {
      SettingsTransactionError error = failure(kApplyFailed, roll_back(prepared));
      error.refusal = change.error();
      return std::unexpected(error);
    }
    covered.insert(covered.end(), relevant.begin(), relevant.end());
    prepared.push_back(std::move(*change));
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
