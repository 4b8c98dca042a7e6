#include "app/process/update_artifact_marker.h"

namespace rararodar {

static_assert(sizeof("Rararodar.Executable.UpdateArtifact.v1") == kUpdateArtifactMarkerSize);

// `used` and `retain` keep the section through the compiler and through the linker's garbage collection.
[[gnu::used, gnu::retain,
  gnu::section(".rararodar.update_artifact")]] const char kUpdateArtifactMarker[kUpdateArtifactMarkerSize] =
    "Rararodar.Executable.UpdateArtifact.v1";

void touch_update_artifact_marker() {
  const volatile char* marker = kUpdateArtifactMarker;
  (void)marker[0];
}

}  // namespace rararodar
