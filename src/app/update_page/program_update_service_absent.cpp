#include "app/update_page/program_update_service.h"

namespace rararodar {

std::expected<CreatedUpdateService, UpdateErrorKind> program_update_service() { return new_update_service(); }

}  // namespace rararodar
