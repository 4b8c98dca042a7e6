// A second process for the channel tests. Usage:
//   channel_peer connect <folder> <name> <server-pid> <action>   connects as a client expecting that server
//   channel_peer serve <folder> <name> <client-pid> <action>     serves one verified client
//   channel_peer raw <folder> <name> - -                          connects without checking the server
//   channel_peer hold - - - -                                     only waits to be ended
// where <action> is "send:<bytes>" (one message of that many bytes) or "echo" (one message back).
// Exit status: 0 done, 10 + the channel error otherwise.
#include "platform/authenticated_channel.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

using namespace rararodar;

namespace {

int fail(PipeError error) { return 10 + static_cast<int>(error); }

int act(AuthenticatedPipe& pipe, const std::string& action, ChannelDeadline deadline) {
  if (action.starts_with("send:")) {
    std::vector<std::byte> bytes(std::stoul(action.substr(5)));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i * 7);
    if (auto sent = pipe_write_until(pipe, bytes, deadline); !sent) return fail(sent.error());
    // Stay until the other end has read and hung up, so that the identity can be read meanwhile.
    std::byte ignored[1];
    (void)pipe_read_until(pipe, ignored, deadline);
    return 0;
  }
  std::vector<std::byte> buffer(1 << 20);
  auto read = pipe_read_until(pipe, buffer, deadline);
  if (!read) return fail(read.error());
  if (auto sent = pipe_write_until(pipe, std::span(buffer.data(), *read), deadline); !sent) return fail(sent.error());
  std::byte ignored[1];
  (void)pipe_read_until(pipe, ignored, deadline);
  return 0;
}

int connect_raw(const std::filesystem::path& folder, const std::string& name, ChannelDeadline deadline) {
  const auto path = channel_socket_path(folder, name);
  if (!path) return fail(path.error());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path->c_str());
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  while (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return fail(PipeError::ConnectFailed);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FramedSocketState state;
  const std::byte hello[2] = {std::byte{'h'}, std::byte{'i'}};
  if (auto sent = write_framed_message(socket.get(), state, hello, deadline, nullptr); !sent) return fail(sent.error());
  std::byte ignored[1];
  (void)read_framed_message(socket.get(), state, ignored, deadline, nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string mode = argv[1];
  const std::filesystem::path folder = argv[2];
  const std::string name = argv[3];
  const pid_t other = static_cast<pid_t>(std::atol(argv[4]));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  if (mode == "hold") {
    std::this_thread::sleep_for(std::chrono::seconds(60));  // holds its end until the test ends it
    return 0;
  }
  if (mode == "raw") return connect_raw(folder, name, deadline);
  auto expected = read_process_identity(other);
  if (!expected) return fail(expected.error());
  if (mode == "connect") {
    auto pipe = connect_authenticated_pipe_client(folder, name, *expected, deadline);
    if (!pipe) return fail(pipe.error());
    return act(*pipe, argv[5], deadline);
  }
  auto server = create_authenticated_pipe_server(folder, name);
  if (!server) return fail(server.error());
  auto pipe = accept_verified_pipe_client(std::move(*server), *expected, deadline, nullptr);
  if (!pipe) return fail(pipe.error());
  return act(*pipe, argv[5], deadline);
}
