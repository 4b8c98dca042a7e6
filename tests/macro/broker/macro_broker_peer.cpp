// The program in broker mode, for the broker tests. MACRO_BROKER_PEER_SILENT makes it a broker that never
// connects.
#include "macro/broker/macro_broker.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (std::getenv("MACRO_BROKER_PEER_SILENT") != nullptr) {
    ::sleep(60);
    return 1;
  }
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto status = rararodar::macro_broker_main(arguments);
  return status.value_or(2);
}
