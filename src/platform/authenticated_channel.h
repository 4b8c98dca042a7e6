#pragma once

#include "common/file_descriptor.h"
#include "platform/local_socket.h"
#include "platform/peer_identity.h"
#include "platform/pipe_error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace rararodar {

// A logical channel name is "\\.\pipe\" and a leaf of at least one byte without NUL, backslash or slash
// that is neither "." nor "..". The socket in the private folder is named by a digest of the leaf, so any
// leaf gives a short name; a folder whose path is too long for the 108 bytes of a socket address is
// reached through a descriptor of it.
[[nodiscard]] bool is_valid_pipe_name(std::string_view name);
[[nodiscard]] std::expected<std::filesystem::path, PipeError> channel_socket_path(const std::filesystem::path& folder,
                                                                                std::string_view name);

// The listening end of a channel. Its socket is 0600 in the private 0700 folder; the socket file goes
// when the server goes, and a name already bound makes creation fail.
class ChannelServer {
 public:
  ChannelServer(FileDescriptor listener, std::filesystem::path socket_path)
      : listener_(std::move(listener)), socket_path_(std::move(socket_path)) {}
  ChannelServer(ChannelServer&& other) noexcept = default;
  ChannelServer& operator=(ChannelServer&& other) noexcept;
  ~ChannelServer();
  [[nodiscard]] int listener() const { return listener_.get(); }
  void close();

 private:
  FileDescriptor listener_;
  std::filesystem::path socket_path_;
};

// One connected end whose peer was checked before any message. The peer process stays held through a
// pidfd while the end lives.
struct AuthenticatedPipe {
  ProcessIdentity peer;
  FileDescriptor socket;
  FileDescriptor peer_process;
  bool connected = false;  // a server end holding a client
  FramedSocketState stream;
};

[[nodiscard]] std::expected<ChannelServer, PipeError> create_authenticated_pipe_server(
    const std::filesystem::path& folder, std::string_view name);

// Waits for one client whose identity equals `expected` in every field, read twice. The server serves this
// one attempt and is closed whatever the outcome.
[[nodiscard]] std::expected<AuthenticatedPipe, PipeError> accept_verified_pipe_client(
    ChannelServer server, const ProcessIdentity& expected, ChannelDeadline deadline, const CancelFlagByte* cancel);

// Waits for one client of the same user, session and program as `expected` (any process,
// same_user_session_and_program); the two readings of its identity must agree. A refused client is dropped and
// the server can wait again.
[[nodiscard]] std::expected<AuthenticatedPipe, PipeError> accept_identified_pipe_client(
    ChannelServer& server, const ProcessIdentity& expected, ChannelDeadline deadline, const CancelFlagByte* cancel);

// What a client does while no server listens at the name: wait for one that is still starting, or give up at
// once where the server listened before the client was started.
enum class AbsentServer : uint8_t { WaitUntilDeadline, Refuse };

// Connects, retrying every 5 ms while the socket is busy (and, unless refused, absent), and requires the
// server's identity to equal `expected` in every field, read twice.
[[nodiscard]] std::expected<AuthenticatedPipe, PipeError> connect_authenticated_pipe_client(
    const std::filesystem::path& folder, std::string_view name, const ProcessIdentity& expected,
    ChannelDeadline deadline, AbsentServer absent = AbsentServer::WaitUntilDeadline);

// One whole message into `buffer` (a longer one fails with IoFailed), or one message out.
[[nodiscard]] std::expected<uint32_t, PipeError> pipe_read_until(AuthenticatedPipe& pipe, std::span<std::byte> buffer,
                                                                 ChannelDeadline deadline);
[[nodiscard]] std::expected<uint32_t, PipeError> pipe_read_cancellable(AuthenticatedPipe& pipe,
                                                                       std::span<std::byte> buffer,
                                                                       ChannelDeadline deadline,
                                                                       const CancelFlagByte& cancel);
[[nodiscard]] std::expected<void, PipeError> pipe_write_until(AuthenticatedPipe& pipe,
                                                              std::span<const std::byte> bytes,
                                                              ChannelDeadline deadline);
[[nodiscard]] std::expected<void, PipeError> pipe_write_cancellable(AuthenticatedPipe& pipe,
                                                                    std::span<const std::byte> bytes,
                                                                    ChannelDeadline deadline,
                                                                    const CancelFlagByte& cancel);

}  // namespace rararodar
