#include "platform/authenticated_channel.h"

#include "common/digest.h"
#include "common/hex.h"
#include "common/try.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kPipePrefix = "\\\\.\\pipe\\";

// Where bind and connect find a socket. A path too long for the address is reached through an open
// descriptor of its folder ("/proc/self/fd/N/name"), which the kernel resolves as the folder itself; the
// descriptor is held until the call is done.
struct SocketTarget {
  sockaddr_un address{};
  FileDescriptor folder;
};

bool copy_into_address(sockaddr_un& address, const std::string& text) {
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

[[nodiscard]] std::expected<SocketTarget, PipeError> socket_target(const fs::path& path) {
  SocketTarget target;
  target.address.sun_family = AF_UNIX;
  if (copy_into_address(target.address, path.native())) return target;
  target.folder = FileDescriptor(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!target.folder.valid()) return std::unexpected(PipeError::InvalidName);
  const std::string through = "/proc/self/fd/" + std::to_string(target.folder.get()) + "/" + path.filename().native();
  if (!copy_into_address(target.address, through)) return std::unexpected(PipeError::InvalidName);
  return target;
}

const sockaddr* address_of(const SocketTarget& target) {
  return reinterpret_cast<const sockaddr*>(&target.address);
}

bool same_item(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

FileDescriptor new_stream_socket() {
  return FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// The kernel's pid of the peer names a live process only while the pidfd that the socket carries still
// refers to it: its fdinfo shows the pid, or -1 once the process has ended.
bool pidfd_names(int pidfd, pid_t pid) {
  FileDescriptor info(::open(("/proc/self/fdinfo/" + std::to_string(pidfd)).c_str(), O_RDONLY | O_CLOEXEC));
  if (!info.valid()) return false;
  char text[1024];
  const ssize_t n = ::read(info.get(), text, sizeof text - 1);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* line = std::strstr(text, "\nPid:");
  if (!line) return false;
  return std::atol(line + 5) == pid;
}

// The identity of the process at the other end of a connected socket (its kernel credentials, then the
// process), with the pidfd that holds it.
struct SocketPeer {
  ProcessIdentity identity;
  FileDescriptor process;
};

[[nodiscard]] std::expected<SocketPeer, PipeError> read_peer_once(int socket) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0) {
    return std::unexpected(PipeError::QueryFailed);
  }
  int pidfd = -1;
  socklen_t pidfd_length = sizeof pidfd;
  FileDescriptor process;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &pidfd_length) == 0 && pidfd >= 0) {
    process = FileDescriptor(pidfd);
  } else {
    // Older kernels: hold the process by its id right away.
    process = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, credentials.pid, 0)));
  }
  if (!process.valid()) return std::unexpected(PipeError::QueryFailed);
  auto identity = RARARODAR_TRY(read_process_identity(credentials.pid));
  if (!pidfd_names(process.get(), credentials.pid)) return std::unexpected(PipeError::PeerMismatch);
  if (identity.user_sid != std::to_string(credentials.uid)) return std::unexpected(PipeError::PeerMismatch);
  return SocketPeer{std::move(identity), std::move(process)};
}

[[nodiscard]] std::expected<AuthenticatedPipe, PipeError> accept_one(int listener, ChannelDeadline deadline,
                                                      const CancelFlagByte* cancel) {
  while (true) {
    FileDescriptor client(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (client.valid()) {
      AuthenticatedPipe pipe;
      pipe.socket = std::move(client);
      pipe.connected = true;
      return pipe;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(PipeError::IoFailed);
    RARARODAR_TRY(wait_for_socket(listener, POLLIN, deadline, cancel));
  }
}

}  // namespace

bool is_valid_pipe_name(std::string_view name) {
  if (name.size() <= kPipePrefix.size() || !name.starts_with(kPipePrefix)) return false;
  const std::string_view leaf = name.substr(kPipePrefix.size());
  if (leaf == "." || leaf == "..") return false;
  return leaf.find_first_of(std::string_view("\0\\/", 3)) == std::string_view::npos;
}

std::expected<fs::path, PipeError> channel_socket_path(const fs::path& folder, std::string_view name) {
  if (!is_valid_pipe_name(name)) return std::unexpected(PipeError::InvalidName);
  const std::string digest = sha256_hex(name.substr(kPipePrefix.size()));
  return folder / (digest.substr(0, 32) + ".sock");
}

ChannelServer& ChannelServer::operator=(ChannelServer&& other) noexcept {
  if (this != &other) {
    close();
    listener_ = std::move(other.listener_);
    socket_path_ = std::move(other.socket_path_);
  }
  return *this;
}

ChannelServer::~ChannelServer() { close(); }

void ChannelServer::close() {
  if (listener_.valid()) {
    ::unlink(socket_path_.c_str());
    listener_.reset();
  }
}

std::expected<ChannelServer, PipeError> create_authenticated_pipe_server(const fs::path& folder,
                                                                         std::string_view name) {
  auto path = RARARODAR_TRY(channel_socket_path(folder, name));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    return std::unexpected(PipeError::SecurityDescriptor);
  }
  auto target = RARARODAR_TRY(socket_target(path));
  struct stat held {};
  if (target.folder.valid() && (::fstat(target.folder.get(), &held) != 0 || !same_item(held, st))) {
    return std::unexpected(PipeError::SecurityDescriptor);  // the folder checked is not the folder reached
  }
  FileDescriptor listener = new_stream_socket();
  if (!listener.valid()) return std::unexpected(PipeError::CreateFailed);
  // bind never replaces an existing file, so a name in use (or a leftover) fails here.
  if (::bind(listener.get(), address_of(target), sizeof target.address) != 0) {
    return std::unexpected(PipeError::CreateFailed);
  }
  ChannelServer server(std::move(listener), path);
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(server.listener(), 4) != 0) {
    return std::unexpected(PipeError::CreateFailed);
  }
  return server;
}

std::expected<AuthenticatedPipe, PipeError> accept_verified_pipe_client(ChannelServer server,
                                                                        const ProcessIdentity& expected,
                                                                        ChannelDeadline deadline,
                                                                        const CancelFlagByte* cancel) {
  auto pipe = accept_one(server.listener(), deadline, cancel);
  server.close();
  if (!pipe) return pipe;
  for (int reading = 0; reading < 2; ++reading) {
    auto peer = RARARODAR_TRY(read_peer_once(pipe->socket.get()));
    if (peer.identity != expected) return std::unexpected(PipeError::PeerMismatch);
    pipe->peer = std::move(peer.identity);
    pipe->peer_process = std::move(peer.process);
  }
  return pipe;
}

std::expected<AuthenticatedPipe, PipeError> accept_identified_pipe_client(ChannelServer& server,
                                                                          const ProcessIdentity& expected,
                                                                          ChannelDeadline deadline,
                                                                          const CancelFlagByte* cancel) {
  if (cancel && cancel->load() != 0) return std::unexpected(PipeError::Cancelled);
  auto pipe = RARARODAR_TRY(accept_one(server.listener(), deadline, cancel));
  auto first = RARARODAR_TRY(read_peer_once(pipe.socket.get()));
  if (!same_user_session_and_program(first.identity, expected)) return std::unexpected(PipeError::PeerMismatch);
  auto second = RARARODAR_TRY(read_peer_once(pipe.socket.get()));
  if (second.identity != first.identity) return std::unexpected(PipeError::PeerMismatch);
  pipe.peer = std::move(second.identity);
  pipe.peer_process = std::move(second.process);
  return pipe;
}

std::expected<AuthenticatedPipe, PipeError> connect_authenticated_pipe_client(const fs::path& folder,
                                                                              std::string_view name,
                                                                              const ProcessIdentity& expected,
                                                                              ChannelDeadline deadline,
                                                                              AbsentServer absent) {
  auto path = RARARODAR_TRY(channel_socket_path(folder, name));
  auto target = socket_target(path);
  if (!target) return std::unexpected(PipeError::ConnectFailed);
  AuthenticatedPipe pipe;
  while (true) {
    if (Clock::now() >= deadline) return std::unexpected(PipeError::TimedOut);
    FileDescriptor socket = new_stream_socket();
    if (!socket.valid()) return std::unexpected(PipeError::ConnectFailed);
    if (::connect(socket.get(), address_of(*target), sizeof target->address) == 0) {
      pipe.socket = std::move(socket);
      break;
    }
    const bool no_server = errno == ENOENT || errno == ECONNREFUSED;
    if ((no_server && absent == AbsentServer::Refuse) || (!no_server && errno != EAGAIN && errno != EINTR)) {
      return std::unexpected(PipeError::ConnectFailed);
    }
    // Absent or busy: try again shortly, never past the deadline.
    const auto left = deadline - Clock::now();
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(5)));
  }
  auto first = RARARODAR_TRY(read_peer_once(pipe.socket.get()));
  if (first.identity != expected) return std::unexpected(PipeError::PeerMismatch);
  auto second = RARARODAR_TRY(read_peer_once(pipe.socket.get()));
  if (second.identity != first.identity) return std::unexpected(PipeError::PeerMismatch);
  pipe.peer = std::move(second.identity);
  pipe.peer_process = std::move(second.process);
  return pipe;
}

std::expected<uint32_t, PipeError> pipe_read_until(AuthenticatedPipe& pipe, std::span<std::byte> buffer,
                                                   ChannelDeadline deadline) {
  return read_framed_message(pipe.socket.get(), pipe.stream, buffer, deadline, nullptr);
}

std::expected<uint32_t, PipeError> pipe_read_cancellable(AuthenticatedPipe& pipe, std::span<std::byte> buffer,
                                                         ChannelDeadline deadline, const CancelFlagByte& cancel) {
  return read_framed_message(pipe.socket.get(), pipe.stream, buffer, deadline, &cancel);
}

std::expected<void, PipeError> pipe_write_until(AuthenticatedPipe& pipe, std::span<const std::byte> bytes,
                                                ChannelDeadline deadline) {
  return write_framed_message(pipe.socket.get(), pipe.stream, bytes, deadline, nullptr);
}

std::expected<void, PipeError> pipe_write_cancellable(AuthenticatedPipe& pipe, std::span<const std::byte> bytes,
                                                      ChannelDeadline deadline, const CancelFlagByte& cancel) {
  return write_framed_message(pipe.socket.get(), pipe.stream, bytes, deadline, &cancel);
}

}  // namespace rararodar
