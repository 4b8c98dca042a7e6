/*
 * Keeps a small JSON ledger beside each image asset, so that a publication cut off at any step can
 * be finished or undone later. Publishing writes the ledger, then a temporary file, then moves
 * that file to its asset name and advances the ledger's state. A caller whose save fails passes
 * the ledgers to the rollback, while reconciliation walks the ledger folder and compares each
 * ledger with the references gathered from the stored documents. An asset is removed only while
 * its ledger still exists, and the ledger goes last, so an interrupted removal can be repeated.
 */
#include "store/history_asset_ledger.h"

#include "common/atomic_file.h"
#include "common/file_writing.h"
#include "common/digest.h"
#include "common/display_text.h"
#include "common/json.h"
#include "common/random.h"
#include "common/try.h"
#include "common/utf.h"
#include "store/history_document.h"
#include "store/history_files.h"
#include "store/image_asset.h"
#include "store/item_text_checks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

// Bounds both the file read and the JSON parse; a longer ledger counts as unreadable.
constexpr size_t kLedgerMaxBytes = 64 * 1024;

const char* state_name(AssetLedgerState state) {
  switch (state) {
    case AssetLedgerState::Prepared: return "Prepared";
    case AssetLedgerState::AssetPublished: return "AssetPublished";
    case AssetLedgerState::DocumentCommitted: return "DocumentCommitted";
  }
  return "Prepared";
}

// Matches the exact spelling that state_name writes. Any other name gives none, which
// ledger_from_values turns into an error instead of assuming a state.
std::optional<AssetLedgerState> state_from_name(std::string_view name) {
  if (name == "Prepared") return AssetLedgerState::Prepared;
  if (name == "AssetPublished") return AssetLedgerState::AssetPublished;
  if (name == "DocumentCommitted") return AssetLedgerState::DocumentCommitted;
  return std::nullopt;
}

std::unexpected<HistoryFullStoreError> json_error(std::string message) {
  return std::unexpected(HistoryFullStoreError::json(std::move(message)));
}

// Takes the values in the order of kKeys, whichever JSON form they came from. A null pointer means
// that the key was missing; a JSON null is a value that is not a string and fails with the type
// error.
[[nodiscard]] std::expected<AssetLedger, HistoryFullStoreError> ledger_from_values(const nlohmann::ordered_json* values[5]) {
  static constexpr const char* kKeys[5] = {"schema", "asset", "temp", "hash", "state"};
  std::string texts[5];
  for (size_t i = 0; i < 5; ++i) {
    if (values[i] == nullptr) return json_error(std::string("missing field `") + kKeys[i] + "`");
    if (!values[i]->is_string()) return json_error(std::string("invalid type for `") + kKeys[i] + "`, expected a string");
    texts[i] = values[i]->get<std::string>();
  }
  auto state = state_from_name(texts[4]);
  if (!state) return json_error("unknown variant `" + texts[4] + "`");
  return AssetLedger{std::move(texts[0]), std::move(texts[1]), std::move(texts[2]), std::move(texts[3]), *state};
}

// Makes two spellings of a folder comparable: "\\?\C:\Data/Images/" loses its prefix, gets one
// kind of slash and lower-case letters, then loses the last slash, giving "c:\data\images". Only
// ASCII letters are folded, and one character is always left, so a bare root does not become
// empty. The result serves comparison only and is not used to open a file.
std::string normalise_for_comparison(std::string text) {
  if (text.starts_with("\\\\?\\")) text.erase(0, 4);
  for (auto& c : text) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (text.size() > 1 && text.back() == '\\') text.pop_back();
  return text;
}

// The asset file name when `reference` is an absolute path whose last two parts are "Images/<name>", of any folder,
// with a plain name and no ".." among its parts.
std::optional<std::string> asset_name_in_some_images_folder(std::string_view reference) {
  const fs::path path{std::string(reference)};
  if (!path.is_absolute() || path.parent_path().filename() != "Images") return std::nullopt;
  // The parts are checked as written, without resolving them: "/old/Images/a.bmp" gives "a.bmp",
  // while "/old/x/../Images/a.bmp" gives none.
  if (std::ranges::any_of(path, [](const fs::path& part) { return part == ".."; })) return std::nullopt;
  std::string name = path.filename().string();
  if (!is_valid_utf8(name) || !is_plain_file_name(name)) return std::nullopt;
  return name;
}

// Lets through "<GUID>.json" as publish_image_asset names its ledgers; other entries of the ledger
// folder are passed over by reconciliation.
bool is_ledger_file_name(const fs::path& name) {
  return name.extension().string() == ".json" && is_guid_text(name.stem().string());
}

// The image paths one of the documents names, added to `references`; false when it exists but cannot be read
// or parsed (cut short, emptied, not JSON, not a file), which proves nothing of what it names. A link is refused.
[[nodiscard]] std::expected<bool, HistoryFullStoreError> collect_references(const HistoryFullStore& store,
                                                                            const fs::path& file,
                                                                            std::set<std::string>& references) {
  auto bytes = read_history_file_limited(file, store.data_folder());
  if (!bytes) {
    // Only an error that carries a link stops the whole run. Other read errors drop the cached
    // references, so that old ones cannot stand in for a file that is unreadable now, and report
    // false.
    if (!bytes.error().link.empty()) return std::unexpected(bytes.error());
    store.reference_cache.erase(file);
    return false;
  }
  // A document that does not exist names no image, so it counts as read and does not block
  // removals.
  if (!bytes->has_value()) return true;
  const DocumentFingerprint fingerprint = fingerprint_of(**bytes);
  // Both conditions matter: the file must still hold the bytes the store knows, and the cache
  // entry must be marked as taken from those bytes. Then neither the parse nor the digest text is
  // needed.
  if (file == store.path && store.document == fingerprint) {
    // The bytes the store last read or wrote: their references were taken then.
    if (auto found = store.reference_cache.find(file);
        found != store.reference_cache.end() && found->second.of_store_bytes) {
      references.insert(found->second.references.begin(), found->second.references.end());
      return true;
    }
  }
  auto digest = fingerprint_text(fingerprint);
  // Creates an empty entry for a file not seen before. The entry is erased again when the parse
  // fails, so `cached` must not be used after that erase.
  auto& cached = store.reference_cache[file];
  if (cached.digest != digest) {
    auto document = parse_history_json(**bytes);
    if (!document) {
      store.reference_cache.erase(file);
      return false;
    }
    cached.references.clear();
    collect_image_file_paths(*document, cached.references);
    cached.digest = std::move(digest);
    cached.of_store_bytes = false;
  }
  references.insert(cached.references.begin(), cached.references.end());
  return true;
}

// One bad asset costs at most its own item's image: it is left where it is, said, and the run goes on.
// Asset names ("<GUID>.bmp") that occur anywhere in the bytes, readable as JSON or not.
void scan_asset_names(std::string_view bytes, std::set<std::string>& names) {
  constexpr std::string_view kExtension = ".bmp";
  constexpr size_t kGuidLength = 36;
  // Looks backwards from each ".bmp": found at offset 40, the candidate GUID is the 36 characters
  // from offset 4. A hit before offset 36 has no room for a GUID and is skipped. Whatever stands
  // before the GUID is ignored, so escaped or broken path text around it does no harm.
  for (size_t at = bytes.find(kExtension); at != std::string_view::npos; at = bytes.find(kExtension, at + 1)) {
    if (at < kGuidLength) continue;
    std::string_view guid = bytes.substr(at - kGuidLength, kGuidLength);
    if (is_guid_text(guid)) names.insert(std::string(guid) + std::string(kExtension));
  }
}

// The copies set aside beside the document (damaged, or holding items that could not be read) may be all
// that is left of an item, and so may the journal (or the one set aside), whose items history.json lacks until
// it is rewritten, or no longer names once another program replaced it, and the record of the store's last write:
// the assets they name stay. Each file is scanned again only when it changed.
void collect_kept_aside_names(const HistoryFullStore& store, std::set<std::string>& names) {
  const std::string document = store.path.filename().string();
  const std::string journal = store.journal_path().filename().string();
  const std::string record = store.written_record_path().filename().string();
  std::error_code error;
  for (fs::directory_iterator entries(store.data_folder(), error), end; !error && entries != end;
       entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (!name.starts_with(document + ".corrupt.") && !name.starts_with(document + ".rejected.") &&
        name != journal && !name.starts_with(journal + ".corrupt.") && name != record) {
      continue;
    }
    struct stat status {};
    // lstat does not follow links, so a link with a matching name is skipped, as are folders and
    // other special files.
    if (::lstat(entries->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    // Size and modification time stand in for the content: 120 bytes changed at 5 s and 7 ns give
    // "120:5.7". The same cache field holds a content fingerprint for the documents that
    // collect_references reads.
    const std::string stamp = std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
                              std::to_string(status.st_mtim.tv_nsec);
    auto& cached = store.reference_cache[entries->path()];
    if (cached.digest != stamp) {
      auto bytes = read_file_bounded(entries->path(), kHistoryDocumentMaxBytes);
      cached.references.clear();
      if (bytes) scan_asset_names(*bytes, cached.references);
      cached.digest = stamp;
      cached.of_store_bytes = false;
    }
    names.insert(cached.references.begin(), cached.references.end());
  }
}

// A ledger file as read: none when it cannot be read or is no ledger (cut short, emptied, not JSON). That one is
// left alone with its asset, since nothing tells which asset it is the register of.
struct ReadLedger {
  fs::path path;
  std::optional<AssetLedger> ledger;
};

// Turns a failed read and a failed parse alike into an empty ledger, but keeps the path, so that
// reconcile_history_assets can name the file in its findings and go on with the others.
ReadLedger read_ledger_file(const fs::path& path) {
  auto bytes = read_file_limited(path, kLedgerMaxBytes);
  if (!bytes) return {path, std::nullopt};
  auto ledger = read_asset_ledger(*bytes);
  if (!ledger) return {path, std::nullopt};
  return {path, std::move(*ledger)};
}

// What keeps an asset that no document names: a copy set aside, the journal or the record naming it, or a
// document that could not be read, which proves no asset unreferenced.
struct KeptAssets {
  std::set<std::string> names;
  bool every_document_read = true;
};

// Settles one ledger in a fixed order: check its names, remove the temporary file, compare the
// asset with its hash, then decide by references. A referenced asset has its ledger advanced; an
// unreferenced one is removed with its ledger unless something in `kept` speaks for it. Damaged or
// missing images become findings, not errors, so they do not stop the run.
[[nodiscard]] std::expected<void, HistoryFullStoreError> reconcile_one(const HistoryFullStore& store, const fs::path& ledger_path,
                                                         AssetLedger ledger, const std::set<std::string>& asset_names,
                                                         const KeptAssets& kept, std::vector<std::string>& findings) {
  // Must come before the names are joined to the images folder: a name with a slash or ".." could
  // lead the removals below to a file elsewhere. A ledger that parses but fails here ends the run
  // with an error.
  if (ledger.schema != kAssetLedgerSchema || !is_plain_file_name(ledger.asset) || !is_plain_file_name(ledger.temp)) {
    return std::unexpected(HistoryFullStoreError::invalid());
  }
  // Removed whatever the state says, since the temporary name is only a step on the way to the
  // asset name and no document refers to it.
  RARARODAR_TRY(remove_file_if_present(store.images_dir / ledger.temp));
  const fs::path asset_path = store.images_dir / ledger.asset;
  const bool asset_exists = file_entry_exists(asset_path);
  const bool referenced = asset_names.contains(ledger.asset);
  const std::string shown = "Images/" + escape_for_display(ledger.asset);
  if (asset_exists) {
    auto asset = read_file_in_folder(store.images_dir, ledger.asset, kImageAssetMaxBytes);
    // Runs before the reference check, so a file whose content is not what the ledger describes,
    // or that cannot be read, is never deleted, even when no item uses it. Its ledger stays too,
    // and the finding comes back on the next run.
    if (!asset || sha256_hex(*asset) != ledger.hash) {
      findings.push_back(shown + (referenced ? " is damaged: its item is kept without its image"
                                             : " is damaged and no item uses it: left in place"));
      return {};
    }
  }
  if (referenced) {
    if (!asset_exists) {
      findings.push_back(shown + " is missing: its item is kept without its image");
      return {};
    }
    // A document naming the asset is proof enough that it was committed, so a ledger left at
    // Prepared or AssetPublished goes straight to DocumentCommitted. One already there is not
    // written again.
    if (ledger.state != AssetLedgerState::DocumentCommitted) {
      ledger.state = AssetLedgerState::DocumentCommitted;
      return write_asset_ledger(ledger_path, ledger);
    }
    return {};
  }
  // Returns with the ledger in place, so a later run can decide again once the documents are
  // readable or the copy naming the asset is gone.
  if (!kept.every_document_read || kept.names.contains(ledger.asset)) return {};
  // The asset goes before the ledger. If its removal fails, the ledger is still there and the next
  // run tries again; the other way round, an image could stay behind with no ledger to lead to it.
  if (asset_exists) {
    RARARODAR_TRY(remove_file_if_present(asset_path));
  }
  RARARODAR_TRY(remove_file_if_present(ledger_path));
  return {};
}

// The asset names that `references` give in the images folder, also those a folder moved to another path names at
// the old path.
void add_asset_names(const HistoryFullStore& store, const std::set<std::string>& references,
                     std::set<std::string>& asset_names) {
  for (const auto& reference : references) {
    if (auto name = asset_name_of_reference(reference, store.images_dir)) asset_names.insert(std::move(*name));
  }
}

}  // namespace

// The ordered JSON type writes the keys in the order of insertion, which is also the order that
// read_asset_ledger expects of an array.
std::string serialize_asset_ledger(const AssetLedger& ledger) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["schema"] = ledger.schema;
  object["asset"] = ledger.asset;
  object["temp"] = ledger.temp;
  object["hash"] = ledger.hash;
  object["state"] = state_name(ledger.state);
  return write_json_pretty(object, false);
}

// Written atomically, because a ledger is rewritten at every change of state, and a half-written
// one could no longer say which asset it belongs to.
std::expected<void, HistoryFullStoreError> write_asset_ledger(const fs::path& path, const AssetLedger& ledger) {
  auto written = write_file_atomically(path, serialize_asset_ledger(ledger), path.parent_path());
  if (!written) return std::unexpected(atomic_write_error(written.error()));
  return {};
}

std::expected<AssetLedger, HistoryFullStoreError> read_asset_ledger(std::string_view bytes) {
  JsonReadOptions options;
  options.max_bytes = kLedgerMaxBytes;
  // A repeated key would leave it open which asset or state is meant, so such a ledger is refused.
  options.refuse_duplicate_keys = true;
  auto parsed = read_ordered_json(bytes, options);
  if (!parsed) return json_error(parsed.error().message);
  // Starts as all null, so a key that the object lacks stays null and ledger_from_values reports
  // it by name. An array has no keys to look up, so its length must be exactly five.
  const nlohmann::ordered_json* values[5] = {};
  if (parsed->is_array()) {
    if (parsed->size() != 5) return json_error("invalid length " + std::to_string(parsed->size()) + ", expected struct AssetLedger with 5 elements");
    for (size_t i = 0; i < 5; ++i) values[i] = &(*parsed)[i];
    return ledger_from_values(values);
  }
  if (!parsed->is_object()) return json_error("invalid type, expected struct AssetLedger");
  static constexpr const char* kKeys[5] = {"schema", "asset", "temp", "hash", "state"};
  for (size_t i = 0; i < 5; ++i) {
    auto found = parsed->find(kKeys[i]);
    if (found != parsed->end()) values[i] = &*found;
  }
  return ledger_from_values(values);
}

// Reads the ledger back and changes only the state, so the names and the hash stay as they are on
// disk. A ledger that cannot be read or parsed is not overwritten.
std::expected<void, HistoryFullStoreError> set_asset_ledger_state(const fs::path& path, AssetLedgerState state) {
  auto bytes = RARARODAR_TRY(read_file_limited(path, kLedgerMaxBytes));
  auto ledger = RARARODAR_TRY(read_asset_ledger(bytes));
  ledger.state = state;
  return write_asset_ledger(path, ledger);
}

std::expected<std::string, HistoryFullStoreError> publish_image_asset(const HistoryFullStore& store, const Bgra8Image& image,
                                                                     std::vector<fs::path>& pending_ledgers) {
  // Encoding comes first, so an image that cannot be encoded fails before any file is created.
  auto bitmap = RARARODAR_TRY(encode_image_asset(image));
  auto uuid = new_uuid_v4();
  if (!uuid) return std::unexpected(HistoryFullStoreError::system_call(uuid.error(), "getrandom"));
  const std::string guid = format_uuid_upper(*uuid);
  // One GUID ties the three files together: "<GUID>.json" for the ledger, "<GUID>.bmp" for the
  // asset and ".<GUID>.bmp.<GUID>.tmp" for the temporary file. The hash is taken over the encoded
  // bytes, as reconciliation hashes the file and not the pixels.
  AssetLedger ledger{std::string(kAssetLedgerSchema), guid + ".bmp", "." + guid + ".bmp." + guid + ".tmp",
                     sha256_hex(bitmap), AssetLedgerState::Prepared};
  const fs::path ledger_path = store.ledger_dir / (guid + ".json");
  RARARODAR_TRY(write_asset_ledger(ledger_path, ledger));
  // From here on every error return leaves the cleaning up to the caller, through
  // roll_back_asset_publications.
  pending_ledgers.push_back(ledger_path);
  store.reached(HistoryWriteStep::LedgerPrepared);

  const fs::path asset_path = store.images_dir / ledger.asset;
  const fs::path temp_path = store.images_dir / ledger.temp;
  if (file_entry_exists(asset_path) || temp_path.parent_path() != asset_path.parent_path() ||
      !is_valid_utf8(ledger.temp) || file_entry_exists(asset_path)) {
    return std::unexpected(HistoryFullStoreError::conflict());
  }
  // The bytes go to the temporary name first, so the asset name appears only once the whole file
  // has been written. The move refuses to replace, so an entry that turns up under the asset name
  // in the meantime is kept and the publication fails.
  RARARODAR_TRY(write_new_file(temp_path, bitmap));
  store.reached(HistoryWriteStep::TempFileWritten);
  RARARODAR_TRY(move_without_replacing(temp_path, asset_path));
  store.reached(HistoryWriteStep::AssetMoved);
  // Only now, with the asset in place, is the state advanced. If this fails or the program stops
  // before it, the ledger still says Prepared, which reconciliation handles by looking at the
  // files and references.
  RARARODAR_TRY(set_asset_ledger_state(ledger_path, AssetLedgerState::AssetPublished));
  store.reached(HistoryWriteStep::AssetPublished);
  // The absolute form is needed because the reference lookups below reject a relative path.
  return fs::absolute(asset_path).string();
}

void roll_back_asset_publications(const fs::path& images_dir, const std::vector<fs::path>& pending_ledgers) {
  for (const auto& ledger_path : pending_ledgers) {
    auto bytes = read_file_limited(ledger_path, kLedgerMaxBytes);
    if (!bytes) continue;
    auto ledger = read_asset_ledger(*bytes);
    // The names come from disk again, so they are checked before anything is deleted by them. A
    // ledger that fails is skipped and the remaining ones are still rolled back.
    if (!ledger || !is_plain_file_name(ledger->asset) || !is_plain_file_name(ledger->temp)) continue;
    auto temp_removed = remove_file_if_present(images_dir / ledger->temp);
    auto asset_removed = remove_file_if_present(images_dir / ledger->asset);
    // The ledger is dropped only when both removals succeeded; otherwise it stays as the record of
    // what is left.
    if (temp_removed && asset_removed) (void)remove_file_if_present(ledger_path);
  }
}

std::expected<std::vector<std::string>, HistoryFullStoreError> reconcile_history_assets(const HistoryFullStore& store) {
  std::vector<fs::path> paths;
  std::error_code error;
  for (fs::directory_iterator entries(store.ledger_dir, error), end; !error && entries != end; entries.increment(error)) {
    if (is_ledger_file_name(entries->path().filename())) paths.push_back(entries->path());
  }
  // Also catches an error in the middle of the listing, so a partial list of ledgers is not acted
  // on.
  if (error) return std::unexpected(HistoryFullStoreError::io(error, store.ledger_dir.string()));
  // Without ledgers there is nothing to finish or remove, so the documents need not be read.
  std::vector<std::string> findings;
  if (paths.empty()) return findings;
  // Directory order is arbitrary; sorting makes the order of the work and of the findings
  // repeatable.
  std::sort(paths.begin(), paths.end());
  std::vector<ReadLedger> ledgers;
  ledgers.reserve(paths.size());
  for (const auto& path : paths) {
    ledgers.push_back(read_ledger_file(path));
    if (!ledgers.back().ledger) {
      findings.push_back("HistoryAssetLedger/" + escape_for_display(path.filename().string()) +
                         " cannot be read: it and its image are left in place");
    }
  }

  KeptAssets kept;
  std::set<std::string> references;
  for (const auto& file : {store.path, store.undo_path()}) {
    // The call stands left of && on purpose: with the flag first, one unreadable document would
    // keep the next from being read, and its references would be missing. One false result keeps
    // the flag false for the rest of the run.
    kept.every_document_read = RARARODAR_TRY(collect_references(store, file, references)) && kept.every_document_read;
  }
  std::set<std::string> asset_names;
  add_asset_names(store, references, asset_names);
  // The safety copy, as large as the document, is read only for an asset that neither of them names.
  if (std::ranges::any_of(ledgers, [&](const ReadLedger& read) {
        return read.ledger && !asset_names.contains(read.ledger->asset);
      })) {
    // Only the safety copy's references need converting now; the names found earlier stay in
    // `asset_names`.
    references.clear();
    kept.every_document_read =
        RARARODAR_TRY(collect_references(store, store.backup_path(), references)) && kept.every_document_read;
    add_asset_names(store, references, asset_names);
  }
  collect_kept_aside_names(store, kept.names);

  for (auto& read : ledgers) {
    if (!read.ledger) continue;
    // An error here ends the run. Ledgers already handled stay settled, and the rest wait for the
    // next run.
    RARARODAR_TRY(reconcile_one(store, read.path, std::move(*read.ledger), asset_names, kept, findings));
  }
  return findings;
}

// Searches the whole tree, so a reference counts at any depth: {"a": [{"ImageFilePath":
// "/d/Images/x.bmp"}]} adds that path. A value that is not a string is not added, and a path named
// twice is stored once.
void collect_image_file_paths(const nlohmann::json& value, std::set<std::string>& paths) {
  if (value.is_array()) {
    for (const auto& element : value) collect_image_file_paths(element, paths);
  } else if (value.is_object()) {
    auto found = value.find("ImageFilePath");
    if (found != value.end() && found->is_string()) paths.insert(found->get<std::string>());
    for (const auto& member : value) collect_image_file_paths(member, paths);
  }
}

std::optional<std::string> asset_name_in_images_folder(std::string_view reference, const fs::path& images_dir) {
  const fs::path path{std::string(reference)};
  if (!path.is_absolute()) return std::nullopt;
  std::string name = path.filename().string();
  if (!is_valid_utf8(name) || !is_plain_file_name(name)) return std::nullopt;
  // Only the folder part is compared loosely; the file name is returned exactly as the reference
  // spells it.
  if (normalise_for_comparison(path.parent_path().string()) != normalise_for_comparison(images_dir.string())) {
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> asset_name_of_reference(std::string_view reference, const fs::path& images_dir) {
  // A reference into the store's own folder counts even when the file is gone, which lets
  // reconciliation report the image as missing. A reference to another folder counts only when the
  // name exists here.
  if (auto name = asset_name_in_images_folder(reference, images_dir)) return name;
  auto name = asset_name_in_some_images_folder(reference);
  if (!name || !file_entry_exists(images_dir / *name)) return std::nullopt;
  return name;
}

// Looks for ".." anywhere, so "a..b.bmp" is refused as well as "..". Both kinds of slash are
// refused on every platform.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

}  // namespace rararodar
