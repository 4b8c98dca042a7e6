/*
 * Plays an AI provider for tests: a single thread accepts a connection, reads one request, logs
 * it, and sends what the responder returns, in plain HTTP or TLS. The test thread steers it
 * through state guarded by `mutex_`, with `changed_` signalling both that a request is held and
 * that it may go on. Connections are served one after another, so a held request also keeps later
 * ones waiting. A table-driven host lookup sits beside it, so that clients can reach the server
 * under a provider's name.
 */
#include "ai/fake_provider_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <utility>

namespace rararodar::test {
namespace {

// The whole request: head, then as many body bytes as Content-Length says.
template <typename Receive>
std::string read_request(Receive&& receive) {
  std::string data;
  char buffer[65536];
  while (true) {
    const size_t head_end = data.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      size_t length = 0;
      const size_t field = data.find("Content-Length: ");
      // 16 is the length of "Content-Length: ", and stoul stops at the line break. With the head
      // ending at 100 and a length of 5, the request is complete at 109 bytes; without the field
      // it ends at the blank line.
      if (field != std::string::npos && field < head_end) length = std::stoul(data.substr(field + 16));
      if (data.size() >= head_end + 4 + length) return data;
    }
    const ssize_t got = receive(buffer, sizeof buffer);
    // A close, an error or a timeout ends the request early. What has arrived, possibly nothing,
    // is still logged and answered.
    if (got <= 0) return data;
    data.append(buffer, static_cast<size_t>(got));
  }
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL keeps a client that
    // has already hung up from killing the test process with SIGPIPE.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

// A lookup that is finished from the start: waiting succeeds at once, and the result is a copy, so
// it can be fetched repeatedly.
class AnsweredLookup final : public PendingHostLookup {
 public:
  explicit AnsweredLookup(std::expected<std::vector<HostLookupEntry>, HostLookupFailure> answer)
      : answer_(std::move(answer)) {}
  bool wait(std::chrono::milliseconds) override { return true; }
  void cancel() override {}
  std::expected<std::vector<HostLookupEntry>, HostLookupFailure> result(size_t) override { return answer_; }

 private:
  std::expected<std::vector<HostLookupEntry>, HostLookupFailure> answer_;
};

}  // namespace

std::string http_answer(int status, std::string_view body) {
  // The length is computed from the body, so "hi" gives 2. The close header matches a server that
  // takes one request per connection.
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

FakeProviderServer::Responder llama3_answering(std::string words) {
  return [words = std::move(words)](const std::string& request) {
    if (request.find("/api/generate") == std::string::npos) {
      return http_answer(200, R"({"models":[{"name":"llama3","model":"llama3"}]})");
    }
    // Going through the JSON library escapes quotes and line breaks in `words`.
    return http_answer(200, nlohmann::json{{"model", "llama3"}, {"response", words}, {"done", true}}.dump());
  };
}

// `thread_` is the last member declared, so everything serve() uses is already built when the
// thread starts.
FakeProviderServer::FakeProviderServer() : thread_([this] { serve(); }) {}

FakeProviderServer::FakeProviderServer(std::array<uint8_t, 4> ip, uint16_t port, SSL_CTX* tls)
    : listener_(16, false, ip, port), tls_(tls), thread_([this] { serve(); }) {}

FakeProviderServer::~FakeProviderServer() {
  // `stop_` is set before release() wakes a held request, so the thread then leaves its loop
  // instead of accepting again. Without the release, join() could wait forever.
  stop_ = true;
  release();
  thread_.join();
}

void FakeProviderServer::answer(std::string raw_response) {
  respond_with([raw_response = std::move(raw_response)](const std::string&) { return raw_response; });
}

void FakeProviderServer::respond_with(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void FakeProviderServer::hold() {
  std::lock_guard lock(mutex_);
  hold_ = true;
}

void FakeProviderServer::release() {
  std::lock_guard lock(mutex_);
  hold_ = false;
  changed_.notify_all();
}

std::vector<std::string> FakeProviderServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeProviderServer::wait_until_holding(int wait_ms) {
  std::unique_lock lock(mutex_);
  // Gives false if no request is held within the time. hold() must come before the request, since
  // respond() samples the flag once on arrival.
  return changed_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return holding_; });
}

void FakeProviderServer::serve() {
  while (!stop_) {
    FileDescriptor connection = listener_.accept(100);
    if (connection.get() < 0) continue;
    ++connections_;
    serve_one(connection.get());
  }
}

std::string FakeProviderServer::respond(std::string request) {
  std::unique_lock lock(mutex_);
  // Logged before the wait, so requests() already shows a request that is still held.
  requests_.push_back(request);
  holding_ = hold_;
  changed_.notify_all();
  // Waiting gives up the mutex, which lets the test call release() or requests() meanwhile.
  changed_.wait(lock, [&] { return !hold_ || stop_; });
  holding_ = false;
  // The responder runs with `mutex_` held, so it must not call back into methods that lock it,
  // such as requests() or release(). With no responder set, the connection closes without an
  // answer.
  return responder_ ? responder_(request) : std::string();
}

void FakeProviderServer::serve_one(int fd) {
  if (!tls_) {
    std::string request = read_request([&](char* buffer, size_t size) {
      pollfd p{fd, POLLIN, 0};
      // A client silent for five seconds counts as the end of its request, so the thread cannot
      // hang here.
      if (::poll(&p, 1, 5000) <= 0) return ssize_t{-1};
      return ::recv(fd, buffer, size, 0);
    });
    send_all(fd, respond(std::move(request)));
    return;
  }
  // SSL_read does its own blocking reads, so the limit is set on the socket and covers the
  // handshake too.
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  SSL* session = SSL_new(tls_);
  SSL_set_fd(session, fd);
  // A client that rejects the certificate fails here: it counts as a connection but leaves no
  // request in the log.
  if (SSL_accept(session) == 1) {
    std::string request = read_request([&](char* buffer, size_t size) {
      return static_cast<ssize_t>(SSL_read(session, buffer, static_cast<int>(size)));
    });
    const std::string response = respond(std::move(request));
    if (!response.empty()) SSL_write(session, response.data(), static_cast<int>(response.size()));
    SSL_shutdown(session);
  }
  // SSL_set_fd does not hand over the descriptor, so it remains for serve() to close.
  SSL_free(session);
}

void TableHostLookup::add(std::string host, std::vector<std::array<uint8_t, 4>> addresses) {
  std::lock_guard lock(mutex_);
  for (auto& [name, known] : table_) {
    if (name == host) {
      known = std::move(addresses);
      return;
    }
  }
  table_.emplace_back(std::move(host), std::move(addresses));
}

std::expected<std::unique_ptr<PendingHostLookup>, HostLookupFailure> TableHostLookup::start(const std::string& host) {
  // Counted before the search, so unknown names count too.
  ++lookups_;
  std::lock_guard lock(mutex_);
  for (const auto& [name, addresses] : table_) {
    if (name != host) continue;
    std::vector<HostLookupEntry> entries;
    for (const auto& bytes : addresses) {
      HostLookupEntry entry;
      entry.has_address = true;
      entry.family = AF_INET;
      entry.address_length = sizeof(sockaddr_in);
      sockaddr_in in{};
      in.sin_family = AF_INET;
      std::memcpy(&in.sin_addr, bytes.data(), 4);
      std::memcpy(&entry.address, &in, sizeof in);
      entries.push_back(entry);
    }
    return std::make_unique<AnsweredLookup>(std::move(entries));
  }
  // Starting still succeeds for an unknown host; the failure is delivered through result().
  return std::make_unique<AnsweredLookup>(std::unexpected(HostLookupFailure::LookupFailed));
}

}  // namespace rararodar::test
