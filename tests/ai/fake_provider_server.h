#pragma once

#include <openssl/ssl.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback.h"
#include "platform/host_lookup.h"

namespace rararodar::test {

// A provider that reads one request per connection, answers with the responder's bytes and closes: plain
// HTTP on 127.0.0.1 by default, or TLS with the given context on the given address and port. With `hold`
// set it keeps the request waiting until `release` (or shutdown).
class FakeProviderServer {
 public:
  using Responder = std::function<std::string(const std::string& request)>;

  FakeProviderServer();
  FakeProviderServer(std::array<uint8_t, 4> ip, uint16_t port, SSL_CTX* tls);
  ~FakeProviderServer();

  uint16_t port() const { return listener_.port(); }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }

  void answer(std::string raw_response);
  void respond_with(Responder responder);
  void hold();
  void release();

  int connections() const { return connections_.load(); }
  std::vector<std::string> requests() const;
  // True once a request has arrived and is being held.
  bool wait_until_holding(int wait_ms = 5000);

 private:
  void serve();
  void serve_one(int fd);
  std::string respond(std::string request);

  test::LoopbackListener listener_;
  SSL_CTX* tls_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Responder responder_;
  bool hold_ = false;
  bool holding_ = false;
  std::vector<std::string> requests_;
  std::thread thread_;
};

std::string http_answer(int status, std::string_view body);

// A local model server that lists one model, "llama3", and answers every generation with `words`.
FakeProviderServer::Responder llama3_answering(std::string words);

// Lookups answered from a table (host -> IPv4 addresses) and counted; an unknown host fails.
class TableHostLookup final : public HostLookupService {
 public:
  // Adds the host, or replaces its answer.
  void add(std::string host, std::vector<std::array<uint8_t, 4>> addresses);
  std::expected<std::unique_ptr<PendingHostLookup>, HostLookupFailure> start(const std::string& host) override;
  int lookups() const { return lookups_.load(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::vector<std::array<uint8_t, 4>>>> table_;
  std::atomic<int> lookups_{0};
};

}  // namespace rararodar::test
