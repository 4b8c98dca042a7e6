#include "settings/settings_repair.h"

#include "common/try.h"

#include "settings/settings_io_error.h"
#include "settings/settings_reader.h"
#include "settings/settings_salvage.h"
#include "settings/settings_save.h"

#include "common/atomic_file.h"
#include "common/file_writing.h"
#include "common/utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace rararodar {

namespace {

// Copies of damaged files are never removed by the program; past this many the next repair stops.
constexpr int kMaxQuarantineCopies = 1000;

std::error_code last_error() { return {errno, std::generic_category()}; }

// The file and the data folder that holds it must not be links; folders above the data folder are the user's
// own (a home folder reached through a link is common) and are trusted, as every other store write trusts them.
[[nodiscard]] std::expected<void, SettingsError> refuse_links_on_path(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path current = std::filesystem::absolute(path, ignored);
  if (ignored) current = path;
  for (const auto& checked : {current, current.parent_path()}) {
    struct stat own {};
    if (::lstat(checked.c_str(), &own) != 0) {
      if (errno == ENOENT) continue;
      return std::unexpected(SettingsError::io(last_error()));
    }
    if (S_ISLNK(own.st_mode)) {
      return std::unexpected(
          SettingsError::io(std::make_error_code(std::errc::invalid_argument), "reparse point rejected"));
    }
  }
  return {};
}

[[nodiscard]] std::expected<void, SettingsError> write_whole(int fd, std::string_view bytes) {
  if (auto written = write_all(fd, bytes); !written) {
    if (!written.error()) {
      return std::unexpected(
          SettingsError::io(std::make_error_code(std::errc::io_error), "failed to write whole buffer"));
    }
    return std::unexpected(SettingsError::io(written.error()));
  }
  return {};
}

struct NewContent {
  std::string bytes;
  SettingsFileSource source;
  std::vector<std::string> reset_keys;
};

// What the damaged file still holds, when it is a JSON object.
std::optional<NewContent> salvaged_content(std::string_view damaged, const SettingsDocument& defaults) {
  auto salvage = salvage_settings_bytes(damaged, defaults);
  if (!salvage) return std::nullopt;
  auto rendered = render_settings_json(salvage->document);
  if (!rendered) return std::nullopt;
  return NewContent{std::move(*rendered), SettingsFileSource::Salvaged, std::move(salvage->reset_keys)};
}

// The backup copy when it is a pristine default file, else the rendered defaults.
[[nodiscard]] std::expected<NewContent, SettingsError> repaired_content(const std::filesystem::path& settings_path,
                                                          const SettingsDocument& defaults) {
  auto backup = read_file_bounded(settings_backup_path(settings_path), kMaxSettingsBytes);
  if (backup) {
    auto document = load_settings_bytes(*backup);
    if (document && is_default_settings_document(*document)) {
      return NewContent{std::move(*backup), SettingsFileSource::Backup, {}};
    }
  }
  if (!is_default_settings_document(defaults)) return std::unexpected(SettingsError::invalid_defaults());
  return NewContent{RARARODAR_TRY(render_settings_json(defaults)), SettingsFileSource::Defaults, {}};
}

[[nodiscard]] std::expected<std::string, SettingsError> read_settings_bytes(const std::filesystem::path& path, size_t max_bytes) {
  auto bytes = read_file_bounded(path, max_bytes);
  if (!bytes) return std::unexpected(settings_error_from_read(bytes.error()));
  return std::move(*bytes);
}

// A first start rebuilds only a pristine default file; a later start keeps what the damaged file still holds.
enum class RepairKind { FirstStart, LaterStart };

[[nodiscard]] std::expected<SettingsFileOutcome, SettingsError> repair(const std::filesystem::path& settings_path,
                                                         const SettingsDocument& defaults, std::string_view tag,
                                                         const std::string& damaged, RepairKind kind) {
  std::filesystem::path set_aside = RARARODAR_TRY(quarantine_corrupt_file(settings_path, tag, damaged));
  std::optional<NewContent> salvaged;
  if (kind == RepairKind::LaterStart) salvaged = salvaged_content(damaged, defaults);
  NewContent content = salvaged ? std::move(*salvaged) : RARARODAR_TRY(repaired_content(settings_path, defaults));

  if (RARARODAR_TRY(read_settings_bytes(settings_path, kMaxDamagedSettingsBytes)) != damaged) {
    return std::unexpected(SettingsError::external_change());
  }

  if (auto written = write_file_atomically(settings_path, content.bytes, settings_path.parent_path()); !written) {
    return std::unexpected(settings_error_from_write(written.error()));
  }
  std::string after = RARARODAR_TRY(read_settings_bytes(settings_path, kMaxSettingsBytes));
  if (after != content.bytes) return std::unexpected(SettingsError::external_change());
  SettingsDocument document = RARARODAR_TRY(load_settings_bytes(after));
  if (content.source == SettingsFileSource::Salvaged) {
    RARARODAR_TRY(parse_and_validate_settings(document));
  } else if (!is_default_settings_document(document)) {
    return std::unexpected(SettingsError::invalid_defaults());
  }
  return SettingsFileOutcome{SettingsStore{settings_path, std::move(document), std::move(after), 0}, true,
                             content.source, std::move(set_aside), std::move(content.reset_keys)};
}

// A new file in create-new mode, 0600; EEXIST when the name is taken.
int create_new_file(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

std::expected<void, SettingsError> validate_file_tag(std::string_view tag) {
  if (tag.empty() || tag.size() > 64) return std::unexpected(SettingsError::invalid_tag());
  for (char c : tag) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return std::unexpected(SettingsError::invalid_tag());
  }
  return {};
}

bool is_default_settings_document(const SettingsDocument& document) {
  return parse_and_validate_settings(document).has_value() && document.general == default_theme_and_hotkey();
}

std::expected<std::filesystem::path, SettingsError> quarantine_corrupt_file(const std::filesystem::path& settings_path,
                                                                            std::string_view tag,
                                                                            std::string_view bytes) {
  RARARODAR_TRY(validate_file_tag(tag));
  RARARODAR_TRY(refuse_links_on_path(settings_path));
  std::string file_name = settings_path.filename().string();
  if (file_name.empty() || !is_valid_utf8(file_name)) return std::unexpected(SettingsError::invalid_tag());

  const std::string first_name = file_name + ".corrupt." + std::string(tag);
  std::filesystem::path quarantine = settings_path.parent_path() / first_name;
  int fd = create_new_file(quarantine);
  // Every earlier copy is kept: a later one takes the next free number.
  for (int number = 2; fd < 0 && errno == EEXIST && number <= kMaxQuarantineCopies; ++number) {
    quarantine = settings_path.parent_path() / (first_name + "." + std::to_string(number));
    fd = create_new_file(quarantine);
  }
  if (fd < 0) {
    const std::error_code error = last_error();
    return std::unexpected(SettingsError::io(error, quarantine.string()));
  }

  auto written = write_whole(fd, bytes);
  if (written && ::fsync(fd) != 0) written = std::unexpected(SettingsError::io(last_error()));
  ::close(fd);
  if (!written) {
    ::unlink(quarantine.c_str());
    return std::unexpected(written.error());
  }
  // The copy must outlive a crash before the damaged file is replaced.
  (void)fsync_folder(settings_path.parent_path());
  return quarantine;
}

std::expected<SettingsFileOutcome, SettingsError> write_json_with_backup(const std::filesystem::path& settings_path,
                                                                         const SettingsDocument& defaults,
                                                                         std::string_view tag) {
  RARARODAR_TRY(validate_file_tag(tag));

  auto existing = read_file_bounded(settings_path, kMaxDamagedSettingsBytes);
  if (!existing && existing.error() == ReadFileError::NotFound) {
    if (!is_default_settings_document(defaults)) return std::unexpected(SettingsError::invalid_defaults());
    const std::string rendered = RARARODAR_TRY(render_settings_json(defaults));
    if (auto written = write_file_atomically(settings_path, rendered, settings_path.parent_path()); !written) {
      return std::unexpected(settings_error_from_write(written.error()));
    }
    return SettingsFileOutcome{
        RARARODAR_TRY(open_settings_store(settings_path)), false, SettingsFileSource::Defaults, {}, {}};
  }
  if (!existing) return std::unexpected(settings_error_from_read(existing.error()));

  if (auto document = load_settings_bytes(*existing); document && is_default_settings_document(*document)) {
    return SettingsFileOutcome{SettingsStore{settings_path, std::move(*document), std::move(*existing), 0}, false,
                               SettingsFileSource::Existing, {}, {}};
  }
  return repair(settings_path, defaults, tag, *existing, RepairKind::FirstStart);
}

std::expected<SettingsFileOutcome, SettingsError> repair_damaged_settings(const std::filesystem::path& settings_path,
                                                                          const SettingsDocument& defaults,
                                                                          std::string_view tag) {
  RARARODAR_TRY(validate_file_tag(tag));
  std::string damaged = RARARODAR_TRY(read_settings_bytes(settings_path, kMaxDamagedSettingsBytes));
  if (auto document = load_settings_bytes(damaged); document && parse_and_validate_settings(*document)) {
    return SettingsFileOutcome{SettingsStore{settings_path, std::move(*document), std::move(damaged), 0}, false,
                               SettingsFileSource::Existing, {}, {}};
  }
  return repair(settings_path, defaults, tag, damaged, RepairKind::LaterStart);
}

}  // namespace rararodar
