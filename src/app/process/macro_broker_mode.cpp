#include "app/process/macro_broker_mode.h"

#include "app/process/process_entry.h"
#include "macro/broker/macro_broker.h"

namespace rararodar {

static_assert(kBrokerSwitch == kMacroBrokerSwitch, "the entry and the broker must agree on the switch");

int run_macro_broker_mode(std::span<const std::string> arguments) {
  if (arguments.empty()) return kExitBrokerFailure;
  return macro_broker_main(arguments.subspan(1)).value_or(kExitBrokerFailure);
}

}  // namespace rararodar
