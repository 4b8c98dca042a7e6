#include "common/program_version.h"

namespace rararodar {

// RARARODAR_VERSION is given to this file alone by the build, so a new version rebuilds only it.
std::string_view program_version() { return RARARODAR_VERSION; }

}  // namespace rararodar
