// The transformation list is rebuilt on the UI thread after every clipboard change and every search
// keystroke: measured with many runtime definitions, a search text and a large JSON input (whose
// suggestion parses it).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/transformation_list.h"

namespace rararodar {
namespace {

// Times build_transformation_list against a registry filled with a chosen number of custom AI
// definitions and macros. Sources sets up the registry together with the two entry vectors, and
// BM_TransformationList hands all three over in one TransformationListSources. The benchmark
// arguments pick the definition count, whether the query is "json" or empty, and the input size;
// all of this is prepared before the timed loop.
struct Sources {
  explicit Sources(int definitions) {
    auto created = create_transformation_registry(0);
    registry = std::move(*created);
    CustomAiDefinitionIds ids;
    MacroFormats formats;
    for (int i = 0; i < definitions; ++i) {
      const std::string id = "custom." + std::to_string(i);
      custom_ai.push_back({id, "命令 " + std::to_string(i), "Description " + std::to_string(i), true, false});
      ids.insert(id);
      macros.push_back({"macro." + std::to_string(i), "Macro " + std::to_string(i), true, false});
      formats["macro." + std::to_string(i)] = {"Text"};
    }
    registry->set_custom_ai_definition_ids(std::move(ids));
    registry->set_macro_formats(std::move(formats));
    registry->set_macros_enabled(true);
  }
  std::unique_ptr<TransformationRegistry> registry;
  std::vector<CustomAiListEntry> custom_ai;
  std::vector<RuntimeMacroListEntry> macros;
};

// Needs at least 2 bytes: below that the loop adds no record and the last step would overwrite the
// opening bracket.
ClipboardData json_text(size_t bytes) {
  std::string text = "[";
  while (text.size() < bytes) text += "{\"key\": \"value\", \"n\": 12345},";
  // Every record ends in a comma, so the last one is turned into the closing bracket.
  text.back() = ']';
  return *assemble_clipboard_data(std::move(text), std::nullopt, std::nullopt, {}, {});
}

void BM_TransformationList(benchmark::State& state) {
  const Sources sources(static_cast<int>(state.range(0)));
  const std::string query = state.range(1) != 0 ? "json" : "";
  // The macro with the id "macro.3" is made only from 4 definitions up, so the runs with 0
  // definitions carry a pin without a macro entry.
  const std::vector<std::string> pinned{"text.case.upper", "Macro::macro.3"};
  const std::optional<ClipboardData> input =
      state.range(2) > 0 ? std::optional(json_text(static_cast<size_t>(state.range(2)))) : std::nullopt;
  const TransformationListSources list_sources{*sources.registry, sources.custom_ai, sources.macros, {}};
  for (auto _ : state) {
    auto built = build_transformation_list(list_sources, query, input ? &*input : nullptr, pinned, "text.case.upper");
    benchmark::DoNotOptimize(built);
  }
}
// definitions, query on, input bytes
BENCHMARK(BM_TransformationList)
    ->Args({0, 0, 0})
    ->Args({64, 0, 0})
    ->Args({64, 1, 0})
    ->Args({0, 0, 1 << 10})
    ->Args({0, 0, 1 << 20})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rararodar
