#pragma once

// The home page's keys: the transformation list's key table picks the action, and the page's own
// handlers do it.

#include <memory>
#include <string_view>

#include "app/home_page/home_page_services.h"
#include "app/home_page/transformation_run_handlers.h"
#include "ui/home_page.h"

namespace rararodar {

// One key on the home page: a digit or Alt+M selects (a digit also runs), the arrows move the selection,
// Return runs the selected transformation on the page's input and P turns its pin. Whether the key was
// the page's.
bool home_key_pressed(const std::shared_ptr<TransformationRunContext>& context, HomePage page,
                      const HomePageServices& services, std::string_view key, bool ctrl, bool alt);

}  // namespace rararodar
