#include "net/name_resolver.h"

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "common/thread_name.h"
#include "net/worker_channel.h"

namespace rararodar {
namespace {

using AddressList = std::vector<ResolvedAddress>;

using LookupChannel = WorkerChannel<NetResult<AddressList>>;

// Gives the thread slot back on every path, the thread's failure to start included.
class SlotHold {
 public:
  explicit SlotHold(std::shared_ptr<std::atomic<uint64_t>> slots) : slots_(std::move(slots)) {}
  SlotHold(SlotHold&& other) noexcept : slots_(std::move(other.slots_)) {}
  SlotHold(const SlotHold&) = delete;
  SlotHold& operator=(const SlotHold&) = delete;
  ~SlotHold() {
    if (slots_) slots_->fetch_sub(1);
  }

 private:
  std::shared_ptr<std::atomic<uint64_t>> slots_;
};

bool take_slot(std::atomic<uint64_t>& slots, unsigned max_lookups) {
  uint64_t count = slots.load();
  while (count < max_lookups) {
    if (slots.compare_exchange_weak(count, count + 1)) return true;
  }
  return false;
}

[[nodiscard]] NetResult<AddressList> addresses_from_entries(const std::vector<HostLookupEntry>& entries) {
  if (entries.size() > NameResolver::kMaxAnswerEntries) return net_error(NetworkErrorKind::ResolutionFailed);
  AddressList addresses;
  for (const HostLookupEntry& entry : entries) {
    if (!entry.has_address) return net_error(NetworkErrorKind::ResolutionFailed);
    if (entry.family != AF_INET && entry.family != AF_INET6) continue;
    if (entry.address.ss_family != entry.family) return net_error(NetworkErrorKind::ResolutionFailed);
    auto address = from_socket_address(reinterpret_cast<const sockaddr*>(&entry.address), entry.address_length);
    if (!address) return net_error(NetworkErrorKind::ResolutionFailed);  // too short for its family
    addresses.push_back(*address);
  }
  if (addresses.empty()) return net_error(NetworkErrorKind::ResolutionFailed);
  return addresses;
}

[[nodiscard]] NetResult<AddressList> run_lookup(HostLookupService& service, const std::string& host,
                                  const std::atomic<bool>& abandoned) {
  auto started = service.start(host);
  if (!started) return net_error(NetworkErrorKind::ResolutionFailed);
  PendingHostLookup& lookup = **started;
  constexpr auto kSlice = std::chrono::milliseconds(kWorkerWaitSliceMs);
  while (true) {
    if (abandoned.load()) {
      lookup.cancel();
      while (!lookup.wait(kSlice)) {
      }
      return net_error(NetworkErrorKind::Cancelled);
    }
    if (lookup.wait(kSlice)) break;
  }
  auto entries = lookup.result(NameResolver::kMaxAnswerEntries);
  if (!entries) return net_error(NetworkErrorKind::ResolutionFailed);
  return addresses_from_entries(*entries);
}

// The flag is shared with the caller, which sets it when it stops waiting.
void reaper_main(std::shared_ptr<HostLookupService> service, std::string host,
                 std::shared_ptr<std::atomic<bool>> abandoned, LookupChannel::Sender sender, SlotHold slot) {
  set_current_thread_name("rararodar-dns-completion-reaper");
  sender.send(run_lookup(*service, host, *abandoned));  // dropped unread when the caller stopped waiting
  (void)slot;  // given back when this frame ends, after the lookup has concluded
}

bool is_lookup_character(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

NameResolver::NameResolver(std::shared_ptr<HostLookupService> service, unsigned max_lookups)
    : service_(std::move(service)), slots_(std::make_shared<std::atomic<uint64_t>>(0)), max_lookups_(max_lookups) {}

NetResult<AddressList> NameResolver::resolve_validated_host(std::string_view host, uint64_t deadline_ms,
                                                            const Clock& clock, const CancelCheck& cancel) {
  if (host.empty() || host.size() > 253) return net_error(NetworkErrorKind::ResolutionFailed);
  for (char c : host) {
    if (!is_lookup_character(static_cast<unsigned char>(c))) return net_error(NetworkErrorKind::ResolutionFailed);
  }
  return resolve_host(host, deadline_ms, clock, cancel);
}

NetResult<AddressList> NameResolver::resolve_host(std::string_view host, uint64_t deadline_ms, const Clock& clock,
                                                  const CancelCheck& cancel) {
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  if (clock.now_ms() > deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
  if (!service_) return net_error(NetworkErrorKind::ResolutionFailed);

  auto abandoned = std::make_shared<std::atomic<bool>>(false);
  LookupChannel channel;
  if (!take_slot(*slots_, max_lookups_)) return net_error(NetworkErrorKind::ResolutionFailed);
  try {
    std::thread(reaper_main, service_, std::string(host), abandoned, channel.sender(), SlotHold(slots_)).detach();
  } catch (const std::system_error&) {
    return net_error(NetworkErrorKind::ResolutionFailed);  // the slot went back with the unused hold
  }

  while (true) {
    if (cancel.cancelled()) {
      *abandoned = true;
      return net_error(NetworkErrorKind::Cancelled);
    }
    if (clock.now_ms() > deadline_ms) {
      *abandoned = true;
      return net_error(NetworkErrorKind::DeadlineReached);
    }
    auto waited = channel.wait(std::chrono::milliseconds(kWorkerWaitSliceMs));
    if (waited == LookupChannel::Wait::Message) break;
    if (waited == LookupChannel::Wait::Closed) return net_error(NetworkErrorKind::ResolutionFailed);
  }
  NetResult<AddressList> outcome = channel.take();
  if (!outcome) return outcome;
  // A late answer is not used.
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  if (clock.now_ms() > deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
  return outcome;
}

NameResolver& system_name_resolver() {
  static NameResolver resolver(make_system_host_lookup());
  return resolver;
}

}  // namespace rararodar
