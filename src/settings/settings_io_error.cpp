#include "settings/settings_io_error.h"

namespace rararodar {

SettingsError settings_error_from_read(ReadFileError error) {
  switch (error) {
    case ReadFileError::NotFound:
      return SettingsError::io(std::make_error_code(std::errc::no_such_file_or_directory));
    case ReadFileError::IsLink:
      return SettingsError::io(std::make_error_code(std::errc::too_many_symbolic_link_levels), "link refused");
    case ReadFileError::NotRegular:
      return SettingsError::io(std::make_error_code(std::errc::invalid_argument), "not a regular file");
    case ReadFileError::TooLarge:
      return SettingsError::io(std::make_error_code(std::errc::file_too_large));
    case ReadFileError::Io:
      break;
  }
  return SettingsError::io(std::make_error_code(std::errc::io_error));
}

SettingsError settings_error_from_write(const IoError& error) {
  // The writer names the failing call first; only the rename is the replace step.
  if (error.message.starts_with("rename")) return SettingsError::write_rejected(error.code, error.message);
  return SettingsError::io(error.code, error.message);
}

}  // namespace rararodar
