#include "macro/definitions/definitions_file.h"

#include "common/atomic_file.h"

namespace rararodar {

std::expected<std::string, DefinitionsFileError> read_definitions_file(const std::filesystem::path& path) {
  auto bytes = read_file_bounded(path, max_definitions_file_bytes);
  if (!bytes) {
    switch (bytes.error()) {
      case ReadFileError::NotFound: return std::unexpected(DefinitionsFileError::NotFound);
      case ReadFileError::Io: return std::unexpected(DefinitionsFileError::Io);
      case ReadFileError::IsLink:
      case ReadFileError::NotRegular:
      case ReadFileError::TooLarge: return std::unexpected(DefinitionsFileError::Invalid);
    }
  }
  if (bytes->empty()) return std::unexpected(DefinitionsFileError::Invalid);
  return std::move(*bytes);
}

}  // namespace rararodar
