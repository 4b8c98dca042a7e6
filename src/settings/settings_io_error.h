#pragma once

#include "settings/settings_error.h"

#include "common/atomic_file.h"

namespace rararodar {

// A failed read of a settings file as Io (the file or folder missing, a link, not a regular file, ...).
SettingsError settings_error_from_read(ReadFileError error);

// A failed atomic write: WriteRejected when the final replace step failed, Io otherwise.
SettingsError settings_error_from_write(const IoError& error);

}  // namespace rararodar
