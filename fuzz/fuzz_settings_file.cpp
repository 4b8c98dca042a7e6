// libFuzzer target: settings.json as the program reads it, and the repairs of a damaged file. A record that
// reads writes back to a document that reads as the same record; the first start's repair always ends with
// a default file, keeps the damaged bytes aside exactly, and leaves a pristine file as it is; a later
// start's repair always ends with a file that reads and keeps every value it does not reset.
#include "settings/settings_reader.h"
#include "settings/settings_repair.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"

#include "common/atomic_file.h"

#include "fuzz_work_folder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

using namespace rararodar;
namespace fs = std::filesystem;
using fuzz::require;

namespace {

constexpr std::string_view kTag = "fuzz";

const fs::path& work_folder() { return fuzz::work_folder("settings"); }

const SettingsDocument& defaults() {
  static const SettingsDocument document = [] {
    auto built = build_default_settings_document();
    require(built.has_value());
    return *built;
  }();
  return document;
}

std::string file_text(const fs::path& path) {
  auto bytes = read_file_bounded(path, 2 * kMaxSettingsBytes);
  require(bytes.has_value());
  return *bytes;
}

void write_text(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  require(out.good());
}

void check_record(std::string_view bytes) {
  auto document = load_settings_bytes(bytes);
  if (!document) return;
  auto settings = parse_and_validate_settings(*document);
  if (!settings) return;
  auto written = write_settings_json(*document, *settings);
  if (!written) return;  // a record the writer refuses (a history limit beyond 31 bits)
  auto rendered = render_settings_json(*written);
  require(rendered.has_value());
  auto again = load_settings_bytes(*rendered);
  require(again.has_value());
  auto reread = parse_and_validate_settings(*again);
  require(reread && *reread == *settings);
}

// One first start over these bytes, with or without a pristine backup copy beside them.
void check_repair(std::string_view bytes, bool with_backup) {
  const fs::path settings_path = work_folder() / "settings.json";
  const fs::path quarantine = work_folder() / ("settings.json.corrupt." + std::string(kTag));
  const fs::path backup = settings_backup_path(settings_path);
  std::error_code ignored;
  fs::remove(quarantine, ignored);
  fs::remove(backup, ignored);
  write_text(settings_path, bytes);
  std::string pristine;
  if (with_backup) {
    auto rendered = render_settings_json(defaults());
    require(rendered.has_value());
    pristine = *rendered;
    write_text(backup, pristine);
  }

  auto outcome = write_json_with_backup(settings_path, defaults(), kTag);
  require(outcome.has_value());
  const std::string now = file_text(settings_path);
  require(now == outcome->store.last_bytes);
  require(is_default_settings_document(outcome->store.document));
  if (!outcome->repaired) {
    require(outcome->source == SettingsFileSource::Existing && now == bytes);
    require(!fs::exists(quarantine));
    return;
  }
  require(file_text(quarantine) == bytes);
  require(outcome->source == (with_backup ? SettingsFileSource::Backup : SettingsFileSource::Defaults));
  if (with_backup) require(now == pristine);
}

// A later start over these bytes: the file always ends up readable as a record, the damaged bytes are kept
// aside exactly, and a value the rebuilt file keeps is the stored one.
void check_later_repair(std::string_view bytes) {
  const fs::path settings_path = work_folder() / "settings.json";
  std::error_code ignored;
  fs::remove(settings_backup_path(settings_path), ignored);
  write_text(settings_path, bytes);

  auto outcome = repair_damaged_settings(settings_path, defaults(), kTag);
  require(outcome.has_value());
  const std::string now = file_text(settings_path);
  require(now == outcome->store.last_bytes);
  require(parse_and_validate_settings(outcome->store.document).has_value());
  if (!outcome->repaired) {
    require(outcome->source == SettingsFileSource::Existing && now == bytes);
    return;
  }
  require(file_text(outcome->set_aside) == bytes);
  fs::remove(outcome->set_aside, ignored);
  if (outcome->source != SettingsFileSource::Salvaged) return;
  auto damaged = parse_settings_document(bytes);
  require(damaged.has_value() && damaged->is_object());
  const nlohmann::json& kept = outcome->store.document.root;
  for (const auto& [key, value] : damaged->items()) {
    const bool reset = std::find(outcome->reset_keys.begin(), outcome->reset_keys.end(), key) !=
                       outcome->reset_keys.end();
    require(reset ? !kept.contains(key) : kept.contains(key) && kept.at(key) == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_record(bytes);
  check_repair(bytes, false);
  check_repair(bytes, true);
  check_later_repair(bytes);
  return 0;
}
