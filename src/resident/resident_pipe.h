#pragma once

// Both ends of the exchange by which a later start asks the owning instance to show its window.
//   server: nonce (32 bytes)   client: request JSON (1..512)   server: "ok"   client: "done"
// The server answers "ok" only after the resident bridge has shown the window, and "wt" from a start that was
// refused and waits for its message to be read.

#include "common/file_descriptor.h"
#include "platform/authenticated_channel.h"
#include "resident/one_slot_channel.h"
#include "resident/resident_command.h"

#include <memory>
#include <string>

namespace rararodar {

// The pipe server's stop request: a flag every wait of an exchange looks at, and a descriptor that the
// server sleeps on between clients, so an idle server wakes only for a client or its stop.
class ResidentPipeStop {
 public:
  // Nothing when the system gives no descriptor for it.
  static std::shared_ptr<ResidentPipeStop> make();
  void raise();
  [[nodiscard]] bool raised() const { return flag_.load() != 0; }
  [[nodiscard]] const CancelFlagByte& flag() const { return flag_; }
  [[nodiscard]] int descriptor() const { return wake_.get(); }

 private:
  explicit ResidentPipeStop(FileDescriptor wake) : wake_(std::move(wake)) {}
  CancelFlagByte flag_{0};
  FileDescriptor wake_;
};

struct ResidentPipeServer {
  ChannelServer server;
  ProcessIdentity self;
  std::shared_ptr<ResidentPipeStop> stop;  // raised by release
  OneSlotSender<uint8_t> ready;          // 255 once the server runs
  ResidentCommandSender commands;
};

// Thread body: serves one client at a time until stopped.
void serve_resident_pipe(ResidentPipeServer server);

// One exchange with an accepted client. False when the client was dropped without "ok".
bool serve_resident_exchange(AuthenticatedPipe& client, const ProcessIdentity& self, const CancelFlagByte& stop,
                             const ResidentCommandSender& commands);

enum class ForwardAnswer : uint8_t { shown, owner_start_waiting, failed };

// The client side on a connected end; shown only on "ok" from the same owner process as verified before.
[[nodiscard]] ForwardAnswer forward_show_request(AuthenticatedPipe& pipe, uint32_t owner_process_id,
                                        uint64_t owner_started_utc_ticks, const ProcessIdentity& owner);

}  // namespace rararodar
