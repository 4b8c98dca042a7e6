#include "app/startup/startup_settings_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "settings/settings_file.h"
#include "settings/settings_repair.h"
#include "settings/settings_update.h"

namespace rararodar {

namespace {

namespace fs = std::filesystem;

StartupFailure settings_failure(const fs::path& path, const SettingsError& error) {
  return startup_failure(path.string() + ": " + describe(error), settings_failure_code(error));
}

bool is_damage(const SettingsError& error) {
  if (settings_failure_code(error) != 0) return false;
  switch (error.kind) {
    case SettingsErrorKind::TooLarge:
    case SettingsErrorKind::Json:
    case SettingsErrorKind::NotObject:
    case SettingsErrorKind::WrongType:
    case SettingsErrorKind::InvalidValue: return true;
    default: return false;
  }
}

bool is_real_folder(const fs::path& folder) {
  struct stat own {};
  return ::lstat(folder.c_str(), &own) == 0 && S_ISDIR(own.st_mode) && !path_has_reparse_point(folder);
}

std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

// Makes every missing folder down to the data folder 0700, as a fresh account has no ~/.local/share yet. A
// folder on the way that is a link or not a folder stops it, also one placed there while it runs.
std::expected<void, StartupFailure> make_data_folder(const fs::path& folder) {
  if (path_has_reparse_point(folder)) {
    return std::unexpected(startup_failure("a folder on the data folder's path is a link: " + folder.string()));
  }
  fs::path current;
  for (const fs::path& part : folder) {
    current /= part;
    struct stat own {};
    if (::lstat(current.c_str(), &own) != 0) {
      if (errno != ENOENT) {
        return std::unexpected(startup_failure("a folder on the data folder's path cannot be examined: " +
                                               current.string() + ": " + errno_text()));
      }
      if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(startup_failure("the data folder cannot be created: " + current.string() + ": " +
                                               errno_text()));
      }
    }
    if (!is_real_folder(current)) {
      return std::unexpected(startup_failure("a folder on the data folder's path is a link or not a folder: " +
                                             current.string()));
    }
  }
  return {};
}

std::expected<SettingsFileOutcome, StartupFailure> write_defaults_or_repair(const fs::path& path) {
  auto defaults = build_default_settings_document();
  if (!defaults) return std::unexpected(settings_failure(path, defaults.error()));
  auto outcome = write_json_with_backup(path, *defaults, kFreshInstallTag);
  if (!outcome) return std::unexpected(settings_failure(path, outcome.error()));
  return std::move(*outcome);
}

std::string repair_notice(const fs::path& path, const SettingsFileOutcome& outcome, const SettingsError& damage) {
  return "settings.json was damaged (" + describe(damage) + "); it was set aside as " + path.string() +
         ".corrupt." + std::string(kFreshInstallTag) + " and rebuilt from " +
         (outcome.source == SettingsFileSource::Backup ? "its backup" : "the defaults");
}

}  // namespace

uint8_t settings_failure_code(const SettingsError& error) {
  if (error.detail == "UiHotKey") return 2;
  if (error.detail == "UiHotKeyReserved") return 3;
  return 0;
}

std::expected<StartupSettings, StartupFailure> open_startup_settings(const SettingsPathChoice& choice,
                                                                    const fs::path& default_path) {
  const fs::path& path = choice.path;
  StartupSettings result;
  std::optional<SettingsStore> store;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    auto opened = open_settings_store(path);
    if (opened) {
      store = std::move(*opened);
    } else if (!is_damage(opened.error())) {
      return std::unexpected(settings_failure(path, opened.error()));
    } else {
      auto repaired = write_defaults_or_repair(path);
      if (!repaired) return std::unexpected(repaired.error());
      result.notices.push_back(repair_notice(path, *repaired, opened.error()));
      store = std::move(repaired->store);
    }
  } else {
    if (choice.from_switch) {
      return std::unexpected(startup_failure("the settings file given with --settings does not exist: " +
                                             path.string()));
    }
    if (!is_allowed_settings_path(path, default_path)) {
      return std::unexpected(startup_failure("the settings path is not allowed: " + path.string()));
    }
    if (auto made = make_data_folder(path.parent_path()); !made) return std::unexpected(made.error());
    auto written = write_defaults_or_repair(path);
    if (!written) return std::unexpected(written.error());
    if (written->repaired || written->source != SettingsFileSource::Defaults) {
      return std::unexpected(startup_failure("a settings file appeared while the first one was written: " +
                                             path.string()));
    }
    result.notices.push_back("first start: created " + path.string());
    store = std::move(written->store);
  }

  auto view = apply_startup_settings(std::move(*store), path);
  if (view) {
    result.view = std::move(*view);
    return result;
  }
  // Values the file holds but the program does not accept are damage as well; hotkeys are refused.
  if (!is_damage(view.error())) return std::unexpected(settings_failure(path, view.error()));
  auto repaired = write_defaults_or_repair(path);
  if (!repaired) return std::unexpected(repaired.error());
  result.notices.push_back(repair_notice(path, *repaired, view.error()));
  auto rebuilt = apply_startup_settings(std::move(repaired->store), path);
  if (!rebuilt) return std::unexpected(settings_failure(path, rebuilt.error()));
  result.view = std::move(*rebuilt);
  return result;
}

}  // namespace rararodar
