#pragma once

#include <cstddef>
#include <cstdint>

namespace rararodar {

// What a macro may do. The order is fixed: it sorts capability sets, feeds the definition hash and gives
// each value its number on the wire.
enum class Capability : uint8_t {
  ClipboardRead,
  ClipboardWrite,
  AiTextGeneration,
  UserInteraction,
  FileWrite,
  NetworkHttp,
  NetworkLoopback,
  ProcessExecute,
  ProcessExecuteAdvanced,
  ProcessOpenAdvanced,
};
inline constexpr std::size_t capability_count = 10;

enum class LaunchKind : uint8_t { SafePinned, AdvancedRun, AdvancedOpen };

}  // namespace rararodar
