#include "resident/resident_pipe.h"
#include "resident/resident_request.h"

#include "support/temp_folder.h"
#include "support/thread_switches.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::span<const std::byte> bytes_of(const std::string& text) { return std::as_bytes(std::span(text.data(), text.size())); }

// A server thread of this process and a bridge that shows at once; the test process is its own client,
// which the identity check accepts (same user, session and executable).
class ResidentPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(folder_.path().c_str(), 0700);
    auto identity = read_current_process_identity();
    ASSERT_TRUE(identity);
    self_ = *identity;
    auto server = create_authenticated_pipe_server(folder_.path(), name_);
    ASSERT_TRUE(server);
    auto [sender, receiver] = make_resident_command_channel();
    auto [ready_sender, ready] = make_one_slot_channel<uint8_t>();
    server_ = std::thread(serve_resident_pipe,
                          ResidentPipeServer{std::move(*server), self_, stop_, std::move(ready_sender), sender});
    bridge_ = std::thread([this, receiver = std::move(receiver)]() mutable {
      while (auto command = receiver.receive()) {
        shown_pages_ += std::to_string(command->page);
        ack_resident_command(*command, answer_.load());
      }
    });
    auto value = ready.wait_for(2000ms);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 255);
  }
  void TearDown() override {
    stop_->raise();
    if (server_.joinable()) server_.join();  // the server holds the last command sender
    if (bridge_.joinable()) bridge_.join();
  }

  // Runs the client side by hand with a request made from the nonce; returns the reply, "" for none.
  std::string exchange(const std::function<std::string(const std::string& nonce)>& make_request) {
    auto pipe = connect_authenticated_pipe_client(folder_.path(), name_, self_, Clock::now() + 2s);
    if (!pipe) return "no connection";
    std::array<std::byte, 32> nonce{};
    auto count = pipe_read_until(*pipe, nonce, Clock::now() + 2s);
    if (!count || *count != 32) return "no nonce";
    const std::string request = make_request(std::string(reinterpret_cast<const char*>(nonce.data()), 32));
    if (!pipe_write_until(*pipe, bytes_of(request), Clock::now() + 2s)) return "not sent";
    std::array<std::byte, 2> reply{};
    auto got = pipe_read_until(*pipe, reply, Clock::now() + 4s);
    if (!got) return "";
    return std::string(reinterpret_cast<const char*>(reply.data()), *got);
  }

  test::TempFolder folder_{"resident-pipe"};
  std::string name_ = std::string("\\\\.\\pipe\\Rararodar.Native.") + std::string(32, '5');
  ProcessIdentity self_;
  std::shared_ptr<ResidentPipeStop> stop_ = ResidentPipeStop::make();
  std::string shown_pages_;
  std::atomic<uint8_t> answer_{1};  // what the bridge answers a show
  std::thread server_;
  std::thread bridge_;
};

TEST_F(ResidentPipeTest, AForwardedStartShowsTheHomePageAndGetsOk) {
  auto pipe = connect_authenticated_pipe_client(folder_.path(), name_, self_, Clock::now() + 2s);
  ASSERT_TRUE(pipe);
  EXPECT_EQ(forward_show_request(*pipe, self_.process_id, self_.creation_time_100ns, self_), ForwardAnswer::shown);
  stop_->raise();
  server_.join();
  bridge_.join();
  EXPECT_EQ(shown_pages_, "0");
}

// A later start told only "could not be reached" while the owner was a refused start waiting on its message.
TEST_F(ResidentPipeTest, AnOwnerThatWaitsOnItsRefusalIsToldApartFromOneThatDidNotShow) {
  const std::pair<uint8_t, ForwardAnswer> cases[] = {{kShowAnswerStartWaiting, ForwardAnswer::owner_start_waiting},
                                                     {0, ForwardAnswer::failed}};
  for (const auto& [answer, expected] : cases) {
    answer_.store(answer);
    auto pipe = connect_authenticated_pipe_client(folder_.path(), name_, self_, Clock::now() + 2s);
    ASSERT_TRUE(pipe);
    EXPECT_EQ(forward_show_request(*pipe, self_.process_id, self_.creation_time_100ns, self_), expected)
        << static_cast<int>(answer);
  }
}

TEST_F(ResidentPipeTest, TamperedRequestsAreDroppedWithoutReplyAndTheNextClientIsServed) {
  auto request = [this](std::string nonce, uint32_t pid, uint64_t ticks) {
    return *write_resident_request(ResidentRequest{1, "show", std::move(nonce), pid, ticks});
  };
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> make;
  };
  const Case dropped[] = {
      {"upper-case nonce",
       [&](const std::string& n) {
         std::string upper = n;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return request(upper == n ? std::string(32, 'f') : upper, self_.process_id, self_.creation_time_100ns);
       }},
      {"nonce of another connection",
       [&](const std::string&) { return request(std::string(32, '0'), self_.process_id, self_.creation_time_100ns); }},
      {"other process id", [&](const std::string& n) { return request(n, self_.process_id + 1, self_.creation_time_100ns); }},
      {"other start time", [&](const std::string& n) { return request(n, self_.process_id, self_.creation_time_100ns + 1); }},
      {"extra key",
       [&](const std::string& n) {
         std::string text = request(n, self_.process_id, self_.creation_time_100ns);
         return text.insert(1, R"("extra":1,)");
       }},
      {"over 512 bytes",
       [&](const std::string& n) { return request(n, self_.process_id, self_.creation_time_100ns) + std::string(600, ' '); }},
  };
  for (const auto& c : dropped) EXPECT_EQ(exchange(c.make), "") << c.name;
  EXPECT_EQ(shown_pages_, "");
  EXPECT_EQ(exchange([&](const std::string& n) { return request(n, self_.process_id, self_.creation_time_100ns); }),
            "ok");
}

TEST_F(ResidentPipeTest, AServerWaitingForAClientSleepsUntilItsStopEndsItAndDropsItsSender) {
  // "rararodar-resident-ipc" as the kernel keeps it; no other thread of this test has the name.
  const auto wakeups = [] { return test::switches_of_thread_named("rararodar-resid"); };
  const auto before = wakeups();
  ASSERT_TRUE(before.has_value());
  std::this_thread::sleep_for(300ms);  // the span the wakeups are counted over
  const auto after = wakeups();
  ASSERT_TRUE(after.has_value());
  EXPECT_LE(*after - *before, 2u);  // a 20 ms cancel poll would wake it about 15 times
  stop_->raise();
  server_.join();
  bridge_.join();  // ends only once the server let go of the command sender
  EXPECT_FALSE(connect_authenticated_pipe_client(folder_.path(), name_, self_, Clock::now() + 100ms));
}

}  // namespace
}  // namespace rararodar
