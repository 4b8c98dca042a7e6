#pragma once

// Engines that only one transformation uses (text recognition, QR codes) live in libraries of their own,
// opened the first time they are needed: a program that never runs them never maps them.

#include <cstdint>
#include <expected>
#include <string_view>

namespace rararodar {

enum class EngineLibraryError : uint8_t { not_found, symbol_missing };

// The address of `symbol` in the engine library `file_name` (a bare file name). The library is looked for
// beside the running executable, then in the folder the build put it in; it is opened once per process and
// stays open.
[[nodiscard]] std::expected<void*, EngineLibraryError> engine_library_symbol(std::string_view file_name,
                                                                             const char* symbol);

}  // namespace rararodar
