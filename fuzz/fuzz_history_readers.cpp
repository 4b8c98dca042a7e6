// libFuzzer target: the parallel history reader takes exactly the top-level arrays the serial reader takes,
// and gives the same value for each.
#include "store/history_json_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr size_t kMaxElements = 10'000;
  const auto serial = rararodar::parse_history_json_serially(text);
  const bool serial_takes = serial && serial->is_array() && serial->size() <= kMaxElements;
  for (size_t threads : {1, 3}) {
    const auto parallel = rararodar::parse_history_array_in_parallel(text, threads, kMaxElements);
    if (parallel.has_value() != serial_takes) std::abort();
    if (parallel && *parallel != *serial) std::abort();
  }
  return 0;
}
