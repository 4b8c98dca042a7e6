// Whole script runs: the real program started in its worker mode, driven by the main-process side with fake
// services.

#include "common/clock.h"
#include "macro/channel/host_session.h"
#include "macro/script_worker/script_worker_launch.h"
#include "macro/script_worker/script_worker_process.h"
#include "platform/private_runtime_folder.h"
#include "support/spawned_child.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace rararodar::test {
namespace {

using namespace std::chrono_literals;

ScriptWorkerProgram worker_program() { return {RARARODAR_PROGRAM}; }

// Whether any process runs with `needle` in its command line.
bool process_with_argument_exists(const std::string& needle) {
  // Entries without a cmdline file, and processes that vanish during the walk, read as empty text
  // and match no needle except an empty one.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string command_line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (command_line.find(needle) != std::string::npos) return true;
  }
  return false;
}

// Grants for one run, with a deadline 30 seconds ahead on the monotonic clock. It is computed at
// each call because the worker refuses a bootstrap whose deadline has passed or lies too far off.
HostBinding binding_with(std::set<std::string> capabilities) {
  return HostBinding{.definition_hash = "sha256:" + std::string(64, 'a'),
                     .consent_epoch = std::string(32, '1'),
                     .declared_capabilities = std::move(capabilities),
                     .deadline_monotonic_ms = tick_count_now_ms() + 30000};
}

// Permits the declared capabilities and the three names every run may use.
HostApiCheck declared_only() {
  // An empty return value means permitted. Apart from the three exempt names, `name` has to equal
  // a declared capability exactly.
  return [](const HostBinding& binding, std::string_view name) -> HostCallAuthorization {
    if (name == "path.join" || name == "env.desktop" || name == "browser.open") return {};
    if (binding.declared_capabilities.contains(std::string(name))) return {};
    return std::unexpected(HostCallRefusal::CapabilityMissing);
  };
}

// Plays the desktop side. It answers a message at once with `choice` or, with wait_for_gate set,
// holds the script in the message until the gate ends it.
class FakeUi final : public MacroUiService {
 public:
  std::optional<MessageChoice> show_message(const MessageIdentity& identity, MessagePayload payload,
                                            const UserInteractionGate& gate) override {
    // Held until the message ends, including the wait; the cancelling thread watches the atomic
    // `waiting` instead of taking it.
    std::lock_guard lock(mutex);
    shown.push_back(payload);
    // Kept because the worker's command line contains it, which is how the tests find the process.
    launch_id = identity.launch_id;
    if (!wait_for_gate) return choice;
    // Has to come before `waiting` is set: the canceller acts on that flag, and the worker could
    // be gone by the time of a later search.
    worker_seen_while_waiting = process_with_argument_exists(identity.launch_id);
    waiting = true;
    while (gate() == UserInteractionVerdict::GoOn) std::this_thread::sleep_for(10ms);
    return std::nullopt;
  }
  std::expected<void, BrowserOpenError> open_in_browser(std::string_view url, uint64_t,
                                                        const CancelFlagByte&) override {
    // Noted even when open_result is a failure, so an empty list proves that no page got this far.
    opened.emplace_back(url);
    return open_result;
  }
  // Starts out as success, as a default-constructed expected<void> does.
  std::expected<void, BrowserOpenError> open_result;
  std::optional<std::string> choose_save_file(const std::vector<std::string>&, uint64_t,
                                              const CancelFlagByte&) override {
    return "/chosen/file";
  }
  std::optional<std::string> choose_folder(const std::vector<std::string>&, uint64_t, const CancelFlagByte&) override {
    // No folder was chosen, which ends the script's run like a failed host call.
    return std::nullopt;
  }
  std::mutex mutex;
  std::vector<MessagePayload> shown;
  std::vector<std::string> opened;
  std::string launch_id;
  MessageChoice choice = MessageChoice::Ok;
  bool wait_for_gate = false;
  bool worker_seen_while_waiting = false;
  std::atomic<bool> waiting{false};
};

// Wraps the prompt, so `p` comes back as `AI(p)` and can be recognised in later results.
class FakeAi final : public AiTextService {
 public:
  std::optional<bool> is_available(std::string_view) override { return available; }
  std::optional<std::string> generate_text(std::string_view purpose, std::string_view prompt, uint64_t,
                                           const CancelFlagByte&) override {
    purposes.emplace_back(purpose);
    return "AI(" + std::string(prompt) + ")";
  }
  bool available = true;
  std::vector<std::string> purposes;
};

// Records the operation before failing or answering. `failure` stays in force until the test
// changes it, for later runs as well.
class FakeProcess final : public ProcessService {
 public:
  std::expected<std::optional<HostValue>, ProcessOpError> dispatch_process_host_operation(const HostOperation& operation,
                                                                                         MacroRunSnapshot&) override {
    operations.push_back(operation);
    if (failure) return std::unexpected(*failure);
    return std::optional<HostValue>(HostValue{.text = "exit 0"});
  }
  std::vector<HostOperation> operations;
  std::optional<ProcessOpError> failure;
};

// Keeps the URL and the loopback flag before it fails or answers, so a test can check the request
// in either case.
class FakeFetch final : public MacroFetchService {
 public:
  MacroFetchResult fetch(std::string_view url, bool loopback, uint64_t, const CancelFlagByte&) override {
    fetched.emplace_back(url);
    loopback_allowed = loopback;
    if (failure) return std::unexpected(*failure);
    return body;
  }
  std::optional<HostFailureReason> failure;
  std::vector<std::string> fetched;
  bool loopback_allowed = false;
  std::string body = "fetched";
};

struct RunRequest {
  std::string script;
  std::string input = "in";
  std::set<std::string> capabilities;
  ScriptTimeout timeout = kScriptRunTimeout;
  // The initializer runs for each request, so two runs do not share a cancel flag unless a test
  // passes one.
  RunCancelFlag cancel = std::make_shared<CancelFlagByte>(0);
};

// Starts the real worker through run() and keeps the services as members, which lets a test
// prepare them before a run and inspect them after it.
class ScriptWorkerRunTest : public ::testing::Test {
 protected:
  std::expected<std::string, ScriptErrorCode> run(RunRequest r) {
    ScriptRunServices services;
    // This check permits what the binding declares, so `capabilities` in the request controls what
    // a script may call.
    services.host_api_check = declared_only();
    services.ui = ui;
    services.ai = ai;
    services.fetch = fetch;
    // The run takes ownership of its process service, while the recorded operations must stay
    // readable afterwards. The forwarder is given away and the fixture keeps the recorder.
    services.process = std::make_unique<ForwardingProcess>(process);
    // Shared with the run, which leaves a reason code here for the test to read.
    services.failure_reason = failure_reason;
    return run_macro_script(worker_program(), r.script, r.input, r.timeout, r.cancel, binding_with(r.capabilities),
                            new_text_input_snapshot(r.input), std::move(services));
  }
  struct ForwardingProcess final : ProcessService {
    explicit ForwardingProcess(FakeProcess& target) : target(target) {}
    std::expected<std::optional<HostValue>, ProcessOpError> dispatch_process_host_operation(
        const HostOperation& op, MacroRunSnapshot& s) override {
      return target.dispatch_process_host_operation(op, s);
    }
    // Refers to the fixture's `process`, so a forwarder must not outlive the fixture.
    FakeProcess& target;
  };
  std::shared_ptr<FakeUi> ui = std::make_shared<FakeUi>();
  std::shared_ptr<FakeAi> ai = std::make_shared<FakeAi>();
  std::shared_ptr<FakeFetch> fetch = std::make_shared<FakeFetch>();
  std::shared_ptr<std::atomic<uint8_t>> failure_reason = std::make_shared<std::atomic<uint8_t>>(0);
  FakeProcess process;
};

TEST_F(ScriptWorkerRunTest, ResultTable) {
  struct Case {
    std::string script;
    std::expected<std::string, ScriptErrorCode> expected;
  };
  // These go through a second process. A script without a return gives its input back, runaway
  // loops and recursion count as failed evaluation rather than as a lost worker, and 65537
  // characters are refused as output although the script itself succeeded.
  const Case cases[] = {
      {"return input.toUpperCase()", "IN"},
      {"return 42", "42"},
      {"let x = 1", "in"},
      {"return {}", "[object Object]"},
      {"return Symbol('s')", std::unexpected(ScriptErrorCode::EvaluationFailed)},
      {"while (true) {}", std::unexpected(ScriptErrorCode::EvaluationFailed)},
      {"function f() { return f() + 1; } return f()", std::unexpected(ScriptErrorCode::EvaluationFailed)},
      {"return 'x'.repeat(65537)", std::unexpected(ScriptErrorCode::OutputTooLarge)},
  };
  for (const auto& c : cases) EXPECT_EQ(run({.script = c.script}), c.expected) << c.script;
}

// A string the data limit cannot hold ends the evaluation with its code: the worker answers instead of
// aborting, which the parent would only see as a worker gone.
TEST_F(ScriptWorkerRunTest, AStringBeyondTheMemoryLimitIsAnsweredAsAFailedEvaluation) {
  // The first string has 1073741824 characters and is built inside the script; the second has
  // 209715200 and is the return value itself.
  for (const std::string script : {"const s = 'x'.repeat(1 << 30); return s.length",
                                   "return 'x'.repeat(200 * 1024 * 1024)"}) {
    EXPECT_EQ(run({.script = script}), std::unexpected(ScriptErrorCode::EvaluationFailed)) << script;
  }
  // These 41943040 characters do fit in memory, so the evaluation succeeds and the output limit is
  // what refuses them.
  EXPECT_EQ(run({.script = "return 'x'.repeat(40 * 1024 * 1024)"}), std::unexpected(ScriptErrorCode::OutputTooLarge));
}

TEST_F(ScriptWorkerRunTest, MemoryBeyondTheLimitEndsTheRun) {
  // The script holds on to each array, so nothing can be collected; every round adds 1048576
  // elements until memory runs out.
  const auto result = run({.script = "const keep = []; for (let i = 0; ; i++) keep.push(new Array(1 << 20).fill(i));"});
  ASSERT_FALSE(result.has_value());
  // Either ending is accepted: the evaluation may be answered as failed, or the worker may be gone
  // before it can answer.
  EXPECT_TRUE(result.error() == ScriptErrorCode::EvaluationFailed || result.error() == ScriptErrorCode::WorkerUnavailable)
      << script_error_text(result.error());
}

TEST_F(ScriptWorkerRunTest, WrittenTextIsTheOutputEvenAfterLaterResults) {
  // The returned value is built last, from the current text and a transform, and is still passed
  // over in favour of `written`.
  const auto result = run({.script = "clip.writeText('written'); ai.prompt('p');"
                                     "return clip.readText() + '|' + transform.run('text.case.upper', 'abc')",
                           .capabilities = {"AiTextGeneration", "ClipboardRead", "ClipboardWrite"}});
  EXPECT_EQ(result, "written");
  // The AI service was reached as well, and its purpose comes from the host side; the script
  // passes just the prompt.
  EXPECT_EQ(ai->purposes, std::vector<std::string>{"macro-ai-prompt"});
}

TEST_F(ScriptWorkerRunTest, HostFunctionsReachTheirServices) {
  ui->choice = MessageChoice::Cancel;
  // The pieces come back in call order. clip.readText() yields `AI(p)` rather than the input
  // because the answer of ai.prompt has become the run's current text. The format name ` TEXT ` is
  // recognised despite its spaces and capitals.
  const auto result = run({.script = "return [ui.message('hello', 'T', 'okCancel'), ai.prompt('p'),"
                                     "clip.readText(), process.run('/bin/true', ['a']), ui.saveFile('x'),"
                                     "path.join('a', 'b'), net.fetch('https://example.test/x'),"
                                     "clip.hasFormat(' TEXT ')].join('|')",
                           .capabilities = {"AiTextGeneration", "ClipboardRead", "NetworkHttp", "ProcessExecute",
                                            "UserInteraction"}});
  EXPECT_EQ(result, "cancel|AI(p)|AI(p)|exit 0|/chosen/file|a/b|fetched|true");
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0], (MessagePayload{.text = "hello", .title = "T", .buttons = MessageButtons::OkCancel}));
  ASSERT_EQ(process.operations.size(), 1u);
  EXPECT_EQ(process.operations[0].texts, std::vector<std::string>{"a"});
  EXPECT_EQ(fetch->fetched, std::vector<std::string>{"https://example.test/x"});
  // Declaring NetworkHttp does not by itself open loopback addresses.
  EXPECT_FALSE(fetch->loopback_allowed);
}

TEST_F(ScriptWorkerRunTest, AFailedOrRefusedHostOperationEndsTheWholeRun) {
  struct Case {
    std::string script;
    std::set<std::string> capabilities;
  };
  // The scripts catch the exception and would return `went on`, so a refusal that merely threw
  // would show up as a successful run. The causes differ: HTML asked of a snapshot made from text,
  // an undeclared capability, no folder chosen, a transform that fails, and a URL that is not a
  // web page.
  const Case cases[] = {
      {"try { clip.readHtml(); } catch (e) {} return 'went on'", {"ClipboardRead"}},
      {"try { clip.readText(); } catch (e) {} return 'went on'", {}},
      {"try { ui.selectFolder(); } catch (e) {} return 'went on'", {"UserInteraction"}},
      {"try { transform.run('text.qr.generate', 'x'); } catch (e) {} return 'went on'", {"ClipboardRead", "ClipboardWrite"}},
      {"try { browser.open('file:///etc/passwd'); } catch (e) {} return 'went on'", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run({.script = c.script, .capabilities = c.capabilities}),
              std::unexpected(ScriptErrorCode::WorkerUnavailable))
        << c.script;
  }
  // The file URL was turned down before it reached the desktop side, not by it.
  EXPECT_TRUE(ui->opened.empty());
}

// A program that ran out of its time ends the run as timed out, not as a worker gone.
TEST_F(ScriptWorkerRunTest, AProcessOperationsFailureEndsTheRunWithItsKind) {
  // TimedOut and Cancelled keep their meaning, while a plain failure is reported like a lost
  // worker.
  const std::pair<ProcessOpError, ScriptErrorCode> cases[] = {
      {ProcessOpError::TimedOut, ScriptErrorCode::TimedOut},
      {ProcessOpError::Cancelled, ScriptErrorCode::Cancelled},
      {ProcessOpError::Failed, ScriptErrorCode::WorkerUnavailable},
  };
  for (const auto& [failure, ended] : cases) {
    process.failure = failure;
    EXPECT_EQ(run({.script = "process.run('/bin/true', []); return 'ok'", .capabilities = {"ProcessExecute"}}),
              std::unexpected(ended))
        << static_cast<int>(failure);
  }
}

// The run still ends, but a failed call that knows why leaves the reason for the user.
TEST_F(ScriptWorkerRunTest, AFailedCallLeavesWhyItFailed) {
  // Reads the code and sets it back to 0 in one step, so the next check cannot see a reason left
  // by an earlier run.
  const auto reason = [&] { return static_cast<HostFailureReason>(failure_reason->exchange(0)); };
  ui->open_result = std::unexpected(BrowserOpenError::LaunchFailed);
  EXPECT_EQ(run({.script = "browser.open('https://example.test/'); return 'ok'"}),
            std::unexpected(ScriptErrorCode::WorkerUnavailable));
  EXPECT_EQ(reason(), HostFailureReason::NoDesktopOpener);
  ui->open_result = std::unexpected(BrowserOpenError::Invalid);
  EXPECT_FALSE(run({.script = "browser.open('https://example.test/'); return 'ok'"}).has_value());
  EXPECT_EQ(reason(), HostFailureReason::None) << "a refused page is not put down to the opener";

  for (const auto why : {HostFailureReason::DestinationNotAllowed, HostFailureReason::ResponseRefused}) {
    fetch->failure = why;
    EXPECT_EQ(run({.script = "try { net.fetch('https://example.test/x') } catch (e) {} return 'went on'",
                   .capabilities = {"NetworkHttp"}}),
              std::unexpected(ScriptErrorCode::WorkerUnavailable));
    EXPECT_EQ(reason(), why);
  }
  // Needed first, since a set failure is returned before the body is looked at.
  fetch->failure.reset();
  // The length is given so that the NUL does not cut the string: 3 letters, the NUL and 6 letters
  // make 10 bytes. The service itself reports success here, so the refusal comes from a check of
  // the body afterwards.
  fetch->body = std::string("nul\0inside", 10);
  EXPECT_FALSE(run({.script = "return net.fetch('https://example.test/x')", .capabilities = {"NetworkHttp"}}).has_value());
  EXPECT_EQ(reason(), HostFailureReason::ResponseRefused);
}

// No capability names browser.open: a macro that declares nothing may open a web page, and only that.
TEST_F(ScriptWorkerRunTest, BrowserOpenNeedsNoCapabilityButAnAcceptableUrl) {
  EXPECT_EQ(run({.script = "browser.open('https://example.test/'); return 'ok'", .capabilities = {}}), "ok");
  EXPECT_EQ(run({.script = "browser.open('file:///etc/passwd'); return 'ok'", .capabilities = {"NetworkHttp"}}),
            std::unexpected(ScriptErrorCode::WorkerUnavailable));
  // Just the first run's page arrived, so the file URL was stopped ahead of the service, and
  // declaring NetworkHttp did not help it.
  EXPECT_EQ(ui->opened, std::vector<std::string>{"https://example.test/"});
}

// A loopback server that counts the connections it is offered.
class CountingServer {
 public:
  // Binds with port 0, which makes the kernel pick a free one, and asks for the number afterwards.
  // Listening is enough to be reachable: the kernel completes connections into the queue without
  // an accept().
  CountingServer() {
    // Close-on-exec keeps a worker started during the test from inheriting the listening socket.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~CountingServer() { ::close(fd_); }
  [[nodiscard]] uint16_t port() const { return port_; }
  // A listening socket is readable while a connection waits in its queue. The zero timeout makes
  // this a look at the present state, so it belongs after the run has ended.
  [[nodiscard]] bool offered_a_connection() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

TEST_F(ScriptWorkerRunTest, HiddenFetchWithoutTheGrantReachesNothing) {
  CountingServer server;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  // The names are put together at run time, so the script text never contains `net.fetch`. What
  // stops the call has to be the check of the host operation itself, not a search of the source.
  const auto result = run({.script = "const n = 'ne' + 't'; const f = 'fe' + 'tch'; return this[n][f]('" + url + "')",
                           .capabilities = {"ClipboardRead"}});
  EXPECT_EQ(result, std::unexpected(ScriptErrorCode::WorkerUnavailable));
  // Checked at both ends: the fetch service was not asked, and the worker did not connect to the
  // server directly either.
  EXPECT_TRUE(fetch->fetched.empty());
  EXPECT_FALSE(server.offered_a_connection());
}

TEST_F(ScriptWorkerRunTest, LimitsAreCheckedBeforeAnyProcessStarts) {
  TempFolder folder;
  const auto marker = folder.path() / "started";
  const auto stand_in = folder.path() / "worker.sh";
  // Leaves a file behind if it is ever executed, which makes a started process visible afterwards.
  // The unnamed stream closes at the end of the statement, so the script is complete before it
  // could run.
  std::ofstream(stand_in) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
  // owner_all includes the execute bit; without it a launch would fail and the absent marker would
  // prove nothing.
  std::filesystem::permissions(stand_in, std::filesystem::perms::owner_all);
  const auto attempt = [&](std::string script, std::string input, ScriptTimeout timeout, RunCancelFlag cancel) {
    ScriptRunServices services;
    services.host_api_check = declared_only();
    return run_macro_script({stand_in}, std::move(script), input, timeout, std::move(cancel), binding_with({}),
                            new_text_input_snapshot(input), std::move(services));
  };
  const auto fresh = [] { return std::make_shared<CancelFlagByte>(0); };
  // {30, 1} is one step past the longest timeout accepted below, {30, 0}, and {0, 0} allows no
  // time at all.
  EXPECT_EQ(attempt("return 1", "", {30, 1}, fresh()), std::unexpected(ScriptErrorCode::RequestInvalid));
  EXPECT_EQ(attempt("return 1", "", {0, 0}, fresh()), std::unexpected(ScriptErrorCode::RequestInvalid));
  EXPECT_EQ(attempt("", "", {1, 0}, fresh()), std::unexpected(ScriptErrorCode::RequestInvalid));
  // 262145 is 256 * 1024 + 1, and 4194305 in the next check is 4 * 1024 * 1024 + 1, each one over
  // a size that is accepted below.
  EXPECT_EQ(attempt(std::string(262145, ' '), "", {1, 0}, fresh()), std::unexpected(ScriptErrorCode::RequestInvalid));
  EXPECT_EQ(attempt("1", std::string(4194305, 'x'), {1, 0}, fresh()), std::unexpected(ScriptErrorCode::RequestInvalid));
  // The request itself is valid here, so the flag set in advance yields Cancelled instead of
  // RequestInvalid.
  EXPECT_EQ(attempt("1", "", {1, 0}, std::make_shared<CancelFlagByte>(1)),
            std::unexpected(ScriptErrorCode::Cancelled));
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The limits themselves are allowed. They go to the request check alone, so no worker has to
  // start for them.
  EXPECT_TRUE(script_run_request_acceptable("x", std::string(4194304, 'x'), {30, 0}));
  EXPECT_TRUE(script_run_request_acceptable(std::string(262144, ' '), "", {0, 1}));
}

TEST_F(ScriptWorkerRunTest, CancelMidRunLeavesNoProcess) {
  // The message holds the script in place, which gives the cancellation a known moment to strike.
  ui->wait_for_gate = true;
  auto cancel = std::make_shared<CancelFlagByte>(0);
  // Cancels once the run is under way: its script waits on a message.
  std::jthread canceller([cancel, ui = ui](std::stop_token stop) {
    while (!ui->waiting && !stop.stop_requested()) std::this_thread::sleep_for(5ms);
    // Also reached when a stop request ends the loop; by then run() has returned and the store no
    // longer matters.
    cancel->store(1);
  });
  const auto result = run({.script = "ui.message('wait'); return 'done'", .capabilities = {"UserInteraction"},
                           .cancel = cancel});
  EXPECT_EQ(result, std::unexpected(ScriptErrorCode::Cancelled));
  // Shows that the search does find a living worker, without which the last check could pass for
  // nothing.
  EXPECT_TRUE(ui->worker_seen_while_waiting);
  // An empty id would match any command line, so the length is asserted before the search.
  ASSERT_EQ(ui->launch_id.size(), 64u);
  // run() has returned, so the worker must be gone by now and not merely told to stop.
  EXPECT_FALSE(process_with_argument_exists(ui->launch_id));
}

TEST_F(ScriptWorkerRunTest, PlainScriptsMayOnlyJoinPathsAndReadTheDesktop) {
  // The plain variant is given no services, so a clipboard call ends the run. A null cancel flag
  // is accepted.
  EXPECT_EQ(run_plain_macro_script(worker_program(), "return path.join('a', 'b')", "in", {5, 0}, nullptr), "a/b");
  EXPECT_EQ(run_plain_macro_script(worker_program(), "clip.readText(); return 1", "in", {5, 0}, nullptr),
            std::unexpected(ScriptErrorCode::WorkerUnavailable));
}

TEST(ScriptWorkerProcessTest, ArgumentListsThatAreNotTheWorkersEndWithStatusTwo) {
  const std::string program = worker_program().executable.string();
  const std::string sw = "--rararodar-internal-macro-script-worker";
  const std::string launch(64, 'a');
  // Each list breaks one rule: a missing or extra argument, a process id that is negative, zero,
  // empty or 2^32, which no longer fits 32 bits, or a launch id of 63 instead of 64 characters.
  const std::vector<std::vector<std::string>> lists = {
      {program, sw, "pipe", "1234"},
      {program, sw, "pipe", "1234", launch, "extra"},
      {program, sw, "pipe", "-1", launch},
      {program, sw, "pipe", "0", launch},
      {program, sw, "pipe", "", launch},
      {program, sw, "pipe", "4294967296", launch},
      {program, sw, "pipe", "1234", std::string(63, 'a')},
  };
  for (const auto& list : lists) {
    SpawnedChild child(list);
    EXPECT_EQ(child.wait(), 2) << list[3];
  }
}

}  // namespace
}  // namespace rararodar::test

namespace rararodar::test {
namespace {

// The test plays the parent: it serves the channel, sends the bootstrap and checks every frame itself.
class FakeParent {
 public:
  explicit FakeParent(bool upper_case_launch_argument = false) {
    launch_id_ = new_launch_id();
    std::string launch_argument = launch_id_;
    // Changes just the command-line copy; the pipe name and the bootstrap keep the id as created.
    if (upper_case_launch_argument) std::ranges::transform(launch_argument, launch_argument.begin(), ::toupper);
    name_ = script_worker_pipe_name(launch_id_);
    folder_ = *private_runtime_folder();
    // The channel must be served before the child starts, because a worker that finds no server
    // gives up at once.
    server_.emplace(*create_authenticated_pipe_server(folder_, name_));
    child_.emplace(std::vector<std::string>{RARARODAR_PROGRAM, std::string(kScriptWorkerSwitch), name_,
                                            std::to_string(::getpid()),
                                            launch_argument});
  }
  // Accepts the worker and sends the bootstrap; false when the worker never connected.
  bool send_bootstrap(const std::function<void(BootstrapFrame&)>& adjust) {
    // Read from the running child, so that the accept below can tell this worker from another
    // process that connects.
    const auto identity = read_process_identity(child_->pid());
    if (!identity) return false;
    // Moves the server out, so send_bootstrap can be called once for each FakeParent.
    auto pipe = accept_verified_pipe_client(std::move(*server_), *identity, deadline(), nullptr);
    if (!pipe) return false;
    pipe_.emplace(std::move(*pipe));
    // The bytes kept here and the hex text added below have to describe the same secret, or the
    // handshake check would fail: `5a` written 32 times is 64 digits for 32 bytes of 0x5a.
    secret_.bytes.fill(std::byte{0x5a});
    BootstrapFrame frame{std::string(kScriptBootstrapSchema),
                         {std::string(kScriptRequestSchema), std::string(64, 'b'), "return input + '!'", "in", {}},
                         {}};
    for (int i = 0; i < 32; ++i) frame.rpc.secret_hex += "5a";
    // This is the id as created, even when the command line carries the upper-case copy, and that
    // is what makes the two disagree.
    frame.rpc.launch_id = launch_id_;
    frame.rpc.request_id = 1;
    frame.rpc.parent_process_id = static_cast<uint32_t>(::getpid());
    frame.rpc.binding = binding_with({});
    // Runs last, so a test can overwrite one field and leave the rest of the frame correct.
    adjust(frame);
    const auto text = serialize_bootstrap_frame(frame);
    // True means that the frame was written, not that the worker accepted it.
    return pipe_write_until(*pipe_, std::as_bytes(std::span(text)), deadline()).has_value();
  }
  // Gives one message, or nothing when the channel closes, fails or stays silent until the
  // deadline.
  std::optional<std::string> read() {
    std::vector<std::byte> buffer(kWorkerMessageMaxBytes);
    auto size = pipe_read_until(*pipe_, buffer, deadline());
    if (!size) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buffer.data()), *size);
  }
  bool write(const std::string& text) {
    return pipe_write_until(*pipe_, std::as_bytes(std::span(text)), deadline()).has_value();
  }
  // Waits for the worker to exit, so it belongs after the last exchange on the channel.
  int exit_status() { return child_->wait(); }
  const HostSecret& secret() const { return secret_; }
  const std::string& launch_id() const { return launch_id_; }

 private:
  // Computed for each operation, so the 10 seconds apply to a single step rather than to the test
  // as a whole.
  static ChannelDeadline deadline() { return std::chrono::steady_clock::now() + 10s; }
  std::string launch_id_;
  std::string name_;
  std::filesystem::path folder_;
  std::optional<ChannelServer> server_;
  std::optional<AuthenticatedPipe> pipe_;
  std::optional<SpawnedChild> child_;
  HostSecret secret_;
};

// Started with a channel nobody serves, or with one that is not its launch's, the worker gives up at once
// instead of waiting out its start limit.
TEST(ScriptWorkerProtocolTest, AWorkerWithoutItsOwnServedChannelEndsAtOnceWithStatusTwo) {
  const std::string launch_id = new_launch_id();
  // Made from another launch id, so this channel is served but its name does not fit the id the
  // worker is given.
  const std::string served_name = script_worker_pipe_name(new_launch_id());
  const auto folder = private_runtime_folder();
  ASSERT_TRUE(folder);
  // Stays open through the loop, so the second case cannot fail merely for lack of a server.
  auto server = create_authenticated_pipe_server(*folder, served_name);
  ASSERT_TRUE(server);
  const std::pair<std::string, std::string> cases[] = {
      {"no server", script_worker_pipe_name(launch_id)},
      {"another launch's server", served_name},
  };
  for (const auto& [what, name] : cases) {
    SpawnedChild child({RARARODAR_PROGRAM, std::string(kScriptWorkerSwitch), name, std::to_string(::getpid()),
                        launch_id});
    // The five seconds bound the wait, so a worker that lingers fails the test instead of holding
    // it up.
    EXPECT_EQ(child.wait_within(5s), std::optional<int>(2)) << what;
  }
}

TEST(ScriptWorkerProtocolTest, BootstrapHandshakeAndResponse) {
  FakeParent parent;
  // The order on the channel is the bootstrap, the worker's handshake, the parent's handshake and
  // then the response.
  ASSERT_TRUE(parent.send_bootstrap([](BootstrapFrame&) {}));
  const auto hello = parent.read();
  ASSERT_TRUE(hello.has_value());
  const auto worker_handshake = parse_handshake_frame(*hello);
  ASSERT_TRUE(worker_handshake.has_value());
  // Verified for the worker's role; the frame sent back below is built for the parent's.
  EXPECT_TRUE(verify_handshake_frame(*worker_handshake, parent.secret(), parent.launch_id(), HostRole::Worker));
  const auto own = build_handshake_frame(parent.secret(), parent.launch_id(), HostRole::Parent);
  ASSERT_TRUE(parent.write(serialize_handshake_frame(*own)));
  const auto answer = parent.read();
  ASSERT_TRUE(answer.has_value());
  const auto response = parse_script_response(*answer);
  ASSERT_TRUE(response.has_value());
  // The response repeats the request id from the bootstrap, which ties it to that request.
  EXPECT_EQ(response->request_id, std::string(64, 'b'));
  // The bootstrap's script is `return input + '!'` and its input is `in`.
  EXPECT_EQ(response->text, "in!");
  EXPECT_EQ(parent.exit_status(), 0);
}

TEST(ScriptWorkerProtocolTest, RefusedBootstrapsEndWithStatusTwoAndNoAnswer) {
  // Each function spoils one part of a frame that is otherwise accepted. The far deadline of 31000
  // ms compares with the 30000 ms of binding_with, which the handshake test shows to be accepted.
  const std::pair<std::string, std::function<void(BootstrapFrame&)>> cases[] = {
      {"deadline passed", [](BootstrapFrame& f) { f.rpc.binding.deadline_monotonic_ms = tick_count_now_ms() - 1; }},
      {"deadline too far", [](BootstrapFrame& f) { f.rpc.binding.deadline_monotonic_ms = tick_count_now_ms() + 31000; }},
      {"request carries the bootstrap", [](BootstrapFrame& f) { f.request.rpc_bootstrap = f.rpc; }},
      {"other parent", [](BootstrapFrame& f) { f.rpc.parent_process_id += 1; }},
      {"zero secret", [](BootstrapFrame& f) { f.rpc.secret_hex = std::string(64, '0'); }},
  };
  for (const auto& [what, adjust] : cases) {
    FakeParent parent;
    ASSERT_TRUE(parent.send_bootstrap(adjust)) << what;
    // Not even a handshake comes back, so the refusal shows in the exit status alone.
    EXPECT_FALSE(parent.read().has_value()) << what;
    EXPECT_EQ(parent.exit_status(), 2) << what;
  }
  // The launch id is compared byte for byte: upper case on the command line does not match.
  FakeParent parent(true);
  // The frame is left as it is, so the launch id on the command line is the sole difference.
  ASSERT_TRUE(parent.send_bootstrap([](BootstrapFrame&) {}));
  EXPECT_FALSE(parent.read().has_value());
  EXPECT_EQ(parent.exit_status(), 2);
}

}  // namespace
}  // namespace rararodar::test
