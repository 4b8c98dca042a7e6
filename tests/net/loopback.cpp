/*
 * Gives the connection tests real sockets on the loopback network, together with ways to measure
 * descriptors and CPU time. A LoopbackListener is ready once its constructor returns: it binds,
 * listens, reads back its port and, if asked, connects to itself until its queue is full. Those
 * client sockets stay in fillers_ for the listener's lifetime, because the queue must remain full
 * while a test runs.
 */
#include "net/loopback.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cstring>
#include <stdexcept>

namespace rararodar::test {
namespace {

sockaddr_in loopback_address(std::array<uint8_t, 4> ip, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // The four bytes are already in network order and are copied as they stand; only the port has to
  // be converted.
  std::memcpy(&address.sin_addr, ip.data(), 4);
  return address;
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog, bool fill_queue, std::array<uint8_t, 4> ip, uint16_t port)
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), ip_(ip) {
  sockaddr_in address = loopback_address(ip, port);
  // A fixed port is bound again by the next test while the last connection may still linger.
  int reuse = 1;
  if (port != 0) ::setsockopt(socket_.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (!socket_.valid() || ::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket_.get(), backlog) != 0) {
    throw std::runtime_error("loopback listener failed");
  }
  // With port 0 the kernel picks a free port, so the real number must be read back from the
  // socket.
  socklen_t length = sizeof address;
  ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (!fill_queue) return;
  // Connect until one stays pending: from then on the kernel drops new attempts without an answer.
  for (int i = 0; i < 16; ++i) {
    // Non-blocking, so that connect returns at once and the poll below decides within 300 ms
    // whether this attempt got through.
    FileDescriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in target = loopback_address(ip_, port_);
    ::connect(client.get(), reinterpret_cast<sockaddr*>(&target), sizeof target);
    pollfd item{client.get(), POLLOUT, 0};
    bool connected = ::poll(&item, 1, 300) == 1;
    // The pending client is kept too, before the return.
    fillers_.push_back(std::move(client));
    if (!connected) return;
  }
  throw std::runtime_error("listener queue never filled");
}

FileDescriptor LoopbackListener::accept(int wait_ms) {
  pollfd item{socket_.get(), POLLIN, 0};
  // The listening socket is a blocking one, so accept4 alone could wait forever; polling first
  // bounds the wait.
  if (::poll(&item, 1, wait_ms) != 1) return FileDescriptor(-1);
  return FileDescriptor(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

ResolvedAddress loopback_v4() { return ResolvedAddress::ipv4({127, 0, 0, 1}); }

uint16_t closed_port() {
  LoopbackListener probe;
  return probe.port();  // closed again when the probe goes
}

int count_open_descriptors() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int count = 0;
  while (dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(folder);
  // The listing includes the descriptor opendir itself uses. With 0, 1 and 2 open the loop counts
  // 4 and the result is 3.
  return count - 1;  // the folder's own descriptor
}

double thread_cpu_ms() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) * 1000.0 + static_cast<double>(used.tv_nsec) / 1e6;
}

}  // namespace rararodar::test
