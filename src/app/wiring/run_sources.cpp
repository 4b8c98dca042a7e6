#include "app/wiring/run_sources.h"

#include <ctime>

namespace rararodar {

namespace {

int32_t local_offset_seconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace

std::shared_ptr<TransformationRegistry> make_program_registry(bool ai_transport_available) {
  auto registry = create_transformation_registry(local_offset_seconds());
  if (!registry) return nullptr;
  std::shared_ptr<TransformationRegistry> shared = std::move(*registry);
  shared->set_ai_transport_available(ai_transport_available);
  return shared;
}

}  // namespace rararodar
