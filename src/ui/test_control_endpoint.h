#pragma once

#include <QObject>

namespace rararodar {

// In the build that has the tests, and only when RARARODAR_TEST_CONTROL_SOCKET names a path, answers where
// named controls are on the screen at that path (ControlLocatorServer) for as long as `owner` lives. The
// build scripts/run makes compiles an empty body here and never looks at the variable.
void start_test_control_endpoint(QObject& owner);

}  // namespace rararodar
