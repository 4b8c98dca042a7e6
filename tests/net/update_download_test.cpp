// Every host here lives in a network namespace of this test program: the public-looking addresses
// 45.10.7.1 to 45.10.7.6 sit on its own loopback interface, so nothing leaves the machine.
#include "net/tls_test_server.h"
#include "net/update_download.h"
#include "net/update_kinds.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <thread>

namespace rararodar {
namespace {

using test::Issued;
using test::TlsTestServer;

constexpr int kHosts = 6;

bool write_file(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// Runs before main, while the program has one thread, as a new user namespace requires.
bool enter_private_network() {
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  if (!write_file("/proc/self/setgroups", "deny") || !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
    return false;
  FileDescriptor control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!control.valid()) return false;
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  if (::ioctl(control.get(), SIOCGIFFLAGS, &request) != 0) return false;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  if (::ioctl(control.get(), SIOCSIFFLAGS, &request) != 0) return false;
  for (int host = 1; host <= kHosts; ++host) {
    ifreq alias{};
    std::snprintf(alias.ifr_name, sizeof alias.ifr_name, "lo:%d", host);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl((45u << 24) | (10u << 16) | (7u << 8) | static_cast<unsigned>(host));
    std::memcpy(&alias.ifr_addr, &address, sizeof address);
    if (::ioctl(control.get(), SIOCSIFADDR, &alias) != 0) return false;
  }
  return true;
}

const bool kPrivateNetwork = enter_private_network();

std::string host_name(int n) { return "r" + std::to_string(n) + ".example.org"; }
ResolvedAddress host_address(int n) { return ResolvedAddress::from_literal("45.10.7." + std::to_string(n)).value(); }

// rN.example.org resolves to 45.10.7.N; the listed overrides win.
UpdateHostResolver fake_resolver(std::map<std::string, std::vector<ResolvedAddress>> overrides = {}) {
  return [overrides](std::string_view host, uint64_t, const CancelCheck&) -> NetResult<std::vector<ResolvedAddress>> {
    if (auto found = overrides.find(std::string(host)); found != overrides.end()) return found->second;
    for (int n = 1; n <= kHosts; ++n)
      if (host == host_name(n)) return std::vector<ResolvedAddress>{host_address(n)};
    return net_error(NetworkErrorKind::ResolutionFailed);
  };
}

struct Pki {
  Pki() {
    test::CertificateRequest root_request{.common_name = "Update Test Root", .authority = true};
    root = test::issue_certificate(root_request, nullptr);
    test::CertificateRequest leaf_request{.common_name = "r1.example.org"};
    for (int n = 1; n <= kHosts; ++n) leaf_request.dns_names.push_back(host_name(n));
    leaf = test::issue_certificate(leaf_request, &root);
    anchors = TrustAnchors::from_pem(test::to_pem(root.certificate.get()));
  }
  Issued root;
  Issued leaf;
  std::shared_ptr<const TrustAnchors> anchors;
};

const Pki& pki() {
  static const Pki made;
  return made;
}

// Reads the request head, then answers with `response`; `stall` keeps the connection open afterwards.
TlsTestServer::Behaviour answer(std::string response, std::shared_ptr<std::string> request = nullptr,
                                bool stall = false) {
  return [response, request, stall](SSL* session, const std::atomic<bool>& stopping) {
    std::string received;
    char buffer[4096];
    while (received.find("\r\n\r\n") == std::string::npos) {
      int got = SSL_read(session, buffer, sizeof buffer);
      if (got <= 0) return;
      received.append(buffer, static_cast<size_t>(got));
    }
    if (request) *request = received;
    if (stall) {
      SSL_write(session, response.data(), static_cast<int>(response.size()));
      test::stay_silent(session, stopping);
      return;
    }
    test::send_then_close(session, response);
  };
}

std::unique_ptr<TlsTestServer> serve(int host, TlsTestServer::Behaviour behaviour) {
  TlsTestServer::Options options;
  options.ip = {45, 10, 7, static_cast<uint8_t>(host)};
  options.port = 443;
  return std::make_unique<TlsTestServer>(pki().leaf, std::vector<X509*>{}, options, std::move(behaviour));
}

std::string ok_response(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}
std::string redirect_to(std::string_view location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) + "\r\nContent-Length: 0\r\n\r\n";
}

class UpdateDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kPrivateNetwork) GTEST_SKIP() << "no private network namespace on this machine";
  }

  std::expected<Bytes, UpdateErrorKind> download(std::string address, uint64_t limit = 1 << 20,
                                                 uint64_t budget_ms = 20000,
                                                 const UpdateHostResolver& resolver = fake_resolver()) {
    std::vector<std::string> hosts;
    for (int n = 1; n <= 5; ++n) hosts.push_back(host_name(n));
    HostAllowList allow = allow_list_for_hosts(hosts, kUpdateRedirectLimit).value();
    CancelFlagWithClock control(cancel);
    return download_update_resource({std::move(address), allow, limit, budget_ms},
                                    new_certificate_policy(pki().anchors), control, resolver);
  }

  std::atomic<uint8_t> cancel{0};
};

std::string text_of(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

TEST_F(UpdateDownloadTest, FetchesABodyWithTheExactRequest) {
  auto request = std::make_shared<std::string>();
  std::expected<Bytes, UpdateErrorKind> body;
  {
    auto server = serve(1, answer(ok_response("package"), request));
    body = download("https://R1.example.org/acct/v1/Rararodar.Installer.deb");
  }
  ASSERT_TRUE(body.has_value()) << kind_of(body).value();
  EXPECT_EQ(text_of(*body), "package");
  EXPECT_EQ(*request,
            "GET /acct/v1/Rararodar.Installer.deb HTTP/1.1\r\nHost: r1.example.org\r\n"
            "Accept: application/octet-stream\r\nConnection: close\r\n\r\n");
}

TEST_F(UpdateDownloadTest, FollowsRedirectsInsideTheAllowList) {
  auto first = serve(1, answer(redirect_to("https://r2.example.org/asset")));
  auto second = serve(2, answer("HTTP/1.1 301 Moved\r\nLOCATION:  https://r3.example.org:443/final \r\n\r\n"));
  auto third = serve(3, answer(ok_response("moved")));
  auto body = download("https://r1.example.org/start");
  ASSERT_TRUE(body.has_value()) << kind_of(body).value();
  EXPECT_EQ(text_of(*body), "moved");
}

TEST_F(UpdateDownloadTest, RefusedRedirectTargets) {
  for (const char* location : {"https://other.example.org/x", "/relative", "http://r2.example.org/x",
                               "https://r2.example.org:8443/x", "https://45.10.7.2/x"}) {
    auto server = serve(1, answer(redirect_to(location)));
    EXPECT_EQ(kind_of(download("https://r1.example.org/start")), UpdateErrorKind::AddressRefused) << location;
  }
  auto server = serve(1, answer("HTTP/1.1 307 Temporary\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_EQ(kind_of(download("https://r1.example.org/start")), UpdateErrorKind::AddressRefused) << "no Location";
}

TEST_F(UpdateDownloadTest, TheFourthRedirectFails) {
  std::vector<std::unique_ptr<TlsTestServer>> chain;
  for (int n = 1; n <= 4; ++n) chain.push_back(serve(n, answer(redirect_to("https://" + host_name(n + 1) + "/next"))));
  auto last = serve(5, answer(ok_response("never")));
  EXPECT_EQ(kind_of(download("https://r1.example.org/start")), UpdateErrorKind::TooManyRedirects);
}

TEST_F(UpdateDownloadTest, ResponsesThatAreNotAnAnnouncedBody) {
  const std::pair<const char*, std::string> cases[] = {
      {"one byte short", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n1234567"},
      {"one byte more", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n1234567"},
      {"no Content-Length", "HTTP/1.1 200 OK\r\n\r\nbody"},
      {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nbody"},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n"},
      {"not modified", "HTTP/1.1 304 Not Modified\r\n\r\n"},
  };
  for (const auto& [name, response] : cases) {
    auto server = serve(1, answer(response));
    EXPECT_EQ(kind_of(download("https://r1.example.org/p")), UpdateErrorKind::RequestInvalid) << name;
  }
  auto empty = serve(1, answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  auto body = download("https://r1.example.org/p");
  ASSERT_TRUE(body.has_value());
  EXPECT_TRUE(body->empty());
}

TEST_F(UpdateDownloadTest, SizeLimits) {
  {
    auto server = serve(1, answer(ok_response(std::string(70000, 'f'))));
    EXPECT_EQ(kind_of(download("https://r1.example.org/feed", 65536)), UpdateErrorKind::TooLarge);
  }
  {
    auto server = serve(1, answer("HTTP/1.1 200 OK\r\nContent-Length: 1073741825\r\n\r\n", nullptr, true));
    EXPECT_EQ(kind_of(download("https://r1.example.org/big")), UpdateErrorKind::TooLarge);
  }
  EXPECT_EQ(kind_of(download("https://r1.example.org/x", 0)), UpdateErrorKind::TooLarge);
  EXPECT_EQ(kind_of(download("https://r1.example.org/x", 10, 0)), UpdateErrorKind::TooLarge);
}

TEST_F(UpdateDownloadTest, AStalledServerEndsAtTheDeadline) {
  auto server = serve(1, answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", nullptr, true));
  EXPECT_EQ(kind_of(download("https://r1.example.org/slow", 1 << 20, 500)), UpdateErrorKind::TimedOut);
}

TEST_F(UpdateDownloadTest, CancelEndsAWaitingDownload) {
  auto server = serve(1, answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", nullptr, true));
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the cancel comes while the download waits
    cancel.store(1);
  });
  auto result = download("https://r1.example.org/slow");
  canceller.join();
  EXPECT_EQ(kind_of(result), UpdateErrorKind::Cancelled);
}

TEST_F(UpdateDownloadTest, AddressesThatAreNotPublicAreRefused) {
  auto server = serve(1, answer(ok_response("x")));
  for (const char* address : {"127.0.0.1", "10.0.0.1", "::1"}) {
    auto resolver = fake_resolver({{host_name(1), {host_address(1), ResolvedAddress::from_literal(address).value()}}});
    EXPECT_EQ(kind_of(download("https://r1.example.org/x", 1 << 20, 20000, resolver)), UpdateErrorKind::NetworkFailure)
        << address;
  }
  EXPECT_EQ(kind_of(download("https://r6.example.org/x")), UpdateErrorKind::AddressRefused) << "not allow-listed";
}

}  // namespace
}  // namespace rararodar
