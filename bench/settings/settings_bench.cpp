/*
 * Measures settings in memory and on disk: bytes loaded into a validated record, a record written
 * into a document and rendered, and a whole save. The in-memory benchmarks share one enlarged
 * document, while the save starts from the defaults in a temporary folder and passes one
 * SettingsStore from save to save.
 */
#include "settings/settings_reader.h"
#include "settings/settings_repair.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace rararodar {
namespace {

// A settings file with the 35 keys and a realistic amount of other data (pins and policy rows).
std::string typical_settings_bytes() {
  SettingsDocument document = build_default_settings_document().value();
  for (int i = 0; i < 64; ++i) document.root["PinnedTransformationIds"].push_back("text.transform." + std::to_string(i));
  for (int i = 0; i < 32; ++i) {
    document.root["ApprovedNetworkPolicies"].push_back(
        {{"Name", "policy " + std::to_string(i)}, {"UrlPattern", "https://api.example/v1/*"}, {"AllowedMethods", {"GET", "POST"}}});
  }
  return render_settings_json(document).value();
}

void BM_LoadAndReadRecord(benchmark::State& state) {
  std::string bytes = typical_settings_bytes();
  // Loading and validation are timed together; the bytes are rendered once, before the loop.
  for (auto _ : state) {
    auto document = load_settings_bytes(bytes);
    auto record = parse_and_validate_settings(*document);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadAndReadRecord);

void BM_WriteAndRender(benchmark::State& state) {
  SettingsDocument document = load_settings_bytes(typical_settings_bytes()).value();
  AppSettings settings = parse_and_validate_settings(document).value();
  settings.window_width = 1280;
  for (auto _ : state) {
    auto written = write_settings_json(document, settings);
    auto rendered = render_settings_json(*written);
    benchmark::DoNotOptimize(rendered);
  }
}
BENCHMARK(BM_WriteAndRender);

// A whole save: validation, external-change check, backup copy, atomic replace with fsync, read-back.
void BM_Save(benchmark::State& state) {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a string
  // literal.
  char pattern[] = "/tmp/rararodar-settings-bench-XXXXXX";
  std::filesystem::path folder = ::mkdtemp(pattern);
  auto path = folder / "settings.json";
  // Creates the first file; its outcome carries the store that the saves below work on.
  auto outcome = write_json_with_backup(path, build_default_settings_document().value(), kFreshInstallTag);
  SettingsStore store = std::move(outcome->store);
  uint64_t width = 1000;
  for (auto _ : state) {
    // Starts from the store's current document, so this parse is part of the measured time.
    AppSettings settings = parse_and_validate_settings(store.document).value();
    // Runs from 400 to 2,399: the first save gets 1001 + 400 = 1,401, and a width of 2,000 wraps
    // to 400. Neighbouring values differ, so each save has a change to write.
    settings.window_width = ++width % 2000 + 400;
    auto saved = save_settings_document(store, write_settings_json(store.document, settings).value());
    if (!saved) state.SkipWithError(describe(saved.error()).c_str());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
