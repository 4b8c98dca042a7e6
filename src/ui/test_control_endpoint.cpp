#include "ui/test_control_endpoint.h"

#include <cstdio>
#include <cstdlib>

#include "ui/control_locator_server.h"

namespace rararodar {

void start_test_control_endpoint(QObject& owner) {
  const char* path = std::getenv("RARARODAR_TEST_CONTROL_SOCKET");
  if (path == nullptr || *path == '\0') return;
  if (auto listening = ControlLocatorServer::listen(QString::fromLocal8Bit(path), &owner); !listening) {
    std::fprintf(stderr, "rararodar: the test control socket could not listen: %s\n",
                 listening.error().toLocal8Bit().constData());
  }
}

}  // namespace rararodar
