// libFuzzer target: the records a later start and the owning instance exchange (the request on the channel
// and the endpoint file). Whatever reads must write back to bytes that read as the same record.
#include "resident/resident_endpoint.h"
#include "resident/resident_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rararodar;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto request = parse_resident_request(bytes)) {
    require(request->version == 1 && request->action == "show" && request->owner_process_id != 0);
    auto written = write_resident_request(*request);
    require(written.has_value());
    auto again = parse_resident_request(*written);
    require(again && *again == *request);
  }

  if (auto endpoint = parse_resident_endpoint(bytes)) {
    const bool valid = is_valid_resident_endpoint(*endpoint);
    const auto written = write_resident_endpoint(*endpoint);
    auto again = parse_resident_endpoint(written);
    require(again && *again == *endpoint);
    require(is_valid_resident_endpoint(*again) == valid);
  }
  return 0;
}
