#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/file_descriptor.h"
#include "net/resolved_address.h"

namespace rararodar::test {

// Sockets on 127.0.0.1 for connection tests; nothing here reaches beyond the machine.
class LoopbackListener {
 public:
  // `backlog` 0 with `fill_queue` makes a listener whose queue is full: later connects stay pending.
  explicit LoopbackListener(int backlog = 16, bool fill_queue = false, std::array<uint8_t, 4> ip = {127, 0, 0, 1},
                            uint16_t port = 0);
  uint16_t port() const { return port_; }
  // The next accepted connection (blocking), or an invalid descriptor when none came within `wait_ms`.
  FileDescriptor accept(int wait_ms = 5000);

 private:
  FileDescriptor socket_;
  uint16_t port_ = 0;
  std::array<uint8_t, 4> ip_;
  std::vector<FileDescriptor> fillers_;
};

ResolvedAddress loopback_v4();
// A port on 127.0.0.1 with nothing listening.
uint16_t closed_port();
// Open descriptors of this process.
int count_open_descriptors();
// CPU time this thread has used, in milliseconds.
double thread_cpu_ms();

}  // namespace rararodar::test
