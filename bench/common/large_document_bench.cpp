// A large JSON document as the history keeps it: 2,000 objects with a 30 KB text each (about 60 MB).
// - BM_ReadLargeDocumentFile: read_file_bounded of the document from a temporary file.
// - BM_ParseLargeDocument: read_json of the whole document; the counters give what its strings hold
//   (text bytes and capacity), so slack left in them shows.
// - BM_WritePrettyDocument: write_json_pretty_array of the parsed items, as a history save writes them;
//   argument 0 is the large document, 1 the same shape with 10,000 items of 200 bytes, where the cost of
//   the layout itself shows.
#include "common/atomic_file.h"
#include "common/json.h"
#include "bench/support/large_text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kItems = 2'000;
constexpr size_t kItemBytes = 30 * 1024;

std::string large_text(int number) { return bench::large_text(number, kItemBytes); }

// Built on the first call and then shared by the parse and file-read benchmarks. Both call it
// before their loops, so building it is not timed.
const std::string& large_document() {
  static const std::string document = [] {
    json items = json::array();
    for (int i = 0; i < kItems; ++i) {
      char id[40];
      // The number is padded to 12 digits, so the id is 36 characters for every item and fits the
      // buffer with its terminator.
      std::snprintf(id, sizeof(id), "5b1e0c9a-0000-4000-8000-%012d", i);
      items.push_back({{"Id", id},
                       {"Timestamp", "2024-05-01T12:34:56.789"},
                       {"IsPinned", false},
                       {"OriginalClipboardData", {{"DataType", 1}, {"HtmlData", nullptr}, {"TextData", large_text(i)}}}});
    }
    return write_json_pretty(items);
  }();
  return document;
}

JsonReadOptions large_document_options() {
  JsonReadOptions options;
  // 67,108,864 bytes, against 61,440,000 bytes of item text plus the JSON around it. Raising the
  // item count or size soon needs a higher limit here and in the file read below.
  options.max_bytes = 64 << 20;
  return options;
}

// Bytes used against bytes reserved. Short strings report their inline buffer as capacity, so a
// small difference remains even when nothing was over-allocated.
struct StringFootprint {
  size_t size = 0;
  size_t capacity = 0;
};

// Walks arrays and objects recursively. Iterating an object yields its values, so keys are not
// counted; numbers, booleans and nulls add nothing.
void add_strings(const json& value, StringFootprint& footprint) {
  if (value.is_string()) {
    // Taken by reference because a copy could have a different capacity from the parsed string.
    const auto& text = value.get_ref<const std::string&>();
    footprint.size += text.size();
    footprint.capacity += text.capacity();
  } else if (value.is_structured()) {
    for (const auto& child : value) add_strings(child, footprint);
  }
}

void BM_ParseLargeDocument(benchmark::State& state) {
  const std::string& document = large_document();
  const JsonReadOptions options = large_document_options();
  StringFootprint footprint;
  for (auto _ : state) {
    auto value = read_json(document, options);
    if (!value) {
      state.SkipWithError("the document did not parse");
      return;
    }
    // The walk over all strings is kept out of the parse time. The parsed value is freed at the
    // end of the loop body, after timing resumes, so its release is included.
    state.PauseTiming();
    // Reset on each pass, so the counters describe one document and not the sum of five.
    footprint = {};
    add_strings(*value, footprint);
    state.ResumeTiming();
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
  state.counters["text_MB"] = static_cast<double>(footprint.size) / 1e6;
  state.counters["capacity_MB"] = static_cast<double>(footprint.capacity) / 1e6;
}
BENCHMARK(BM_ParseLargeDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

// Items of the same shape as in the large document, but as a vector of separate values, the form
// the array writer is given.
std::vector<json> items_of(int count, size_t text_bytes) {
  std::vector<json> items;
  for (int i = 0; i < count; ++i) {
    char id[40];
    std::snprintf(id, sizeof(id), "5b1e0c9a-0000-4000-8000-%012d", i);
    items.push_back({{"Id", id},
                     {"Timestamp", "2024-05-01T12:34:56.789"},
                     {"IsPinned", false},
                     {"OriginalClipboardData",
                      {{"DataType", 1}, {"HtmlData", nullptr}, {"TextData", bench::large_text(i, text_bytes)}}}});
  }
  return items;
}

void BM_WritePrettyDocument(benchmark::State& state) {
  // The second shape holds only 2,000,000 bytes of text in five times as many items, so structure
  // makes up a much larger share of the output.
  const std::vector<json> items = state.range(0) == 0 ? items_of(kItems, kItemBytes) : items_of(10'000, 200);
  size_t written = 0;
  for (auto _ : state) {
    std::string text = write_json_pretty_array(items);
    // The same items are written each time, so the last size stands for every iteration when
    // throughput is computed from output bytes.
    written = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written));
}
BENCHMARK(BM_WritePrettyDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadLargeDocumentFile(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "rararodar-large-document-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
  fs::path folder = ::mkdtemp(pattern.data());
  fs::path file = folder / "document.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first read.
  std::ofstream(file, std::ios::binary) << large_document();
  for (auto _ : state) {
    auto bytes = read_file_bounded(file, 64 << 20);
    if (!bytes) {
      state.SkipWithError("the document could not be read");
      // Leaves the loop without returning, so the folder is still removed.
      break;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(large_document().size()));
  fs::remove_all(folder);
}
BENCHMARK(BM_ReadLargeDocumentFile)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace rararodar
