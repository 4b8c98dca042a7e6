// libFuzzer target: the approval file of advanced process launches, its envelope and the payload sealed in
// it. The input is read both as an envelope (whose sealed text, with unsealing left out, is read as the
// payload) and as a payload; a payload that reads writes back to the same text and the same record.
#include "macro/trust/approval_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace rararodar;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_payload(std::string_view text) {
  auto payload = read_approval_payload(text);
  if (!payload) return;
  const std::string written = serialize_approval_payload(*payload);
  auto again = read_approval_payload(written);
  require(again && *again == *payload);
  require(serialize_approval_payload(*again) == written);
  (void)validate_approval_payload(*payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto sealed = read_approval_envelope(bytes)) check_payload(*sealed);
  check_payload(bytes);
  return 0;
}
