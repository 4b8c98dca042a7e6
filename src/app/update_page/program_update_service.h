#pragma once

// The update service the running program uses. The build that has the tests also reads the feed and the
// package from a local folder when RARARODAR_TEST_UPDATE_FOLDER names one, so journeys can stage an update
// and hand it to the installer; the build scripts/run makes never looks at the variable.

#include <expected>

#include "net/update_service.h"

namespace rararodar {

[[nodiscard]] std::expected<CreatedUpdateService, UpdateErrorKind> program_update_service();

}  // namespace rararodar
