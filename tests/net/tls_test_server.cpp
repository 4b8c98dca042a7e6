/*
 * Serves one TLS client on a thread of its own. The constructor finishes the context before
 * starting the thread that uses it; serve then accepts a connection, performs the handshake and
 * passes the session to the test's handler. The destructor raises stopping_, joins, and only then
 * frees the context, so a handler that waits must watch that flag.
 */
#include "net/tls_test_server.h"

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <stdexcept>

namespace rararodar::test {

TlsTestServer::TlsTestServer(const Issued& server, std::vector<X509*> intermediates, Options options,
                             Behaviour behaviour)
    : listener_(16, false, options.ip, options.port) {
  // The server writes through plain socket calls; a client that hung up must not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  context_ = SSL_CTX_new(TLS_server_method());
  if (context_ == nullptr) throw std::runtime_error("server context");
  if (options.legacy_security) {
    SSL_CTX_set_security_level(context_, 0);
    SSL_CTX_set_cipher_list(context_, "DEFAULT:@SECLEVEL=0");
  }
  SSL_CTX_set_min_proto_version(context_, options.min_version);
  SSL_CTX_set_max_proto_version(context_, options.max_version);
  if (SSL_CTX_use_certificate(context_, server.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context_, server.key.get()) != 1) {
    throw std::runtime_error("server certificate");
  }
  for (X509* intermediate : intermediates) {
    // The context takes over one reference and drops it when freed; the extra one keeps the
    // caller's certificate alive.
    X509_up_ref(intermediate);
    SSL_CTX_add_extra_chain_cert(context_, intermediate);
  }
  thread_ = std::thread([this, behaviour = std::move(behaviour)] { serve(behaviour); });
}

TlsTestServer::~TlsTestServer() {
  stopping_ = true;
  thread_.join();
  SSL_CTX_free(context_);
}

void TlsTestServer::serve(Behaviour behaviour) {
  FileDescriptor connection(-1);
  while (!stopping_ && !connection.valid()) connection = listener_.accept(50);
  if (!connection.valid()) return;
  SSL* session = SSL_new(context_);
  SSL_set_fd(session, connection.get());
  if (SSL_accept(session) == 1) {
    handshake_completed_ = true;
    behaviour(session, stopping_);
  }
  // SSL_set_fd leaves the descriptor with `connection`, which closes it after the session is
  // freed.
  SSL_free(session);
}

void send_then_close(SSL* session, const std::string& text) {
  if (!text.empty()) SSL_write(session, text.data(), static_cast<int>(text.size()));
  // Sends the closure alert that lets the client tell a finished answer from a dropped connection.
  SSL_shutdown(session);
}

void stay_silent(SSL*, const std::atomic<bool>& stopping) {
  while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace rararodar::test
