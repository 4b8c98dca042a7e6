// Opening a large history, appending to it and searching its list.
#include "common/digest.h"
#include "common/json.h"
#include "store/history_asset_ledger.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store/history_list_helpers.h"
#include "store/image_asset.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string item_id(int number) {
  char buffer[40];
  // Pads the number to 12 digits, so 7 ends in 000000000007 and the id has the 36 characters of a
  // UUID, which fit the buffer with the terminator.
  std::snprintf(buffer, sizeof(buffer), "5b1e0c9a-0000-4000-8000-%012d", number);
  return buffer;
}

// About 300 characters of varied text per item, like ordinary copied sentences.
std::string sample_text(int number) {
  std::string text = "Item " + std::to_string(number) + ": ";
  static const char* words[] = {"clipboard", "history", "meeting", "notes", "release", "draft", "report",
                                "東京", "資料", "invoice", "address", "the", "quick", "brown", "fox"};
  // size() counts bytes, and the Japanese words take three per character, so those texts have
  // fewer than 300 characters.
  for (int i = 0; text.size() < 300; ++i) {
    // Steps of 3 through 15 words visit only five of them, chosen by number % 3. Item 2 starts at
    // index 14 and goes on with 2, 5, 8 and 11, so "fox" is in every third text.
    text += words[(number * 7 + i * 3) % 15];
    text += ' ';
  }
  return text;
}

// A null text makes an image record, with 4 in DataType and Formats instead of 1. The braces are
// evaluated from left to right, so both is_null() checks run before text is moved away.
json record(json text, json image_path) {
  return {{"DataType", text.is_null() ? 4 : 1}, {"FilePathsData", json::array()}, {"Formats", text.is_null() ? 4 : 1},
          {"HtmlData", nullptr}, {"ImageFilePath", std::move(image_path)}, {"TextData", std::move(text)},
          {"UnknownFormats", json::array()}};
}

// OriginalDataType must stay ahead of OriginalClipboardData, which moves original away.
// ContentHash is made from the number, so it differs from item to item.
json item(int number, json original) {
  return {{"Id", item_id(number)}, {"Timestamp", "2024-05-01T12:34:56.789"}, {"TransformationName", "クリップボード取得"},
          {"OriginalDataType", original["DataType"]}, {"OriginalClipboardData", std::move(original)},
          {"ResultDataType", nullptr}, {"ResultClipboardData", nullptr}, {"IsPinned", false},
          {"ContentHash", sha256_hex(std::to_string(number))}, {"ContentHashVersion", 2}};
}

// A new temporary directory that is deleted with all its contents at the end of the scope. Pass it
// by reference: the destructor of a copy would delete the directory while it is still in use.
// Declare it before the store, so that the store is released first.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "rararodar-history-bench-XXXXXX").string();
    // mkdtemp fills in the name inside pattern and returns a pointer into it; path_ takes its own
    // copy before pattern goes away.
    path_ = ::mkdtemp(pattern.data());
  }
  ~BenchFolder() { fs::remove_all(path_); }
  fs::path history() const { return path_ / "history.json"; }

 private:
  fs::path path_;
};

// The stream is flushed and closed on return, so a store opened next finds the whole file.
void write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void make_text_history(const BenchFolder& folder, int count) {
  std::vector<json> items;
  for (int i = 0; i < count; ++i) items.push_back(item(i, record(sample_text(i), nullptr)));
  write(folder.history(), write_json_pretty(json(items)));
}

// Items whose image assets (64 x 64 pixels) are in place with committed ledgers.
void make_image_history(const BenchFolder& folder, int count) {
  // Opened before history.json is written, for its images_dir and ledger_dir; write creates no
  // directories, so both must exist by then.
  auto store = open_history_full_store(folder.history());
  std::vector<json> items;
  for (int i = 0; i < count; ++i) {
    // One byte value fills the whole image and repeats after 256 items: items 0 and 256 have equal
    // pixels but their own asset files. A row is 64 * 4 = 256 bytes, the stride passed below.
    std::vector<std::byte> pixels(64 * 64 * 4, std::byte(i & 0xFF));
    auto image = *make_bgra8_image(std::move(pixels), 64, 64, 256, "image/bgra8", 64u << 20);
    auto bytes = *encode_image_asset(image);
    char guid[40];
    std::snprintf(guid, sizeof(guid), "ABCDEF00-0000-4000-8000-%012d", i);
    // The hash covers the encoded bytes that go to disk, not the raw pixels. The asset, its
    // temporary name and the ledger file share one guid.
    AssetLedger ledger{"history-asset-ledger-v1", std::string(guid) + ".bmp",
                       "." + std::string(guid) + ".bmp." + guid + ".tmp", sha256_hex(bytes),
                       AssetLedgerState::DocumentCommitted};
    write(store->images_dir / ledger.asset, bytes);
    write(store->ledger_dir / (std::string(guid) + ".json"), serialize_asset_ledger(ledger));
    items.push_back(item(i, record(nullptr, (store->images_dir / ledger.asset).string())));
  }
  // Written last, when the assets and ledgers its items refer to are in place.
  write(folder.history(), write_json_pretty(json(items)));
}

void BM_OpenTextHistory(benchmark::State& state) {
  BenchFolder folder;
  make_text_history(folder, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto store = open_history_full_store(folder.history());
    if (!store) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(store);
    state.PauseTiming();  // the store lives for the whole program; its release is not part of opening
    // Assigning an error destroys the open store while the timer is paused.
    store = std::unexpected(HistoryFullStoreError::invalid());
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(fs::file_size(folder.history()) / 1024) + " KiB document");
}
BENCHMARK(BM_OpenTextHistory)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_OpenImageHistory(benchmark::State& state) {
  BenchFolder folder;
  make_image_history(folder, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto store = open_history_full_store(folder.history());
    if (!store) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(store);
    state.PauseTiming();
    store = std::unexpected(HistoryFullStoreError::invalid());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenImageHistory)->Arg(1'000)->Unit(benchmark::kMillisecond);

// One captured text appended to a full history of 10,000 items (the oldest is trimmed each time).
void BM_AppendToFullHistory(benchmark::State& state) {
  BenchFolder folder;
  // As many items as the limit given to append_item, so the history stays the same size and each
  // append meets the same load.
  make_text_history(folder, 10'000);
  auto store = open_history_full_store(folder.history());
  // Well above the numbers in the document, so that no appended id or text repeats one already
  // there.
  int next = 100'000;
  for (auto _ : state) {
    ++next;
    auto data = *assemble_clipboard_data("appended " + std::to_string(next), std::nullopt, std::nullopt, {}, {});
    auto outcome = append_item(*store, item_id(next), "2024-05-02T00:00:00", data, nullptr, "クリップボード取得", 10'000);
    if (!outcome) state.SkipWithError("append failed");
  }
}
BENCHMARK(BM_AppendToFullHistory)->Unit(benchmark::kMillisecond);

// A three-letter query over the list of 10,000 entries.
void BM_SearchHistoryList(benchmark::State& state) {
  BenchFolder folder;
  make_text_history(folder, 10'000);
  auto store = open_history_full_store(folder.history());
  // Listed once, outside the loop, so that only the matching is timed.
  auto entries = *list_entries(*store);
  size_t matches = 0;
  for (auto _ : state) {
    // Starts again in each pass, so the label gives the matches of one pass and not their sum.
    matches = 0;
    // The texts hold the word as "fox", in 3,333 of the 10,000 items, so the count in the label
    // also shows whether case was ignored.
    for (const auto& entry : entries) matches += history_entry_matches_search(entry, "Fox") ? 1 : 0;
    benchmark::DoNotOptimize(matches);
  }
  state.SetLabel(std::to_string(matches) + " matches");
}
BENCHMARK(BM_SearchHistoryList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
