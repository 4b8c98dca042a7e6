// libFuzzer target: the record of the store's last write beside history.json ("history.json.written"), as the
// history opens with it, in place or still prepared (the first input byte picks which). In the input "@FOLDER@"
// stands for the data folder, "@DOCUMENT@" and "@BACKUP@" for the fingerprints of history.json and its .bak, so
// that a record can name them. Whatever the record holds, its reader throws nothing, the history opens, every
// row of history.json is kept but those a landed write of that very document names removed, no prepared file is
// left, and the items are a list the document's strict reader takes.
#include "store/history_document.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store/history_written_record.h"

#include "common/hex.h"
#include "common/json.h"
#include "store/history_files.h"

#include "fuzz_history_item.h"
#include "fuzz_work_folder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

using namespace rararodar;
namespace fs = std::filesystem;
using fuzz::require;

namespace {

std::string id_of(int number) { return fuzz::history_item_id("0000000b", number); }

nlohmann::json item(int number) { return fuzz::history_item(id_of(number), number, number == 2); }

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void replace_all(std::string& text, std::string_view mark, std::string_view by) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
    text.replace(at, mark.size(), by);
  }
}

std::string fingerprint_json(std::string_view bytes) {
  const DocumentFingerprint fingerprint = fingerprint_of(bytes);
  nlohmann::json pieces = nlohmann::json::array();
  for (const auto& piece : fingerprint.pieces) pieces.push_back(hex_encode_lower(std::as_bytes(std::span(piece))));
  return write_json_compact(nlohmann::json{{"Pieces", std::move(pieces)}, {"Size", fingerprint.size}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool prepared = !input.empty() && (static_cast<unsigned char>(input[0]) & 1) != 0;
  if (!input.empty()) input.remove_prefix(1);
  const fs::path folder = fuzz::work_folder("record") / "data";
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directory(folder);
  const fs::path history = folder / "history.json";
  const std::string document = write_json_pretty(nlohmann::json{item(1), item(2), item(3)});
  const std::string backup = write_json_pretty(nlohmann::json{item(2), item(3)});
  write(history, document);
  write(folder / "history.json.bak", backup);
  std::string record(input);
  const std::string quoted = write_json_compact(nlohmann::json(folder.string()));
  replace_all(record, "@FOLDER@", std::string_view(quoted).substr(1, quoted.size() - 2));
  replace_all(record, "@DOCUMENT@", fingerprint_json(document));
  replace_all(record, "@BACKUP@", fingerprint_json(backup));
  const auto parsed = parse_written_record(record);
  const bool lands = prepared && parsed && parsed->document == fingerprint_of(document);
  write(folder / (prepared ? "history.json.written.prepared" : "history.json.written"), record);

  auto store = open_history_full_store(history);
  require(store.has_value());
  require(check_history_items_strict(store->items).has_value());
  for (int number : {1, 2, 3}) {
    const std::vector<uint64_t> none;
    const auto& removed = lands ? parsed->removals.removed : none;
    if (std::ranges::find(removed, RemovedItemIds::key_of(id_of(number))) != removed.end()) continue;
    require(std::ranges::any_of(store->items, [&](const HistoryItem& row) { return row.id() == id_of(number); }));
  }
  require(list_entries(*store).has_value());
  require(!fs::exists(folder / "history.json.written.prepared"));
  return 0;
}
