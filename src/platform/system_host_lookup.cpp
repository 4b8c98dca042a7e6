/*
 * Resolves host names in the background with glibc's getaddrinfo_a. The service makes one pending
 * lookup per host and starts it; the caller then polls with wait, may cancel, and reads result
 * once wait returns true. The request block belongs to the system while the lookup runs, so the
 * object cannot be copied and its destructor waits for the end.
 */
#include <netdb.h>
#include <signal.h>

#include <algorithm>
#include <cstring>

#include "platform/host_lookup.h"

namespace rararodar {
namespace {

class SystemPendingLookup final : public PendingHostLookup {
 public:
  explicit SystemPendingLookup(std::string host) : host_(std::move(host)) {
    hints_.ai_family = AF_UNSPEC;
    hints_.ai_socktype = SOCK_STREAM;
    hints_.ai_protocol = IPPROTO_TCP;
    // The request only points at the name and the hints, so both are members that live as long as
    // it does.
    request_.ar_name = host_.c_str();
    request_.ar_request = &hints_;
  }
  ~SystemPendingLookup() override {
    // A lookup that never started has nothing to wait for.
    if (started_) {
      // The request block must outlive the system's work on it.
      gai_cancel(&request_);
      while (!concluded()) (void)wait(std::chrono::milliseconds(25));
    }
    if (request_.ar_result != nullptr) freeaddrinfo(request_.ar_result);
  }
  SystemPendingLookup(const SystemPendingLookup&) = delete;
  SystemPendingLookup& operator=(const SystemPendingLookup&) = delete;

  bool start() {
    gaicb* list[1] = {&request_};
    sigevent notify{};
    notify.sigev_notify = SIGEV_NONE;
    started_ = getaddrinfo_a(GAI_NOWAIT, list, 1, &notify) == 0;
    return started_;
  }

  bool wait(std::chrono::milliseconds slice) override {
    if (concluded()) return true;
    const gaicb* list[1] = {&request_};
    // A negative slice becomes 0, a mere poll. 1500 ms splits into 1 s and 500,000,000 ns.
    auto ms = slice.count() < 0 ? 0 : slice.count();
    timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1'000'000)};
    (void)gai_suspend(list, 1, &timeout);  // a time-out or a signal only means: look again
    return concluded();
  }

  void cancel() override { (void)gai_cancel(&request_); }

  std::expected<std::vector<HostLookupEntry>, HostLookupFailure> result(size_t max_entries) override {
    int status = gai_error(&request_);
    if (status == EAI_CANCELED) return std::unexpected(HostLookupFailure::Cancelled);
    if (status != 0 || request_.ar_result == nullptr) return std::unexpected(HostLookupFailure::LookupFailed);
    std::vector<HostLookupEntry> entries;
    // Returns up to max_entries + 1 entries, so a size above the limit shows that more were found.
    // With a limit of 4 and six addresses, five come back.
    for (const addrinfo* item = request_.ar_result; item != nullptr && entries.size() <= max_entries;
         item = item->ai_next) {
      HostLookupEntry entry;
      entry.family = item->ai_family;
      entry.has_address = item->ai_addr != nullptr;
      if (entry.has_address) {
        // The length is capped at the entry's own storage, so the copy cannot overrun it.
        entry.address_length = std::min<socklen_t>(item->ai_addrlen, sizeof entry.address);
        std::memcpy(&entry.address, item->ai_addr, entry.address_length);
      }
      entries.push_back(entry);
    }
    return entries;
  }

 private:
  bool concluded() { return gai_error(&request_) != EAI_INPROGRESS; }

  std::string host_;
  addrinfo hints_{};
  gaicb request_{};
  bool started_ = false;
};

class SystemHostLookup final : public HostLookupService {
 public:
  std::expected<std::unique_ptr<PendingHostLookup>, HostLookupFailure> start(const std::string& host) override {
    auto lookup = std::make_unique<SystemPendingLookup>(host);
    if (!lookup->start()) return std::unexpected(HostLookupFailure::StartFailed);
    return lookup;
  }
};

}  // namespace

std::shared_ptr<HostLookupService> make_system_host_lookup() { return std::make_shared<SystemHostLookup>(); }

}  // namespace rararodar
