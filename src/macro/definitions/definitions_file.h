#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace rararodar {

// The stores' and runtime document's bounded read: a regular file that is no link, 1 to 1,048,576 bytes.
enum class DefinitionsFileError { NotFound, Invalid, Io };
inline constexpr size_t max_definitions_file_bytes = 1'048'576;

[[nodiscard]] std::expected<std::string, DefinitionsFileError> read_definitions_file(const std::filesystem::path& path);

}  // namespace rararodar
