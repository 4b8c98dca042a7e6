// libFuzzer target: the macro definition files and the documents of the stores that list them (the
// native macros, the custom AI commands and the runtime transformations). Every reader takes the same input;
// a definition that interprets hashes to one canonical digest, and a store document that reads writes back
// to one that reads the same.
#include "macro/definitions/custom_ai_commands_document.h"
#include "macro/definitions/definition_v2.h"
#include "macro/definitions/definition_wire.h"
#include "macro/definitions/native_macro_store.h"
#include "macro/definitions/native_macros_document.h"
#include "macro/definitions/runtime_definitions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace rararodar;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool is_definition_hash(std::string_view text) {
  constexpr std::string_view prefix = "sha256:";
  if (text.size() != prefix.size() + 64 || !text.starts_with(prefix)) return false;
  return std::ranges::all_of(text.substr(prefix.size()),
                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void check_definition(std::string_view bytes) {
  auto wire = read_definition_wire(bytes);
  if (!wire) return;
  auto definition = parse_definition_v2(*wire);
  if (!definition) return;
  auto hash = compute_definition_hash(*definition);
  if (!hash) return;
  require(is_definition_hash(*hash));
  auto again = compute_definition_hash(*parse_definition_v2(*wire));
  require(again && *again == *hash);
}

void check_native_macros(std::string_view bytes) {
  auto macros = parse_macro_commands(bytes);
  if (!macros) return;
  std::vector<NativeMacroEntry> entries;
  for (const auto& [id, entry] : *macros) entries.push_back(entry);
  auto again = parse_macro_commands(write_native_macros_document(entries));
  require(again && *again == *macros);
}

void check_custom_ai_commands(std::string_view bytes) {
  auto stored = read_custom_ai_commands_document(bytes);
  if (!stored) return;
  auto again = read_custom_ai_commands_document(write_custom_ai_commands_document(*stored));
  require(again && again->commands == stored->commands && again->deleted_ids == stored->deleted_ids);
}

void check_runtime_transformations(std::string_view bytes) {
  auto document = parse_runtime_transformations(bytes);
  if (!document) return;
  (void)build_runtime_definitions("/nonexistent/runtime-transformations.json", *document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_definition(bytes);
  check_native_macros(bytes);
  check_custom_ai_commands(bytes);
  check_runtime_transformations(bytes);
  return 0;
}
