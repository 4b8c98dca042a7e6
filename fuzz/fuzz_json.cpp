// libFuzzer target: the JSON formatter must give "invalid_json" or its pretty form, agree with the shared
// reader and writer of common/json.h on every input, and format its own output to itself.
#include "common/json.h"
#include "transform/json_text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto formatted = rararodar::format_json_text(text);
  if (!formatted) {
    if (formatted.error() != "invalid_json") std::abort();
  } else {
    const auto again = rararodar::format_json_text(*formatted);
    if (!again || *again != *formatted) std::abort();
  }
  rararodar::JsonReadOptions options;
  options.max_bytes = size;
  const auto any = rararodar::format_any_json_value(text);
  const auto reference = rararodar::read_json(text, options);
  if (any.has_value() != reference.has_value()) std::abort();
  if (any && *any != rararodar::write_json_pretty(*reference)) std::abort();
  return 0;
}
