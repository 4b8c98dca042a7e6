#include "platform/authenticated_channel.h"
#include "common/digest.h"
#include "platform/private_runtime_folder.h"
#include "support/spawned_child.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ChannelDeadline in(std::chrono::milliseconds ms) { return Clock::now() + ms; }

using Child = test::SpawnedChild;

const std::string kHelper = CHANNEL_PEER;

AuthenticatedPipe socket_pair_end(int fd) {
  AuthenticatedPipe pipe;
  pipe.socket = FileDescriptor(fd);
  return pipe;
}

struct PipePair {
  AuthenticatedPipe a;
  AuthenticatedPipe b;
};
PipePair connected_pair() {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds), 0);
  return {socket_pair_end(fds[0]), socket_pair_end(fds[1])};
}

std::vector<std::byte> pattern(size_t size) {
  std::vector<std::byte> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>(i * 7);
  return bytes;
}

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.path() / "run";
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
  }
  rararodar::test::TempFolder temp_;
  fs::path folder_;
  const std::string name_ = "\\\\.\\pipe\\rararodar-macro-0123456789abcdef0123456789abcdef";
};

TEST(ChannelNames, TheNameRule) {
  const std::pair<std::string, bool> cases[] = {
      {"\\\\.\\pipe\\", false},      {"\\\\.\\pipe\\.", false},   {"\\\\.\\pipe\\..", false},
      {"\\\\.\\pipe\\...", true},     {"\\\\.\\pipe\\a/b", false}, {"\\\\.\\pipe\\a\\b", false},
      {"\\\\.\\pipf\\leaf", false},   {"\\\\.\\pipe\\leaf", true}, {std::string("\\\\.\\pipe\\a\0b", 12), false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_pipe_name(name), valid) << name;
  // Any leaf gives a short socket name.
  const auto path = channel_socket_path("/run/user/1000/rararodar", "\\\\.\\pipe\\" + std::string(300, 'x'));
  ASSERT_TRUE(path);
  EXPECT_LT(path->native().size(), 108u);
}

TEST_F(ChannelTest, OneServerPerNameAndASocketOnlyTheUserReaches) {
  auto first = create_authenticated_pipe_server(folder_, name_);
  ASSERT_TRUE(first);
  const auto path = *channel_socket_path(folder_, name_);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto second = create_authenticated_pipe_server(folder_, name_);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), PipeError::CreateFailed);
  first->close();
  EXPECT_FALSE(fs::exists(path));

  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  EXPECT_EQ(create_authenticated_pipe_server(folder_, name_).error(), PipeError::SecurityDescriptor);
}

// A folder whose socket path is longer than a socket address holds: the socket is bound and reached through
// a descriptor of the folder, and the folder is checked as strictly as a short one.
TEST_F(ChannelTest, AFolderTooLongForASocketAddressIsServedAndChecked) {
  const fs::path long_folder = folder_ / std::string(100, 'l');
  ASSERT_EQ(::mkdir(long_folder.c_str(), 0700), 0);
  const auto path = *channel_socket_path(long_folder, name_);
  ASSERT_GE(path.native().size(), sizeof(sockaddr_un{}.sun_path));
  auto server = create_authenticated_pipe_server(long_folder, name_);
  ASSERT_TRUE(server) << testing::PrintToString(server.error());
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(create_authenticated_pipe_server(long_folder, name_).error(), PipeError::CreateFailed);

  Child child({kHelper, "connect", long_folder.string(), name_, std::to_string(::getpid()), "send:1000"});
  auto pipe =
      accept_verified_pipe_client(std::move(*server), read_process_identity(child.pid()).value(), in(10s), nullptr);
  ASSERT_TRUE(pipe) << testing::PrintToString(pipe.error());
  std::vector<std::byte> buffer(1000);
  ASSERT_TRUE(pipe_read_until(*pipe, buffer, in(10s)));
  EXPECT_EQ(buffer, pattern(1000));
  pipe->socket.reset();
  EXPECT_EQ(child.wait(), 0);
  EXPECT_FALSE(fs::exists(path)) << "the socket goes with its server";

  ASSERT_EQ(::chmod(long_folder.c_str(), 0755), 0);
  EXPECT_EQ(create_authenticated_pipe_server(long_folder, name_).error(), PipeError::SecurityDescriptor);
  ASSERT_EQ(::chmod(long_folder.c_str(), 0700), 0);
  const fs::path linked = folder_ / (std::string(100, 'k'));
  fs::create_directory_symlink(long_folder, linked);
  EXPECT_EQ(create_authenticated_pipe_server(linked, name_).error(), PipeError::SecurityDescriptor);
}

TEST(PrivateRuntimeFolder, IsMadeOwnerOnly) {
  rararodar::test::TempFolder temp;
  const fs::path runtime = temp.path() / "xdg";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1), 0);
  const auto folder = private_runtime_folder();
  ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, runtime / "rararodar");
  struct stat st {};
  ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FramedMessages, SizesAgainstTheReceiveBuffer) {
  auto [a, b] = connected_pair();
  const auto big = pattern(524288);
  std::thread writer([&] { ASSERT_TRUE(pipe_write_until(a, big, in(10s))); });
  std::vector<std::byte> buffer(524288);
  const auto read = pipe_read_until(b, buffer, in(10s));
  writer.join();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, 524288u);
  EXPECT_EQ(buffer, big);

  ASSERT_TRUE(pipe_write_until(a, {}, in(1s)));
  EXPECT_EQ(*pipe_read_until(b, buffer, in(1s)), 0u);

  const auto too_big = pattern(70000);
  std::thread second([&] { (void)pipe_write_until(a, too_big, in(2s)); });
  std::vector<std::byte> small(65536);
  const auto refused = pipe_read_until(b, small, in(2s));
  second.join();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PipeError::IoFailed);
  EXPECT_EQ(pipe_read_until(b, small, in(1s)).error(), PipeError::IoFailed);  // out of step from now on
}

TEST(FramedMessages, DeadlinesAndCancelComeBeforeAnyTransfer) {
  auto [a, b] = connected_pair();
  const auto message = pattern(10);
  ASSERT_TRUE(pipe_write_until(a, message, in(1s)));
  std::vector<std::byte> buffer(64);
  CancelFlagByte cancel{1};
  EXPECT_EQ(pipe_read_cancellable(b, buffer, in(1s), cancel).error(), PipeError::Cancelled);
  EXPECT_EQ(pipe_read_until(b, buffer, Clock::now() - 1ms).error(), PipeError::TimedOut);
  EXPECT_EQ(pipe_write_until(a, message, Clock::now()).error(), PipeError::TimedOut);
  // Neither touched the stream: the message is still there.
  EXPECT_EQ(*pipe_read_until(b, buffer, in(1s)), 10u);
}

TEST(FramedMessages, ACancelFromAnotherThreadEndsAWait) {
  auto [a, b] = connected_pair();
  CancelFlagByte cancel{0};
  std::vector<std::byte> buffer(64);
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);  // the cancel comes during the wait, not before it
    cancel.store(1);
  });
  const auto started = Clock::now();
  const auto read = pipe_read_cancellable(b, buffer, in(60s), cancel);
  canceller.join();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), PipeError::Cancelled);
  EXPECT_LT(Clock::now() - started, 30s);  // ended by the flag, not the deadline
  const auto timed = pipe_read_until(a, buffer, in(30ms));
  EXPECT_EQ(timed.error(), PipeError::TimedOut);
}

TEST(FramedMessages, AHungUpPeerFailsTheRead) {
  auto [a, b] = connected_pair();
  a.socket.reset();
  std::vector<std::byte> buffer(8);
  EXPECT_EQ(pipe_read_until(b, buffer, in(1s)).error(), PipeError::IoFailed);
}

TEST(PeerIdentity, TwoProcessesOfOneExecutableDifferOnlyInIdAndStart) {
  Child one({kHelper, "hold", "-", "-", "-", "-"});
  Child two({kHelper, "hold", "-", "-", "-", "-"});
  const auto a = read_process_identity(one.pid());
  const auto b = read_process_identity(two.pid());
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(same_user_session_and_program(*a, *b));
  EXPECT_NE(a->process_id, b->process_id);
  EXPECT_EQ(a->user_sid, std::to_string(::geteuid()));
  const auto self = read_current_process_identity();
  ASSERT_TRUE(self);
  EXPECT_FALSE(same_user_session_and_program(*self, *a));
  EXPECT_NE(self->image_sha256, a->image_sha256);
  ::kill(one.pid(), SIGKILL);
  one.wait();
  ::kill(two.pid(), SIGKILL);
  two.wait();
  EXPECT_EQ(read_process_identity(one.pid()).error(), PipeError::QueryFailed);
}

TEST(PeerIdentity, AnExecutableRewrittenInPlaceIsHashedAgain) {
  test::TempFolder folder;
  const fs::path copy = folder.path() / "peer_copy";
  fs::copy_file(kHelper, copy);
  fs::permissions(copy, fs::perms::owner_all);
  // Trailing bytes do not stop an executable from running; only their value changes between the runs.
  auto image_digest_with_last_byte = [&](char last) {
    {
      std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
      if (file.tellp() == static_cast<std::streamoff>(fs::file_size(kHelper))) {
        file << last;
      } else {
        file.seekp(-1, std::ios::end);
        file << last;
      }
    }
    Child held({copy.string(), "hold", "-", "-", "-", "-"});
    const auto identity = read_process_identity(held.pid());
    ::kill(held.pid(), SIGKILL);
    held.wait();
    EXPECT_EQ(identity.value().image_sha256, sha256(test::read_file_text(copy)));
    return identity.value().image_sha256;
  };
  const auto first = image_digest_with_last_byte('a');
  EXPECT_EQ(image_digest_with_last_byte('a'), first) << "the same file gives the same digest";
  EXPECT_NE(image_digest_with_last_byte('b'), first) << "same inode and size, other contents";
}

class TwoProcessChannel : public ChannelTest {
 protected:
  std::vector<std::string> client(const std::string& action) {
    return {kHelper, "connect", folder_.string(), name_, std::to_string(::getpid()), action};
  }
};

TEST_F(TwoProcessChannel, TheExpectedClientIsAcceptedAndMessagesCross) {
  auto server = create_authenticated_pipe_server(folder_, name_);
  ASSERT_TRUE(server);
  Child child(client("send:524288"));
  const auto expected = read_process_identity(child.pid());
  ASSERT_TRUE(expected);
  auto pipe = accept_verified_pipe_client(std::move(*server), *expected, in(10s), nullptr);
  ASSERT_TRUE(pipe) << testing::PrintToString(pipe.error());
  EXPECT_EQ(pipe->peer, *expected);
  EXPECT_TRUE(pipe->connected);
  std::vector<std::byte> buffer(524288);
  const auto read = pipe_read_until(*pipe, buffer, in(10s));
  ASSERT_TRUE(read);
  EXPECT_EQ(buffer, pattern(524288));
  pipe->socket.reset();
  EXPECT_EQ(child.wait(), 0);
}

TEST_F(TwoProcessChannel, AMessageLargerThanTheBufferFails) {
  auto server = create_authenticated_pipe_server(folder_, name_);
  ASSERT_TRUE(server);
  Child child(client("send:70000"));
  auto pipe =
      accept_verified_pipe_client(std::move(*server), read_process_identity(child.pid()).value(), in(10s), nullptr);
  ASSERT_TRUE(pipe);
  std::vector<std::byte> buffer(65536);
  EXPECT_EQ(pipe_read_until(*pipe, buffer, in(10s)).error(), PipeError::IoFailed);
  pipe->socket.reset();
  child.wait();
}

TEST_F(TwoProcessChannel, AnotherProcessIdOrStartTimeIsRefused) {
  for (const int field : {0, 1}) {
    auto server = create_authenticated_pipe_server(folder_, name_);
    ASSERT_TRUE(server);
    Child child(client("echo"));
    auto expected = read_process_identity(child.pid()).value();
    if (field == 0) expected.process_id += 1;
    if (field == 1) expected.creation_time_100ns += 1;
    const auto pipe = accept_verified_pipe_client(std::move(*server), expected, in(10s), nullptr);
    ASSERT_FALSE(pipe);
    EXPECT_EQ(pipe.error(), PipeError::PeerMismatch);
    child.wait();
  }
}

TEST_F(TwoProcessChannel, AnotherExecutableIsRefusedEvenWithTheSameContents) {
  const fs::path copy = temp_.path() / "copy_of_peer";
  fs::copy_file(kHelper, copy);
  fs::permissions(copy, fs::perms::owner_all);
  auto server = create_authenticated_pipe_server(folder_, name_);
  ASSERT_TRUE(server);
  Child original(client("echo"));
  const auto expected = read_process_identity(original.pid()).value();
  auto accepted = accept_identified_pipe_client(*server, expected, in(10s), nullptr);
  ASSERT_TRUE(accepted);
  accepted->socket.reset();
  original.wait();

  Child impostor({copy.string(), "connect", folder_.string(), name_, std::to_string(::getpid()), "echo"});
  const auto refused = accept_identified_pipe_client(*server, expected, in(10s), nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PipeError::PeerMismatch);
  impostor.wait();
}

TEST_F(TwoProcessChannel, AClientRefusesAServerOfAnotherExecutableAndWaitsForALateOne) {
  const auto self = read_current_process_identity().value();
  Child server({kHelper, "serve", folder_.string(), name_, std::to_string(::getpid()), "echo"});
  const auto server_identity = read_process_identity(server.pid()).value();
  // Started before the server has bound its socket: the connect retries until it is there.
  auto pipe = connect_authenticated_pipe_client(folder_, name_, server_identity, in(10s));
  ASSERT_TRUE(pipe) << testing::PrintToString(pipe.error());
  EXPECT_FALSE(pipe->connected);
  const auto message = pattern(1000);
  ASSERT_TRUE(pipe_write_until(*pipe, message, in(10s)));
  std::vector<std::byte> buffer(1000);
  ASSERT_TRUE(pipe_read_until(*pipe, buffer, in(10s)));
  EXPECT_EQ(buffer, message);
  pipe->socket.reset();
  EXPECT_EQ(server.wait(), 0);

  Child second({kHelper, "serve", folder_.string(), name_ + "2", std::to_string(::getpid()), "echo"});
  const auto wrong = connect_authenticated_pipe_client(folder_, name_ + "2", self, in(10s));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), PipeError::PeerMismatch);
  second.wait();
}

TEST_F(TwoProcessChannel, AClientOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "dropping to another user needs root";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  // The socket is opened to everyone for this test only, so that the identity check is what refuses.
  ASSERT_EQ(::chmod(temp_.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0711), 0);
  FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const auto path = *channel_socket_path(folder_, name_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::listen(listener.get(), 4), 0);
  ChannelServer server(std::move(listener), path);

  Child as_root({kHelper, "raw", folder_.string(), name_, "-", "-"});
  const auto expected = read_process_identity(as_root.pid()).value();
  auto accepted = accept_identified_pipe_client(server, expected, in(10s), nullptr);
  ASSERT_TRUE(accepted);
  accepted->socket.reset();
  as_root.wait();

  Child as_nobody({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kHelper, "raw",
                   folder_.string(), name_, "-", "-"});
  const auto refused = accept_identified_pipe_client(server, expected, in(10s), nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PipeError::PeerMismatch);
  as_nobody.wait();
}

}  // namespace
}  // namespace rararodar
