/*
 * Times two passes over one script filled close to max_script_bytes: inferring its capabilities,
 * and hashing a definition that carries it as its source. Both benchmarks build their input before
 * the timed loop, so only the pass itself is measured.
 */
#include "macro/definitions/capability_inference.h"
#include "macro/definitions/definition_v2.h"

#include <benchmark/benchmark.h>

#include <string>

namespace rararodar {
namespace {

// A script near the size limit made of ordinary statements, host calls, strings, comments and templates.
std::string largest_script() {
  // Puts a host call inside a template substitution and a quoted member access beside dotted ones,
  // so inference meets more than plain identifiers.
  const std::string chunk =
      "let t = clip.readText(); // read\n"
      "const s = `line ${t.length} ${ai.prompt(\"x\" + t)}`;\n"
      "/* block */ if (s['length'] > 3) { clip.writeText(s.toUpperCase()); }\n";
  // Adds whole chunks only: the script never passes max_script_bytes, and falls short of it by
  // less than one chunk.
  std::string script;
  while (script.size() + chunk.size() <= max_script_bytes) script += chunk;
  return script;
}

void BM_InferScriptCapabilities(benchmark::State& state) {
  const std::string script = largest_script();
  for (auto _ : state) benchmark::DoNotOptimize(infer_script_capabilities(script));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_InferScriptCapabilities);

void BM_DefinitionHashOfTheLargestScript(benchmark::State& state) {
  InterpretedDefinition definition;
  definition.macro_id = "bench";
  definition.macro_schema_version = 1;
  definition.input_types = {"Text"};
  definition.input_type = "Text";
  definition.output_type = "Text";
  definition.risk_level = "Medium";
  definition.declared_capabilities = {Capability::ClipboardRead, Capability::ProcessExecute};
  definition.source = JavaScriptSource{largest_script()};
  for (auto _ : state) benchmark::DoNotOptimize(compute_definition_hash(definition));
}
BENCHMARK(BM_DefinitionHashOfTheLargestScript);

}  // namespace
}  // namespace rararodar
