#include "ui/test_control_endpoint.h"

namespace rararodar {

// The build without tests has no controls for test automation.
void start_test_control_endpoint(QObject&) {}

std::chrono::milliseconds let_go_delay(std::chrono::milliseconds standard) { return standard; }

void count_let_goes(QQuickWindow&, std::chrono::milliseconds) {}

}  // namespace rararodar
