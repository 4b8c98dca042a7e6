#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback.h"
#include "platform/host_lookup.h"

namespace rararodar::test {

// A provider on 127.0.0.1 speaking plain HTTP: it reads one request per connection, answers with the
// scripted bytes and closes. With `hold` set it keeps the request waiting until `release` (or shutdown).
class FakeProviderServer {
 public:
  FakeProviderServer();
  ~FakeProviderServer();

  uint16_t port() const { return listener_.port(); }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }

  void answer(std::string raw_response);
  void hold();
  void release();

  int connections() const { return connections_.load(); }
  std::vector<std::string> requests() const;
  // True once a request has arrived and is being held.
  bool wait_until_holding(int wait_ms = 5000);

 private:
  void serve();
  void serve_one(int fd);

  testing::LoopbackListener listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string response_;
  bool hold_ = false;
  bool holding_ = false;
  std::vector<std::string> requests_;
  std::thread thread_;
};

std::string http_answer(int status, std::string_view body);

// Lookups answered from a table (host -> IPv4 addresses) and counted; an unknown host fails.
class TableHostLookup final : public HostLookupService {
 public:
  void add(std::string host, std::vector<std::array<uint8_t, 4>> addresses);
  std::expected<std::unique_ptr<PendingHostLookup>, HostLookupFailure> start(const std::string& host) override;
  int lookups() const { return lookups_.load(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::vector<std::array<uint8_t, 4>>>> table_;
  std::atomic<int> lookups_{0};
};

}  // namespace rararodar::test
