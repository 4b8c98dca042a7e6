// libFuzzer target: the journal beside history.json, replayed as the history opens. Each input line becomes a
// journal line with its checksum, so that the records are read (a line starting with '#' goes as it is, for
// checksums that do not hold); the first byte picks whether the header names history.json or another
// document. Whatever the journal holds, the history opens, and its items are a list the document's strict
// reader takes.
#include "store/history_document.h"
#include "store/history_files.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"

#include "common/digest.h"
#include "common/json.h"

#include "fuzz_history_item.h"
#include "fuzz_work_folder.h"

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

nlohmann::json item(int number) {
  return fuzz::history_item(fuzz::history_item_id("0000000a", number), number, false);
}

const std::string& document() {
  static const std::string text = write_json_pretty(nlohmann::json{item(1), item(2), item(3)});
  return text;
}

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string journal_of(std::string_view input) {
  auto line = [](std::string_view payload) { return sha256_hex(payload) + " " + std::string(payload) + "\n"; };
  const bool of_this_document = input.empty() || (static_cast<unsigned char>(input[0]) & 1) == 0;
  if (!input.empty()) input.remove_prefix(1);
  const std::string named = of_this_document ? fingerprint_text(fingerprint_of(document())) : std::string(64, '0');
  std::string journal = line(write_json_compact(nlohmann::json{{"Document", named}, {"HistoryJournal", 1}}));
  while (!input.empty()) {
    const size_t end = input.find('\n');
    const std::string_view payload = input.substr(0, end);
    journal += payload.starts_with('#') ? std::string(payload.substr(1)) + "\n" : line(payload);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return journal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path folder = fuzz::work_folder("journal") / "data";
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directory(folder);
  const fs::path history = folder / "history.json";
  write(history, document());
  write(folder / "history.json.bak", document());
  write(folder / "history.json.journal", journal_of(std::string_view(reinterpret_cast<const char*>(data), size)));

  auto store = open_history_full_store(history);
  require(store.has_value());
  require(check_history_items_strict(store->items).has_value());
  require(list_entries(*store).has_value());
  return 0;
}
