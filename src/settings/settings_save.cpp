#include "settings/settings_save.h"

#include "common/try.h"

#include "settings/settings_io_error.h"
#include "settings/settings_reader.h"
#include "settings/settings_update.h"

namespace rararodar {

namespace {

// Parses the record of `document` and checks it as an update of the store's document.
[[nodiscard]] std::expected<void, SettingsError> check_as_update(const SettingsStore& store, const SettingsDocument& document) {
  return validate_settings_update(store.document, RARARODAR_TRY(parse_and_validate_settings(document)));
}

std::filesystem::path trusted_root_of(const std::filesystem::path& settings_path) {
  return settings_path.parent_path();
}

}  // namespace

std::expected<std::string, SettingsError> render_settings_json(const SettingsDocument& document) {
  try {
    return write_json_pretty(document.root, /*final_line_feed=*/true);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(SettingsError::serialize(error.what()));
  }
}

std::filesystem::path settings_backup_path(const std::filesystem::path& settings_path) {
  std::filesystem::path backup = settings_path;
  backup.replace_extension("json.bak");
  return backup;
}

std::expected<SettingsSaveOutcome, SettingsError> save_settings_document(SettingsStore& store,
                                                                         const SettingsDocument& document,
                                                                         SettingsFileAccess& files) {
  RARARODAR_TRY(check_as_update(store, document));

  // Anything longer than the store's bytes differs from them, so the read can be bounded.
  auto on_disk = files.read(store.path, kMaxSettingsBytes);
  if (!on_disk) {
    if (on_disk.error() == ReadFileError::TooLarge) return std::unexpected(SettingsError::external_change());
    return std::unexpected(settings_error_from_read(on_disk.error()));
  }
  if (*on_disk != store.last_bytes) return std::unexpected(SettingsError::external_change());

  const std::string rendered = RARARODAR_TRY(render_settings_json(document));
  SettingsDocument reloaded = RARARODAR_TRY(load_settings_bytes(rendered));
  RARARODAR_TRY(check_as_update(store, reloaded));

  const std::filesystem::path root = trusted_root_of(store.path);
  if (auto backup = files.write_atomically(settings_backup_path(store.path), store.last_bytes, root); !backup) {
    return std::unexpected(settings_error_from_write(backup.error()));
  }
  if (auto written = files.write_atomically(store.path, rendered, root); !written) {
    return std::unexpected(settings_error_from_write(written.error()));
  }

  auto commit = [&](std::string written_bytes, std::optional<SettingsError> read_back_error) {
    SettingsSaveOutcome outcome{std::move(store.document), std::move(store.last_bytes), written_bytes,
                                store.save_generation, store.save_generation + 1, std::move(read_back_error)};
    store.document = std::move(reloaded);
    store.last_bytes = std::move(written_bytes);
    store.save_generation = outcome.generation;
    return outcome;
  };
  auto put_previous_back = [&] { return files.write_atomically(store.path, store.last_bytes, root).has_value(); };

  auto read_back = files.read(store.path, kMaxSettingsBytes);
  // Different bytes mean another writer replaced the file after us; those bytes are not ours to overwrite.
  if (!read_back && read_back.error() == ReadFileError::TooLarge) {
    return std::unexpected(SettingsError::external_change());
  }
  if (!read_back) {
    SettingsError error = settings_error_from_read(read_back.error());
    if (put_previous_back()) return std::unexpected(error);
    // The replace above succeeded and the previous bytes could not be put back, so the file holds the new
    // bytes: report the save as done (with the read-back failure) rather than leave the store pointing at
    // bytes the file no longer holds.
    return commit(rendered, std::move(error));
  }
  if (*read_back != rendered) return std::unexpected(SettingsError::external_change());
  auto verified = load_settings_bytes(*read_back);
  if (verified) {
    if (auto record = parse_and_validate_settings(*verified); !record) verified = std::unexpected(record.error());
  }
  if (!verified) {
    put_previous_back();
    return std::unexpected(verified.error());
  }
  return commit(std::move(*read_back), std::nullopt);
}

}  // namespace rararodar
