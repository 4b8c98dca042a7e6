#pragma once

#include <openssl/ssl.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "net/loopback.h"
#include "net/test_pki.h"

namespace rararodar::test {

// A TLS server on 127.0.0.1 that serves one connection on its own thread: it completes the handshake and
// then runs `behaviour` on the session. Stops and joins when it goes.
class TlsTestServer {
 public:
  struct Options {
    int min_version = TLS1_2_VERSION;
    int max_version = TLS1_3_VERSION;
    bool legacy_security = false;  // allows protocols that current defaults refuse
    std::array<uint8_t, 4> ip = {127, 0, 0, 1};
    uint16_t port = 0;  // 0: any free port
  };
  using Behaviour = std::function<void(SSL* session, const std::atomic<bool>& stopping)>;

  TlsTestServer(const Issued& server, std::vector<X509*> intermediates, Options options, Behaviour behaviour);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  uint16_t port() const { return listener_.port(); }
  // Whether the handshake completed on the server's side; valid once the server is done.
  bool handshake_completed() const { return handshake_completed_.load(); }

 private:
  void serve(Behaviour behaviour);

  LoopbackListener listener_;
  SSL_CTX* context_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> handshake_completed_{false};
  std::thread thread_;
};

// Behaviours used by several tests.
void send_then_close(SSL* session, const std::string& text);  // with a closure alert
void stay_silent(SSL* session, const std::atomic<bool>& stopping);

}  // namespace rararodar::test
