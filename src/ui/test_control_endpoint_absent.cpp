#include "ui/test_control_endpoint.h"

namespace rararodar {

// The build without tests has no controls for test automation.
void start_test_control_endpoint(QObject&) {}

}  // namespace rararodar
