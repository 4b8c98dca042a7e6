#pragma once

#include <QObject>
#include <QQuickWindow>

#include <chrono>

namespace rararodar {

// In the build that has the tests, and only when RARARODAR_TEST_CONTROL_SOCKET names a path, answers where
// named controls are on the screen at that path (ControlLocatorServer) for as long as `owner` lives. The
// build scripts/run makes compiles an empty body here and never looks at the variable.
void start_test_control_endpoint(QObject& owner);

// How long a hidden window waits before it lets its content go: `standard`, or in the build that has the tests
// the milliseconds RARARODAR_TEST_LET_GO_MS gives, so that a test hides past the let-go without a long wait.
[[nodiscard]] std::chrono::milliseconds let_go_delay(std::chrono::milliseconds standard);
// In the build that has the tests, counts the hides of `window` that lasted past a let-go of `delay`, for the
// control socket's "let-go-count": a test then waits for the let-go itself, not for a time.
void count_let_goes(QQuickWindow& window, std::chrono::milliseconds delay);

}  // namespace rararodar
