#include "app/startup/startup_settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/file_descriptor.h"
#include "common/try.h"
#include "settings/settings_file.h"
#include "settings/settings_repair.h"
#include "settings/settings_update.h"

namespace rararodar {

namespace {

namespace fs = std::filesystem;

// "1.5 MiB" for a byte count of a mebibyte or more, else "N bytes".
std::string size_text(uintmax_t bytes) {
  if (bytes < (1u << 20)) return std::to_string(bytes) + " bytes";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / static_cast<double>(1u << 20));
  return text;
}

// A file over what can be read is said with its size (that of `measured`) and the limit, not as the reader's error
// code: "too large to read: it is ..., and the limit is ...".
std::optional<std::string> too_large_words(const fs::path& measured, const SettingsError& error) {
  size_t limit = 0;
  if (error.kind == SettingsErrorKind::TooLarge) {
    limit = kMaxSettingsBytes;
  } else if (error.kind == SettingsErrorKind::Io && error.code == std::errc::file_too_large) {
    limit = kMaxDamagedSettingsBytes;
  } else {
    return std::nullopt;
  }
  struct stat info {};
  const std::string size = ::stat(measured.c_str(), &info) == 0
                               ? size_text(static_cast<uintmax_t>(info.st_size)) + " (" +
                                     std::to_string(info.st_size) + " bytes)"
                               : "larger than that";
  return "too large to read: it is " + size + ", and the limit is " + size_text(limit);
}

StartupFailure settings_failure(const fs::path& path, const SettingsError& error) {
  if (auto words = too_large_words(path, error)) {
    return startup_failure(path.string() + " is " + *words + "; move it away or make it smaller, and start again",
                           settings_failure_code(error));
  }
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

// "0777" for a folder's permission bits.
std::string mode_text(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Makes every missing folder down to the data folder 0700, as a fresh account has no ~/.local/share yet. A
// folder on the way that is a link or not a folder stops it, also one placed there while it runs.
[[nodiscard]] std::expected<void, StartupFailure> make_data_folder(const fs::path& folder) {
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

// The data folder holds the settings, the history and the sealed keys: it must be this user's own, and
// no other user may write it. One that others may write is closed (0700) and said so. At the first start it is
// made private as the program makes its own, also when the user made it beforehand (to set the hotkeys first, with
// or without a settings.json in it): later, a folder the user opened to be read by others is left as it is.
[[nodiscard]] std::expected<std::optional<std::string>, StartupFailure> secure_data_folder(const fs::path& folder,
                                                                                          bool first_start) {
  FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!opened.valid() || ::fstat(opened.get(), &info) != 0) {
    return std::unexpected(startup_failure("the data folder cannot be opened: " + folder.string() + ": " +
                                           errno_text()));
  }
  if (info.st_uid != ::geteuid()) {
    return std::unexpected(startup_failure("the data folder belongs to another user (uid " +
                                           std::to_string(info.st_uid) + ", this user is uid " +
                                           std::to_string(::geteuid()) + "): " + folder.string()));
  }
  const bool writable = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool shared = (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
  if (!writable && !(first_start && shared)) return std::nullopt;
  const std::string others =
      std::string(writable ? "written" : "read") + " by other users (mode " + mode_text(info.st_mode) + ")";
  if (::fchmod(opened.get(), 0700) != 0) {
    return std::unexpected(startup_failure("the data folder can be " + others + " and cannot be made private: " +
                                           folder.string() + ": " + errno_text()));
  }
  return "the data folder could be " + others + "; it was made 0700: " + folder.string();
}

// No start of the program has run in `folder` yet: it holds nothing but the settings file and its siblings, as when
// the user made it beforehand to set the hotkeys first. Every start leaves the history's files beside them.
bool holds_only_settings(const fs::path& folder, const fs::path& settings_path) {
  std::error_code error;
  const std::string settings_name = settings_path.filename().string();
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.path().filename().string().starts_with(settings_name)) return false;
  }
  return !error;
}

// write_json_with_backup for a first start, repair_damaged_settings for a damaged file.
using SettingsFileStep = std::expected<SettingsFileOutcome, SettingsError> (*)(const fs::path&,
                                                                               const SettingsDocument&,
                                                                               std::string_view);

[[nodiscard]] std::expected<SettingsFileOutcome, StartupFailure> with_defaults(const fs::path& path, SettingsFileStep step) {
  auto defaults = build_default_settings_document();
  if (!defaults) return std::unexpected(settings_failure(path, defaults.error()));
  auto outcome = step(path, *defaults, kFreshInstallTag);
  if (!outcome) return std::unexpected(settings_failure(path, outcome.error()));
  return std::move(*outcome);
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : ", ") + key;
  return text;
}

std::string repair_notice(const fs::path& path, const SettingsFileOutcome& outcome, const SettingsError& damage) {
  // A repaired file's own size is in the copy set aside.
  const auto too_large = too_large_words(outcome.repaired ? outcome.set_aside : path, damage);
  std::string notice = path.filename().string() + " was damaged (" + (too_large ? *too_large : describe(damage)) + "); ";
  if (!outcome.repaired) return notice + "it reads by now and was kept as it is";
  notice += "a copy of it was kept as " + outcome.set_aside.string() + "; ";
  switch (outcome.source) {
    case SettingsFileSource::Salvaged:
      return notice + "these settings went back to their defaults and every other one was kept: " +
             joined(outcome.reset_keys);
    case SettingsFileSource::Backup: return notice + "every setting was taken from its backup copy";
    default: return notice + "every setting went back to its default";
  }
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
    auto secured =
        RARARODAR_TRY(secure_data_folder(path.parent_path(), holds_only_settings(path.parent_path(), path)));
    if (secured) result.notices.push_back(std::move(*secured));
    auto opened = open_settings_store(path);
    if (opened) {
      store = std::move(*opened);
    } else if (!is_damage(opened.error())) {
      return std::unexpected(settings_failure(path, opened.error()));
    } else {
      auto repaired = RARARODAR_TRY(with_defaults(path, repair_damaged_settings));
      result.notices.push_back(repair_notice(path, repaired, opened.error()));
      store = std::move(repaired.store);
    }
  } else {
    if (choice.from_switch) {
      return std::unexpected(startup_failure("the settings file given with --settings does not exist: " +
                                             path.string()));
    }
    if (!is_allowed_settings_path(path, default_path)) {
      return std::unexpected(startup_failure("the settings path is not allowed: " + path.string()));
    }
    RARARODAR_TRY(make_data_folder(path.parent_path()));
    auto secured = RARARODAR_TRY(secure_data_folder(path.parent_path(), true));
    if (secured) result.notices.push_back(std::move(*secured));
    auto written = RARARODAR_TRY(with_defaults(path, write_json_with_backup));
    if (written.repaired || written.source != SettingsFileSource::Defaults) {
      return std::unexpected(startup_failure("a settings file appeared while the first one was written: " +
                                             path.string()));
    }
    result.notices.push_back("first start: created " + path.string());
    store = std::move(written.store);
  }

  auto view = apply_startup_settings(std::move(*store), path);
  if (view) {
    result.view = std::move(*view);
    return result;
  }
  // Values the file holds but the program does not accept are damage as well; hotkeys are refused.
  if (!is_damage(view.error())) return std::unexpected(settings_failure(path, view.error()));
  auto repaired = RARARODAR_TRY(with_defaults(path, repair_damaged_settings));
  result.notices.push_back(repair_notice(path, repaired, view.error()));
  auto rebuilt = apply_startup_settings(std::move(repaired.store), path);
  if (!rebuilt) return std::unexpected(settings_failure(path, rebuilt.error()));
  result.view = std::move(*rebuilt);
  return result;
}

}  // namespace rararodar
