#pragma once

#include "macro/channel/broker_packet.h"
#include "macro/channel/script_run_services.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rararodar {

// What a process service for one advanced run is made from: the run was authorized before it is asked for.
struct AdvancedRunTicket {
  std::string macro_id;
  std::string definition_hash;
  Bytes16 consent_epoch{};
  RunCancelFlag cancel;
  std::shared_ptr<const std::atomic<uint64_t>> generation;
  uint64_t generation_at_start = 0;
};

// Made once per run that uses an advanced process function; none means the run cannot start programs.
using ProcessServiceFactory = std::function<std::unique_ptr<ProcessService>(const AdvancedRunTicket&)>;

}  // namespace rararodar
