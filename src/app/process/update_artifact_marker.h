#pragma once

// The update-artifact marker the executable carries: 38 ASCII characters and a zero byte, in an ELF
// section of its own so that it is found by searching the file. The program reads it, never interprets it.

#include <cstddef>
#include <string_view>

namespace rararodar {

inline constexpr std::size_t kUpdateArtifactMarkerSize = 39;
inline constexpr std::string_view kUpdateArtifactMarkerSection = ".rararodar.update_artifact";

extern const char kUpdateArtifactMarker[kUpdateArtifactMarkerSize];

// Reads the marker's first byte through a volatile read, which the build may not remove, and drops it:
// this keeps the marker in the linked executable.
void touch_update_artifact_marker();

}  // namespace rararodar
