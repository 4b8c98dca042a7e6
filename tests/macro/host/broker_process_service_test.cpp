/*
 * Tests how a macro run starts other programs: the value helpers, the gate that ties a run to one
 * program, the authorization of a launch, and the service that puts them together. The service
 * tests pass a HostOperation to dispatch_process_host_operation and turn the answer into text with
 * describe. Those on BrokerProcessServiceTest work in a child process that returns one string,
 * which the parent compares. ServiceFixture holds the approval store and counters its services
 * refer to, so it has to outlive them, and approvals must be in place before a dispatch unless the
 * service records them itself.
 */
#include "macro/host/broker_process_service.h"

#include "common/clock.h"
#include "macro/channel/broker_digest.h"
#include "macro/broker/brokered_run.h"
#include "macro/host/macro_file_service.h"
#include "platform/pinned_executable.h"
#include "support/temp_folder.h"
#include "support/unprivileged_run.h"
#include "macro/trust/trust_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace rararodar {
namespace {

const std::string kHash = "sha256:" + std::string(64, 'd');

Bytes16 epoch_of(uint8_t value) {
  Bytes16 epoch{};
  epoch.fill(std::byte{value});
  return epoch;
}

ExecutableIdentity identity_of(const std::string& path) {
  // The lookup result is dereferenced at once, so the path must name an existing file that can be
  // identified.
  return executable_identity_of(*identify_executable_path(path));
}

ApprovalProbe probe_for(const std::string& path, LaunchKind kind = LaunchKind::AdvancedRun) {
  return {"m", kHash, identity_of(path), epoch_of(1), 1, kind, capability_of(kind)};
}

TEST(ProcessHostValues, PathsCompareByComponentsAndWorkingFoldersMustBeAbsolute) {
  EXPECT_TRUE(same_file_path("/usr//bin/./tool", "/usr/bin/tool"));
  EXPECT_TRUE(same_file_path("/usr/bin/tool/", "/usr/bin/tool"));
  EXPECT_FALSE(same_file_path("/usr/bin/Tool", "/usr/bin/tool"));
  EXPECT_FALSE(same_file_path("/usr/bin/../bin/tool", "/usr/bin/tool"));  // ".." is a name, not a step back
  EXPECT_FALSE(same_file_path("usr/bin/tool", "/usr/bin/tool"));

  // A given folder is used as it is and must be absolute; without one the target's parent serves,
  // so /usr/bin/tool gives /usr/bin. Blank text counts as given and does not fall back to the
  // parent. A bare tool and the root have no usable parent and give nothing.
  struct Case {
    std::optional<std::string> given;
    const char* target;
    std::optional<std::string> expected;
  } cases[] = {
      {std::nullopt, "/usr/bin/tool", "/usr/bin"},   {"/work/dir", "/usr/bin/tool", "/work/dir"},
      {" /work/dir", "/usr/bin/tool", std::nullopt},  // kept as given, and then not absolute
      {"   ", "/usr/bin/tool", std::nullopt},        {"relative", "/usr/bin/tool", std::nullopt},
      {std::nullopt, "tool", std::nullopt},          {std::nullopt, "/", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_process_working_directory(c.given, c.target), c.expected)
        << c.target << " " << c.given.value_or("-");
  }

  // The identity keeps the borders between arguments: a and b, the single a,b, and one argument
  // that itself contains quotes and a comma must hash differently, or one argument list could pass
  // for another.
  const std::string split = process_open_request_identity("/t", {"a", "b"});
  EXPECT_TRUE(split.starts_with("sha256:"));
  EXPECT_EQ(split.size(), 71u);
  EXPECT_NE(split, process_open_request_identity("/t", {"a,b"}));
  EXPECT_NE(split, process_open_request_identity("/t", {"a\",\"b"}));
  EXPECT_EQ(split, process_open_request_identity("/t", {"a", "b"}));
}

// The gate's callback captures this fixture, so the fixture must stay where it was built.
// generation and epoch come before gate because its initializer reads generation, and changing
// them after a pin changes what the gate sees.
struct GateFixture {
  std::shared_ptr<std::atomic<uint64_t>> generation = std::make_shared<std::atomic<uint64_t>>(4);
  std::optional<Bytes16> epoch = epoch_of(1);
  // The run starts at generation 4, equal to the shared counter; storing 5 later makes the run out
  // of date.
  ApprovalGate gate{"m", kHash, generation, 4, [this] { return epoch; }};
};

TEST(ApprovalGate, TheFirstProcessOperationFixesWhatTheRunMayLaunch) {
  // change runs after the first pin and alters either the fixture, such as the current generation
  // or epoch, or the next probe.
  struct Case {
    const char* name;
    std::function<void(GateFixture&, ApprovalProbe&)> change;
    bool accepted;
  } cases[] = {
      {"the same probe again", [](GateFixture&, ApprovalProbe&) {}, true},
      {"another executable", [](GateFixture&, ApprovalProbe& p) { p = probe_for("/bin/true"); }, false},
      {"the other launch kind",
       [](GateFixture&, ApprovalProbe& p) { p = probe_for("/bin/echo", LaunchKind::AdvancedOpen); }, false},
      {"approvals moved on", [](GateFixture& f, ApprovalProbe&) { f.generation->store(5); }, false},
      {"consent renewed", [](GateFixture& f, ApprovalProbe&) { f.epoch = epoch_of(2); }, false},
      {"consent withdrawn", [](GateFixture& f, ApprovalProbe&) { f.epoch.reset(); }, false},
      {"another definition", [](GateFixture&, ApprovalProbe& p) { p.definition_hash.back() = 'e'; }, false},
  };
  for (const auto& c : cases) {
    GateFixture f;
    ASSERT_EQ(f.gate.pin(probe_for("/bin/echo")), 4u) << c.name;
    ApprovalProbe next = probe_for("/bin/echo");
    c.change(f, next);
    EXPECT_EQ(f.gate.pin(next).has_value(), c.accepted) << c.name;
    // Generation 4 and a sha256: identity are right in themselves, so the answer depends on the
    // change alone and must agree with pin.
    EXPECT_EQ(f.gate.check_open(next, 4, "sha256:x"), c.accepted) << c.name;
  }
  GateFixture f;
  ASSERT_TRUE(f.gate.pin(probe_for("/bin/echo")));
  EXPECT_FALSE(f.gate.check_open(probe_for("/bin/echo"), 3, "sha256:x"));  // a generation from elsewhere
  EXPECT_FALSE(f.gate.check_open(probe_for("/bin/echo"), 4, "md5:x"));
}

TEST(AuthorizeAdvancedLaunch, BuildsTheApprovedExecutionOrSaysWhyNot) {
  const ExecutableIdentity echo = identity_of("/bin/echo");
  const ProcessRequest request{echo, {"hi"}, "/usr", {5'000, 1024, 1024, 1 << 20, 5'000}, {0}};
  const uint64_t now = 1'000'000;
  auto base = [&] {
    // The window from issue to deadline is 30,000 ms, the longest accepted: the case that adds 1
    // ms is refused.
    AdvancedLaunchRequest launch{"m", kHash, epoch_of(1), now, now + 30'000, true};
    // One non-zero byte is enough for the nonce to be accepted; a nonce of zeros is refused below.
    launch.nonce[3] = std::byte{9};
    return launch;
  };
  ApprovalQuery seen;
  const ApprovalCheck approve = [&](const ApprovalQuery& query) -> std::expected<bool, MacroErrorCode> {
    seen = query;
    return true;
  };
  const auto wire = authorize_advanced_launch(base(), request, echo, approve);
  ASSERT_TRUE(wire);
  // The request's limit of 5,000 ms ends the execution at 1,005,000, well before the launch window
  // closes at 1,030,000.
  EXPECT_EQ(wire->envelope.execution_deadline_monotonic_ms, now + 5'000);
  EXPECT_EQ(wire->envelope.expires_at_monotonic_ms, now + 30'000);
  EXPECT_EQ(wire->envelope.request_hash, *canonical_request_digest(LaunchKind::AdvancedRun, request));
  EXPECT_EQ(wire->security, security_policy_for(LaunchKind::AdvancedRun));
  EXPECT_EQ(seen.executable, echo);
  EXPECT_EQ(seen.launch_kind, LaunchKind::AdvancedRun);

  struct Case {
    const char* name;
    std::function<void(AdvancedLaunchRequest&)> change;
    ApprovalCheck approvals;
    MacroErrorCode expected;
  } cases[] = {
      {"advanced mode off", [](AdvancedLaunchRequest& l) { l.advanced_enabled = false; }, approve,
       MacroErrorCode::AdvancedDisabled},
      {"zero nonce", [](AdvancedLaunchRequest& l) { l.nonce = {}; }, approve, MacroErrorCode::AuthorizationInvalid},
      {"window too long", [](AdvancedLaunchRequest& l) { l.deadline_ms += 1; }, approve,
       MacroErrorCode::AuthorizationInvalid},
      {"empty window", [](AdvancedLaunchRequest& l) { l.deadline_ms = l.issued_ms; }, approve,
       MacroErrorCode::AuthorizationInvalid},
      {"capability of another kind",
       [](AdvancedLaunchRequest& l) { l.capability = l.requested_capability = Capability::ProcessOpenAdvanced; },
       approve, MacroErrorCode::AuthorizationInvalid},
      {"no macro id", [](AdvancedLaunchRequest& l) { l.macro_id.clear(); }, approve,
       MacroErrorCode::AuthorizationInvalid},
      {"sandboxed kind with nothing pinned",
       [](AdvancedLaunchRequest& l) {
         // No pinned list is passed to the call, and the agreeing approval check does not make up
         // for it.
         l.launch_kind = LaunchKind::SafePinned;
         l.capability = l.requested_capability = Capability::ProcessExecute;
       },
       approve, MacroErrorCode::ExecutableNotPinned},
      {"not approved", [](AdvancedLaunchRequest&) {},
       [](const ApprovalQuery&) -> std::expected<bool, MacroErrorCode> { return false; },
       MacroErrorCode::ApprovalRejected},
      {"approvals unreadable", [](AdvancedLaunchRequest&) {},
       [](const ApprovalQuery&) -> std::expected<bool, MacroErrorCode> {
         // The error of the check is handed on as it is, so an unreadable store stays distinct
         // from a plain no, which gives ApprovalRejected.
         return std::unexpected(MacroErrorCode::ApprovalUnavailable);
       },
       MacroErrorCode::ApprovalUnavailable},
  };
  for (const auto& c : cases) {
    auto launch = base();
    c.change(launch);
    EXPECT_EQ(authorize_advanced_launch(launch, request, echo, c.approvals).error(), c.expected) << c.name;
  }
  // A sandboxed launch of a pinned executable asks no approval; a request out of bounds is refused first.
  auto safe = base();
  safe.launch_kind = LaunchKind::SafePinned;
  safe.capability = safe.requested_capability = Capability::ProcessExecute;
  // With advanced mode off the launch still succeeds: the switch governs the advanced kinds, not
  // SafePinned.
  safe.advanced_enabled = false;
  // Fails the test as soon as it is called; a returned false alone could go unnoticed if the
  // answer were ignored.
  const ApprovalCheck never = [](const ApprovalQuery&) -> std::expected<bool, MacroErrorCode> {
    ADD_FAILURE() << "asked";
    return false;
  };
  const std::vector<ExecutableIdentity> pinned{echo};
  EXPECT_EQ(authorize_advanced_launch(safe, request, echo, never, pinned)->security,
            security_policy_for(LaunchKind::SafePinned));
  ProcessRequest unbounded = request;
  // approve would agree, so the error shows that a limit of 0 is refused for its value.
  unbounded.limits.timeout_ms = 0;
  EXPECT_EQ(authorize_advanced_launch(base(), unbounded, echo, approve).error(),
            MacroErrorCode::ProcessBoundaryInvalid);
}

TEST(BrokerProcessServiceFactory, ARunWithoutAnApprovalStoreStartsNothing) {
  int store_asked = 0;
  BrokerProcessLinks links{"/nonexistent/program", std::make_shared<MacroBrokerHost>(), [] { return true; },
                           [] { return std::optional(epoch_of(1)); },
                           [&]() -> std::optional<ApprovalStore> {
                             ++store_asked;
                             return std::nullopt;
                           }};
  const auto make = broker_process_service_factory(std::move(links));
  // The run's generation equals the shared counter, both 1, so the ticket itself is current and
  // the refusal comes from elsewhere.
  auto service = make(AdvancedRunTicket{"m", kHash, epoch_of(1), std::make_shared<CancelFlagByte>(0),
                                        std::make_shared<std::atomic<uint64_t>>(1), 1});
  ASSERT_TRUE(service);
  MacroRunSnapshot snapshot = new_text_input_snapshot("input");
  HostOperation run;
  run.kind = HostOperationKind::ProcessRunAdvanced;
  run.text = "/bin/echo";
  run.timeout_ms = 5'000;
  EXPECT_EQ(service->dispatch_process_host_operation(run, snapshot), std::unexpected(ProcessOpError::Failed));
  EXPECT_EQ(store_asked, 1);
  EXPECT_EQ(snapshot.text, "input");
}

// Runs in the unprivileged child: a real approval store, the broker peer and the sandbox.
struct ServiceFixture {
  // Declared first, since store is built from folder.path(); it is also destroyed last, after the
  // store that lives in it.
  test::TempFolder folder{"process-service"};
  ApprovalStore store{folder.path() / "approvals.json",
                      std::make_shared<KeyFolderSecretProtector>(folder.path() / "key")};
  std::shared_ptr<std::atomic<uint64_t>> generation = std::make_shared<std::atomic<uint64_t>>(1);
  // Counts the checks of services built by service(); those made by the factory read the store
  // without touching it.
  int approval_checks = 0;
  std::string search_path = "/nonexistent:/usr/bin";
  std::vector<std::vector<std::string>> started;  // what the opens handed to the desktop

  uint64_t unix_now() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  }
  bool approve(const std::string& path, LaunchKind kind) {
    // The store is set up on the first call, for an hour; later calls find it loadable and add to
    // it, so earlier approvals stay.
    if (!load_approval_store(store, unix_now()) &&
        !enable_macro_approvals(store, epoch_of(1), unix_now() + 3'600'000, unix_now())) {
      return false;
    }
    // Built with the same macro, hash and epoch as the ticket in service(), as an approval for
    // other values would not match the launch.
    const ApprovalQuery query{"m", kHash, identity_of(path), epoch_of(1), 1, kind, capability_of(kind)};
    // Loaded again here, so the approval is added to the current content, possibly created a few
    // lines above. It lasts ten minutes, within the hour of the store.
    return add_macro_approval(store, *load_approval_store(store, unix_now()), query, {query.executable},
                              unix_now() + 600'000)
        .has_value();
  }
  // Every call is a new run with its own ticket, so a program pinned by one service does not bind
  // the next. The callbacks keep a pointer to the fixture, and search_path is read here, so a test
  // sets it before the call.
  std::unique_ptr<BrokerProcessService> service(std::string opener = "/bin/echo") {
    AdvancedRunTicket ticket{"m", kHash, epoch_of(1), std::make_shared<CancelFlagByte>(0), generation, 1};
    BrokerProcessSetup setup{BrokerLaunchSpec{MACRO_BROKER_PEER}, std::make_shared<MacroBrokerHost>(),
                             [] { return true; },
                             [this, check = approval_store_check(store)](const ApprovalQuery& query) {
                               ++approval_checks;
                               return check(query);
                             }};
    setup.desktop_opener = std::move(opener);
    setup.search_path = search_path;
    setup.start_detached = [this](const std::vector<std::string>& command, std::chrono::milliseconds wait) {
      started.push_back(command);
      return launch_detached(command, wait);
    };
    return std::make_unique<BrokerProcessService>(
        ticket, [] { return std::optional(epoch_of(1)); }, std::move(setup));
  }
};

HostOperation process_operation(HostOperationKind kind, std::string target, std::vector<std::string> arguments) {
  HostOperation operation;
  operation.kind = kind;
  operation.text = std::move(target);
  operation.texts = std::move(arguments);
  operation.timeout_ms = 5'000;
  return operation;
}

// Turns an answer into text that can leave the child process. Errors appear as the number of the
// enumerator, so a change in the order of ProcessOpError changes the expected strings of these
// tests; a Bool gives true or false, other kinds their text.
std::string describe(const std::expected<std::optional<HostValue>, ProcessOpError>& answer) {
  if (!answer) return "code " + std::to_string(static_cast<int>(answer.error()));
  if (!*answer) return "no value";
  return (*answer)->kind == HostValueKind::Bool ? std::string((*answer)->flag ? "true" : "false") : (*answer)->text;
}

class BrokerProcessServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::sandbox_available()) GTEST_SKIP() << "bubblewrap cannot make user namespaces here";
  }
  // A failed gtest check inside the child would not reach the parent, so the work returns a string
  // and the expectations stay outside. No result from the child becomes "child failed", which
  // matches no expected text.
  static std::string run(const std::function<std::string()>& work) {
    return test::run_unprivileged(work).value_or("child failed");
  }
};

TEST_F(BrokerProcessServiceTest, AnApprovedRunAnswersItsOutputAndPinsTheRunToThatProgram) {
  const std::string text = run([] {
    ServiceFixture f;
    if (!f.approve("/bin/echo", LaunchKind::AdvancedRun)) return std::string("setup failed");
    auto service = f.service();
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    std::string out;
    out += describe(service->dispatch_process_host_operation(
               process_operation(HostOperationKind::ProcessRunAdvanced, "/bin/echo", {"hi"}), snapshot)) +
           "|";
    // The program's output becomes the text of the run, while text_written stays 0.
    out += snapshot.text + "|" + std::to_string(snapshot.text_written) + "|";
    // Taken after the first launch, so the difference printed below counts the checks of the two
    // refused calls alone.
    const int checks = f.approval_checks;
    // Another program, or an open, in the same run is refused before any approval is even consulted.
    out += describe(service->dispatch_process_host_operation(
               process_operation(HostOperationKind::ProcessRunAdvanced, "/bin/true", {}), snapshot)) +
           "|";
    out += describe(service->dispatch_process_host_operation(
               process_operation(HostOperationKind::ProcessOpenAdvanced, "/bin/echo", {}), snapshot)) +
           "|";
    out += std::to_string(f.approval_checks - checks) + "|";
    // The pin is on the program and not its arguments, so echo with another argument still runs
    // after the refusals.
    out += describe(service->dispatch_process_host_operation(
               process_operation(HostOperationKind::ProcessRunAdvanced, "/bin/echo", {"again"}), snapshot)) +
           "|";
    // A plain ProcessRun is a different operation and gives code 3, not the code 5 of the pinned
    // refusals.
    out += describe(service->dispatch_process_host_operation(
        process_operation(HostOperationKind::ProcessRun, "/bin/echo", {}), snapshot));
    return out;
  });
  EXPECT_EQ(text, "hi\n|hi\n|0|code 5|code 5|0|again\n|code 3");
}

// A run of a definition the user approved records each launch in the store the definitions name, and the
// launch is authorized against that record; with advanced macros off nothing is recorded or started.
TEST_F(BrokerProcessServiceTest, TheRuntimesServiceRecordsTheApprovalOfEachLaunchOfAnApprovedRun) {
  const std::string text = run([] {
    ServiceFixture f;
    bool advanced = true;
    const auto make = broker_process_service_factory(
        {MACRO_BROKER_PEER, std::make_shared<MacroBrokerHost>(), [&] { return advanced; },
         [] { return std::optional(epoch_of(1)); }, [&] { return std::optional(f.store); }});
    const AdvancedRunTicket ticket{"m", kHash, epoch_of(1), std::make_shared<CancelFlagByte>(0), f.generation, 1};
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    // Switched through the captured reference: the setting is read again for a later launch, so
    // the same make serves both halves. Off comes first, while there is no store file whose
    // existence could hide a wrong write.
    advanced = false;
    std::string out = describe(make(ticket)->dispatch_process_host_operation(
                          process_operation(HostOperationKind::ProcessRunAdvanced, "/bin/echo", {"hi"}), snapshot)) +
                      "|" + std::to_string(std::filesystem::exists(f.store.path)) + "|";
    advanced = true;
    out += describe(make(ticket)->dispatch_process_host_operation(
               process_operation(HostOperationKind::ProcessRunAdvanced, "/bin/echo", {"hi"}), snapshot)) +
           "|";
    // Loaded from disk after the launch; one approval that matches the probe shows that the launch
    // itself wrote the record, as approve was not called.
    const auto loaded = load_approval_store(f.store, f.unix_now());
    if (!loaded) return out + "no store";
    out += std::to_string(loaded->payload.approvals.size()) + "|";
    out += std::to_string(approval_matches(*loaded, probe_for("/bin/echo")));
    return out;
  });
  EXPECT_EQ(text, "code 5|0|hi\n|1|1");
}

TEST_F(BrokerProcessServiceTest, NothingRunsWithoutAnApprovalOrWithADisallowedAnswer) {
  const std::string text = run([] {
    ServiceFixture f;
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    std::string out = describe(f.service()->dispatch_process_host_operation(
                          process_operation(HostOperationKind::ProcessRunAdvanced, "/bin/echo", {"x"}), snapshot)) +
                      "|";
    // Approved, but the answers the run may not take: a non-zero exit and a zero byte in the output.
    if (!f.approve("/bin/false", LaunchKind::AdvancedRun) || !f.approve("/usr/bin/printf", LaunchKind::AdvancedRun)) {
      return std::string("setup failed");
    }
    // Each call below uses a service of its own, or the pin to /bin/false would refuse printf for
    // the wrong reason.
    out += describe(f.service()->dispatch_process_host_operation(
               process_operation(HostOperationKind::ProcessRunAdvanced, "/bin/false", {}), snapshot)) +
           "|";
    // printf receives a\0b and turns the escape into a zero byte, which the text of a run may not
    // hold.
    out += describe(f.service()->dispatch_process_host_operation(
               process_operation(HostOperationKind::ProcessRunAdvanced, "/usr/bin/printf", {"a\\0b"}), snapshot)) +
           "|";
    // The bare name is found in /usr/bin but has no approval, hence code 5; a name that is not
    // found gives code 6.
    out += describe(f.service()->dispatch_process_host_operation(
        process_operation(HostOperationKind::ProcessRunAdvanced, "echo", {}), snapshot));
    return out + "|" + snapshot.text;
  });
  EXPECT_EQ(text, "code 5|code 5|code 5|code 5|input");
}

// A program still running at its time limit is stopped and answered as timed out, which the run tells the user.
TEST_F(BrokerProcessServiceTest, AProgramPastItsTimeLimitIsAnsweredAsTimedOut) {
  const std::string text = run([] {
    ServiceFixture f;
    if (!f.approve("/bin/sleep", LaunchKind::AdvancedRun)) return std::string("setup failed");
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    // sleep would end after 20 seconds and the check below allows 15, so a program that was left
    // to run cannot pass as stopped; the gap above the 1 second limit leaves room for a slow
    // machine.
    auto operation = process_operation(HostOperationKind::ProcessRunAdvanced, "/bin/sleep", {"20"});
    operation.timeout_ms = 1'000;  // the shortest a run may ask for
    const auto started = std::chrono::steady_clock::now();
    const std::string answer = describe(f.service()->dispatch_process_host_operation(operation, snapshot));
    const bool stopped = std::chrono::steady_clock::now() - started < std::chrono::seconds(15);
    return answer + "|" + (stopped ? "stopped" : "ran on");
  });
  EXPECT_EQ(text, "code 13|stopped");
}

TEST_F(BrokerProcessServiceTest, OpeningAFileHandsTheDesktopHandlerThePathAlone) {
  const std::string text = run([] {
    ServiceFixture f;
    // Outside /tmp, which the run does not share with this process.
    char pattern[] = "/var/tmp/rararodar-open-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return std::string("setup failed");
    const std::filesystem::path document = std::filesystem::path(pattern) / "notes.txt";
    test::write_file(document, "text");
    struct Remove {
      std::filesystem::path folder;
      ~Remove() { std::filesystem::remove_all(folder); }
    } remove{pattern};
    if (!f.approve(document.string(), LaunchKind::AdvancedOpen)) return std::string("setup failed");
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    std::string out = describe(f.service()->dispatch_process_host_operation(
                          process_operation(HostOperationKind::ProcessOpenAdvanced, document.string(), {}), snapshot)) +
                      "|";
    out += describe(f.service()->dispatch_process_host_operation(
               process_operation(HostOperationKind::ProcessOpenAdvanced, document.string(), {"--flag"}), snapshot)) +
           "|";
    // The approval names the file, not the handler: a failing handler fails the open, as one that took
    // nothing.
    out +=
        describe(f.service("/bin/false")
                     ->dispatch_process_host_operation(
                         process_operation(HostOperationKind::ProcessOpenAdvanced, document.string(), {}), snapshot));
    // Two commands were started, by the first and the third open; the one with the extra argument
    // was refused before a start. The first consists of the opener and the path, with nothing
    // added.
    if (f.started.size() != 2 || f.started[0].size() != 2 || f.started[0][1] != document.string()) {
      return out + "|the handler was not given the path alone";
    }
    return out + "|" + snapshot.text;
  });
  EXPECT_EQ(text, "true|code 5|code 8|input");
}

// An opened program is started and left to the desktop: the open answers while it runs, and it outlives
// the run that opened it.
TEST_F(BrokerProcessServiceTest, AnOpenedProgramIsNotWaitedForAndLivesOn) {
  const std::string text = run([] {
    ServiceFixture f;
    char pattern[] = "/var/tmp/rararodar-open-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return std::string("setup failed");
    const std::filesystem::path folder(pattern);
    struct Remove {
      std::filesystem::path folder;
      ~Remove() { std::filesystem::remove_all(folder); }
    } remove{folder};
    const auto tool = folder / "tool";
    // The script writes its process id to the file named by its argument; exec then keeps that id
    // for sleep, so the id still names the running program.
    test::write_file(tool, "#!/bin/sh\necho $$ > \"$1\"\nexec /bin/sleep 60\n");
    std::filesystem::permissions(tool, std::filesystem::perms(0755));
    if (!f.approve(tool.string(), LaunchKind::AdvancedOpen)) return std::string("setup failed");
    const auto pid_file = folder / "pid";
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    const auto began = std::chrono::steady_clock::now();
    std::string out = describe(f.service()->dispatch_process_host_operation(
        process_operation(HostOperationKind::ProcessOpenAdvanced, tool.string(), {pid_file.string()}), snapshot));
    // The program runs for 60 seconds, so an answer within 20 cannot have waited for it to end.
    if (std::chrono::steady_clock::now() - began > std::chrono::seconds(20)) out += "|waited for the program";
    pid_t pid = 0;
    // The open may answer before the script has written its file, so the file can be missing or
    // empty at first; reading then leaves 0. The loop gives up after 500 waits of 10 ms, about 5
    // seconds.
    for (int i = 0; i < 500 && pid == 0; ++i) {
      std::ifstream(pid_file) >> pid;
      if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Also keeps kill from getting 0, which would address the whole process group.
    if (pid <= 0) return out + "|never started";
    // Signal 0 delivers nothing and just tells whether the process exists. The service was a
    // temporary and is gone by now, so the program has outlived it; the SIGKILL then ends it.
    out += ::kill(pid, 0) == 0 ? "|running" : "|gone";
    ::kill(pid, SIGKILL);
    return out;
  });
  EXPECT_EQ(text, "true|running");
}

// A program named without a folder is the one PATH finds; a name nothing answers to is said to be missing.
TEST_F(BrokerProcessServiceTest, ABareProgramNameIsLookedUpOnTheSearchPath) {
  const std::string text = run([] {
    ServiceFixture f;
    if (!f.approve("/usr/bin/printf", LaunchKind::AdvancedRun)) return std::string("setup failed");
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    std::string out = describe(f.service()->dispatch_process_host_operation(
        process_operation(HostOperationKind::ProcessRunAdvanced, "printf", {"a-%s", "b"}), snapshot));
    // A bare name found in no folder and a full path without a file both count as missing, code 6.
    for (const std::string missing : {"rararodar-no-such-program", "/nonexistent/printf"}) {
      out += "|" + describe(f.service()->dispatch_process_host_operation(
                       process_operation(HostOperationKind::ProcessRunAdvanced, missing, {}), snapshot));
    }
    // Relative forms are not looked up: they stay refused.
    out += "|" + describe(f.service()->dispatch_process_host_operation(
                     process_operation(HostOperationKind::ProcessRunAdvanced, "./printf", {}), snapshot));
    return out;
  });
  EXPECT_EQ(text, "a-b|code 6|code 6|code 5");
}

// A bare name is taken only from a place nobody but the user or root can change: a planted program in a
// folder others can write is passed over for the later one, and with no other it is refused and named.
TEST_F(BrokerProcessServiceTest, ABareNameIsNeverTakenFromAPlaceOthersCanChange) {
  const std::string text = run([] {
    ServiceFixture f;
    if (!f.approve("/usr/bin/printf", LaunchKind::AdvancedRun)) return std::string("setup failed");
    const auto open = f.folder.path() / "open";
    std::filesystem::create_directories(open);
    // Were this one started, planted would show up in the answer instead of a-b.
    test::write_file(open / "printf", "#!/bin/sh\necho planted\n");
    std::filesystem::permissions(open / "printf", std::filesystem::perms(0755));
    std::filesystem::permissions(open, std::filesystem::perms(0777));
    // The open folder comes first, so the lookup must pass over its printf to reach the approved
    // one.
    f.search_path = open.string() + ":/usr/bin";
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    std::string out = describe(f.service()->dispatch_process_host_operation(
        process_operation(HostOperationKind::ProcessRunAdvanced, "printf", {"a-%s", "b"}), snapshot));
    // Now there is no later folder to fall back on. The service is kept in a variable, since
    // failure_subject is read from it after the call.
    f.search_path = open.string();
    auto service = f.service();
    out += "|" + describe(service->dispatch_process_host_operation(
                     process_operation(HostOperationKind::ProcessRunAdvanced, "printf", {}), snapshot));
    std::string subject = service->failure_subject();
    std::ranges::replace(subject, kSubjectPartSeparator, '|');
    return out + "|" + subject;
  });
  const std::string open_folder_suffix = "/open|他のユーザーも書き込めるフォルダーです";
  // Start and end are checked apart because the temporary folder's path in between differs from
  // run to run.
  EXPECT_TRUE(text.starts_with("a-b|code 12|printf|")) << text;
  EXPECT_TRUE(text.ends_with(open_folder_suffix)) << text;
}

// Each launch checks the file the macro's approval recorded: an opened program edited since is not opened
// (the macro asks for a new approval), a new approval lets it open again; the same holds for a run.
TEST_F(BrokerProcessServiceTest, AProgramChangedSinceItsApprovalAsksAgainBeforeItStarts) {
  const std::string text = run([] {
    ServiceFixture f;
    // This factory records the approval at the first launch, so approve is not called; the store
    // captured by reference is the one forget_launch_approvals works on below.
    const auto make = broker_process_service_factory(
        {MACRO_BROKER_PEER, std::make_shared<MacroBrokerHost>(), [] { return true; },
         [] { return std::optional(epoch_of(1)); }, [&] { return std::optional(f.store); }});
    const AdvancedRunTicket ticket{"m", kHash, epoch_of(1), std::make_shared<CancelFlagByte>(0), f.generation, 1};
    const auto tool = f.folder.path() / "tool";
    std::filesystem::permissions(f.folder.path(), std::filesystem::perms(0755));
    test::write_file(tool, "#!/bin/sh\necho one\n");
    std::filesystem::permissions(tool, std::filesystem::perms(0755));
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    std::string out;
    // A new service per attempt makes each one a run of its own, so an open and a run can follow
    // each other without a pin in the way. The path is shortened to tool, as the folder's name
    // varies.
    const auto attempt = [&](HostOperationKind kind) {
      auto service = make(ticket);
      out += describe(service->dispatch_process_host_operation(process_operation(kind, tool.string(), {}), snapshot));
      out += "(" + std::string(service->failure_subject() == tool.string() ? "tool" : service->failure_subject()) + ")|";
    };
    attempt(HostOperationKind::ProcessOpenAdvanced);
    attempt(HostOperationKind::ProcessRunAdvanced);
    // Same length as before and still executable, so a check of size or permissions alone would
    // miss the change.
    test::write_file(tool, "#!/bin/sh\necho two\n");
    attempt(HostOperationKind::ProcessOpenAdvanced);
    attempt(HostOperationKind::ProcessRunAdvanced);
    // Dropping the records lets the next launch of each kind record the changed file, which then
    // runs and prints two.
    if (!forget_launch_approvals(f.store, "m", epoch_of(1), f.unix_now())) return out + "not forgotten";
    attempt(HostOperationKind::ProcessOpenAdvanced);
    attempt(HostOperationKind::ProcessRunAdvanced);
    return out;
  });
  EXPECT_EQ(text, "true()|one\n()|code 11(tool)|code 11(tool)|true()|two\n()|");
}

// A URL goes to the desktop handler alone; one no handler takes, or no handler at all, is named.
TEST_F(BrokerProcessServiceTest, AURLIsHandedToTheDesktopHandlerAndOneNothingTakesIsNamed) {
  const std::string text = run([] {
    ServiceFixture f;
    const std::string url = "rararodar-test://page?a=1";
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    std::string out;
    // The openers are one that accepts, one that exits with failure and one that does not exist;
    // the last two both give code 8 with the URL as subject.
    for (const std::string opener : {"/bin/echo", "/bin/false", "/nonexistent/xdg-open"}) {
      // What an open of a URL is approved for is the handler.
      if (opener.starts_with("/bin/") && !f.approve(opener, LaunchKind::AdvancedOpen)) return std::string("setup failed");
      auto service = f.service(opener);
      out += describe(service->dispatch_process_host_operation(
          process_operation(HostOperationKind::ProcessOpenAdvanced, url, {}), snapshot));
      out += "(" + service->failure_subject() + ")|";
    }
    if (!f.approve("/bin/echo", LaunchKind::AdvancedOpen)) return std::string("setup failed");
    out += describe(f.service()->dispatch_process_host_operation(
        process_operation(HostOperationKind::ProcessOpenAdvanced, url, {"--flag"}), snapshot));
    if (f.started.empty() || f.started[0].size() != 2 || f.started[0][1] != url) {
      return out + "|the handler was not given the URL alone";
    }
    return out;
  });
  EXPECT_EQ(text,
            "true()|code 8(rararodar-test://page?a=1)|code 8(rararodar-test://page?a=1)|code 5");
}

TEST(DesktopUrl, ASchemeAndMoreWithoutSpacesIsAURLAndFilesStayPaths) {
  // ab:x is the shortest form here: two letters before the colon make a scheme, while c:x below
  // stays a path.
  for (const std::string_view url : {"https://example.invalid/a", "mailto:someone@example.invalid", "ab:x"}) {
    EXPECT_TRUE(is_desktop_url(url)) << url;
  }
  // Refused as well are a scheme with nothing after it, one that starts with a digit or holds an
  // underscore, file: in capitals or not, and a space or line break in the rest.
  for (const std::string_view other : {"/usr/bin/id", "report.pdf", "c:x", "file:///etc/passwd", "FILE:/x", "https:",
                                       "1x://y", "https://a b", "ht_tp://x", "https://a\nb"}) {
    EXPECT_FALSE(is_desktop_url(other)) << other;
  }
}

// What the system would refuse to start is named with its reason before any approval or sandbox: a file
// without the execute permission, a script whose interpreter is missing; and run as root, a folder nobody
// (the run's user) cannot enter, of the program or of an argument.
// Root's run, started as nobody, reads the clipboard image file the run was handed (`wc -c` on it).
TEST(BrokerProcessServiceAsRoot, TheRunReadsTheImageFileItWasHanded) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root's runs are started as another user";
  if (!test::sandbox_available()) GTEST_SKIP() << "bubblewrap cannot make user namespaces here";
  const auto files = new_local_macro_file_service();
  // Sixteen bytes make a picture of 2 by 2 pixels: four bytes a pixel, 8 bytes a row, 2 rows.
  const auto image = files->clipboard_image_file(
      *make_bgra8_image(std::vector<std::byte>(16, std::byte{200}), 2, 2, 8, std::string(BGRA8_IMAGE_FORMAT), 1024));
  ASSERT_TRUE(image);
  const auto size = std::filesystem::file_size(*image);
  // Built in the root process itself, not in an unprivileged child, so the service has to start
  // the run as another user.
  ServiceFixture f;
  ASSERT_TRUE(f.approve("/usr/bin/wc", LaunchKind::AdvancedRun));
  auto service = f.service();
  MacroRunSnapshot snapshot = new_text_input_snapshot("input");
  const auto answer = service->dispatch_process_host_operation(
      process_operation(HostOperationKind::ProcessRunAdvanced, "/usr/bin/wc", {"-c", *image}), snapshot);
  std::string subject = service->failure_subject();
  std::ranges::replace(subject, kSubjectPartSeparator, '|');
  // wc -c prints the size, a space and the path; if the launch fails, the subject in the message
  // helps to tell why.
  EXPECT_EQ(describe(answer), std::to_string(size) + " " + *image + "\n") << subject;
}

TEST(BrokerProcessServiceStart, AProgramThatCannotStartOrAClosedFolderIsNamedBeforeTheLaunch) {
  test::TempFolder folder("unstartable");
  // The outer folder can be entered by all users, so the closed one made below is the one that
  // gets named.
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  const auto plain = folder.path() / "plain";
  const auto script = folder.path() / "script";
  test::write_file(plain, "echo hi\n");
  std::filesystem::permissions(plain, std::filesystem::perms(0644));
  // The script may be executed, so the reason lies with the interpreter, and that path is named
  // instead of the script's.
  test::write_file(script, "#!/nonexistent/interpreter -x\n");
  std::filesystem::permissions(script, std::filesystem::perms(0755));
  // A 64-bit program of this system's word size built for another machine.
  const auto foreign = folder.path() / "foreign";
  std::string header(64, '\0');
  // Copies the header of the running test, so that the machine field is all that differs from a
  // program of this system.
  std::ifstream("/proc/self/exe", std::ios::binary).read(header.data(), 64);
  const uint16_t other_machine = header[18] == 0x3e ? 183 : 0x3e;  // AArch64 where this is x86-64, else x86-64
  // Bytes 18 and 19 hold the machine, low byte first: 183 becomes 0xb7 and 0.
  header[18] = static_cast<char>(other_machine & 0xff);
  header[19] = static_cast<char>(other_machine >> 8);
  test::write_file(foreign, header);
  std::filesystem::permissions(foreign, std::filesystem::perms(0755));
  std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {plain.string(), {}}, {script.string(), {}}, {foreign.string(), {}}};
  std::vector<std::string> expected = {"code 10(" + plain.string() + "|Permission denied)",
                                       "code 10(/nonexistent/interpreter|No such file or directory)",
                                       "code 10(" + foreign.string() + "|Exec format error)"};
  const auto closed = folder.path() / "closed";
  // As root the run goes to another user, who cannot enter a root folder with mode 0700. Otherwise
  // the run's user owns the folder and these refusals would not occur.
  if (::geteuid() == 0) {
    std::filesystem::create_directories(closed);
    std::filesystem::permissions(closed, std::filesystem::perms(0700));
    std::filesystem::copy_file("/bin/true", closed / "tool");
    test::write_file(closed / "data", "x");
    cases.push_back({(closed / "tool").string(), {}});
    // Here the program can be reached and its second argument cannot, yet the folder is named in
    // the same way, code 9.
    cases.push_back({"/bin/cat", {"-n", (closed / "data").string()}});
    expected.push_back("code 9(" + closed.string() + ")");
    expected.push_back("code 9(" + closed.string() + ")");
  }
  ServiceFixture f;
  for (size_t i = 0; i < cases.size(); ++i) {
    auto service = f.service();
    MacroRunSnapshot snapshot = new_text_input_snapshot("input");
    std::string subject;
    std::string got = describe(service->dispatch_process_host_operation(
        process_operation(HostOperationKind::ProcessRunAdvanced, cases[i].first, cases[i].second), snapshot));
    subject = service->failure_subject();
    std::ranges::replace(subject, kSubjectPartSeparator, '|');
    EXPECT_EQ(got + "(" + subject + ")", expected[i]);
  }
  EXPECT_EQ(f.approval_checks, 0) << "refused before any approval was consulted";
}

}  // namespace
}  // namespace rararodar
