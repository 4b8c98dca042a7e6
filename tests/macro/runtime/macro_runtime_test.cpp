// Definition runs through the shared runtime, with real definition files and the real worker process.

#include "common/clock.h"
#include "common/hex.h"
#include "macro/runtime/macro_runtime.h"
#include "support/temp_folder.h"
#include "macro/trust/trust_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace rararodar::test {
namespace {

using namespace std::chrono_literals;

// Clipboard data holding text alone. The assembled result is dereferenced unchecked, so `text`
// must be something assemble_clipboard_data accepts.
ClipboardData text_input(std::string text) {
  return *assemble_clipboard_data(std::move(text), std::nullopt, std::nullopt, {}, {});
}

// Answers each fetch with the same body and counts it, so a test can tell a run that was refused
// beforehand from one that got as far as the service.
class CountingFetch final : public MacroFetchService {
 public:
  MacroFetchResult fetch(std::string_view, bool, uint64_t, const CancelFlagByte&) override {
    ++calls;
    return "body";
  }
  int calls = 0;
};

// Shows nothing: waits while the gate lets it, then gives up.
class WaitingUi final : public MacroUiService {
 public:
  std::optional<MessageChoice> show_message(const MessageIdentity&, MessagePayload, const UserInteractionGate& gate) override {
    // Set before the first look at the gate, because the reloading thread waits for this flag
    // before it changes anything.
    waiting = true;
    while (gate() == UserInteractionVerdict::GoOn) std::this_thread::sleep_for(10ms);
    return std::nullopt;
  }
  std::expected<void, BrowserOpenError> open_in_browser(std::string_view, uint64_t, const CancelFlagByte&) override {
    return std::unexpected(BrowserOpenError::Invalid);
  }
  std::optional<std::string> choose_save_file(const std::vector<std::string>&, uint64_t, const CancelFlagByte&) override {
    return std::nullopt;
  }
  std::optional<std::string> choose_folder(const std::vector<std::string>&, uint64_t, const CancelFlagByte&) override {
    return std::nullopt;
  }
  // Written where the message is served and polled from another thread, hence atomic.
  std::atomic<bool> waiting{false};
};

// Collects definitions on disk and builds the runtime at the first call of runtime(). The tests
// add their macros before that call, because the constructor is handed the definitions as they
// stand then.
class MacroRuntimeTest : public ::testing::Test {
 protected:
  // Writes a definition file and lists it under `id`. Every stored definition declares its run capability.
  void add_macro(const std::string& id, const std::string& script, NameSet capabilities,
                 std::set<std::string> input_types = {"Text"}, bool enabled = true, bool needs_review = false) {
    capabilities.insert("ProcessExecute");
    NativeMacroEntry entry{id, "Name", "", script, std::move(input_types), "Text", true, {}, "", ""};
    const auto text = author_macro_definition(entry, "Medium", capabilities);
    ASSERT_TRUE(text.has_value()) << id;
    const auto path = folder.path() / "macros" / (id + ".json");
    write_file(path, *text);
    definitions.macros[id] = RuntimeMacro{id, path, std::nullopt, enabled, needs_review};
  }
  MacroDefinitionRuntime& runtime() {
    if (!made) {
      // Advanced mode and the grants file are left for the test to set, so a new runtime refuses
      // advanced work.
      made.emplace(definitions, ScriptWorkerProgram{RARARODAR_PROGRAM});
      made->set_fetch_service(fetch);
    }
    return *made;
  }
  std::expected<std::string, MacroErrorCode> run(std::string_view id, bool advanced = false) {
    // The input is `abc` in every run, which is where results such as `ABC` come from.
    return runtime().run_macro_definition(id, text_input("abc"), advanced);
  }
  DefinitionGrantsFile grants_file() {
    // Repeated calls name the same file on disk, so a grant written through one object is found
    // through another.
    return DefinitionGrantsFile{folder.path() / "macro-definition-grants.json", std::make_shared<PlainTextProtector>()};
  }

  TempFolder folder;
  RuntimeDefinitions definitions;
  std::optional<MacroDefinitionRuntime> made;
  std::shared_ptr<CountingFetch> fetch = std::make_shared<CountingFetch>();
};

TEST_F(MacroRuntimeTest, RunsAStoredScriptOnTheInputText) {
  add_macro("upper", "return input.toUpperCase()", {});
  // Text written to the clipboard wins over the returned value: `abc` is read, `abc!` is written
  // and becomes the result.
  add_macro("written", "clip.writeText(clip.readText() + '!'); return 'ignored'", {"ClipboardRead", "ClipboardWrite"});
  EXPECT_EQ(run("upper"), "ABC");
  EXPECT_EQ(run("written"), "abc!");
}

TEST_F(MacroRuntimeTest, RefusalsBeforeAnythingRuns) {
  add_macro("disabled", "return 1", {}, {"Text"}, false);
  add_macro("review", "return 1", {}, {"Text"}, true, true);
  add_macro("paths", "return 1", {}, {"FilePaths"});
  add_macro("undeclared", "return clip.readText()", {});
  add_macro("empty", "return ''", {});
  add_macro("process", "process.run('/bin/true'); return 1", {"ProcessExecute"});
  add_macro("throws", "throw new Error('x')", {});
  add_macro("other", "return 1", {});
  // The key is `renamed` while the entry and its file still say `other`, and that disagreement is
  // refused.
  definitions.macros["renamed"] = definitions.macros["other"];
  definitions.macros["missing"] = RuntimeMacro{"missing", folder.path() / "nothing.json"};
  // The codes show how far a run gets. DefinitionInvalid concerns the entry or its file,
  // AuthorizationInvalid a call the definition does not declare, and ProcessUnavailable the
  // process.run call. An empty result and an uncaught exception both come back as
  // ProcessBoundaryInvalid.
  const std::pair<std::string_view, MacroErrorCode> cases[] = {
      {"absent", MacroErrorCode::DefinitionInvalid},        {"disabled", MacroErrorCode::DefinitionInvalid},
      {"review", MacroErrorCode::DefinitionInvalid},        {"paths", MacroErrorCode::DefinitionInvalid},
      {"missing", MacroErrorCode::DefinitionInvalid},       {"renamed", MacroErrorCode::DefinitionInvalid},
      {"undeclared", MacroErrorCode::AuthorizationInvalid}, {"empty", MacroErrorCode::ProcessBoundaryInvalid},
      {"process", MacroErrorCode::ProcessUnavailable},      {"throws", MacroErrorCode::ProcessBoundaryInvalid},
  };
  for (const auto& [id, code] : cases) EXPECT_EQ(run(id), std::unexpected(code)) << id;
}

TEST_F(MacroRuntimeTest, FetchNeedsTheSwitchTheConsentAndAGrantForThisExactDefinition) {
  add_macro("fetch", "return net.fetch('https://example.test/')", {"NetworkHttp"});
  // The gates open one at a time: first the switch, then a grants file to consult, then a grant in
  // it. Each refusal has its own code, which tells them apart.
  EXPECT_EQ(run("fetch"), std::unexpected(MacroErrorCode::AdvancedDisabled));
  // Sixteen bytes, the first 07 and the rest zero; the grant added below carries the same epoch as
  // 32 hex digits.
  const Bytes16 epoch{std::byte{7}};
  runtime().configure_advanced_mode(true, epoch);
  EXPECT_EQ(run("fetch"), std::unexpected(MacroErrorCode::ApprovalUnavailable));
  runtime().set_grants_file(grants_file());
  EXPECT_EQ(run("fetch"), std::unexpected(MacroErrorCode::ApprovalRejected));
  EXPECT_EQ(fetch->calls, 0);

  const auto definition = load_macro_definition_file(definitions.macros["fetch"].definition_path);
  ASSERT_TRUE(definition.has_value());
  // Computed from the definition loaded back from disk, because the grant is bound to the stored
  // content.
  const auto hash = compute_definition_hash(*definition);
  ASSERT_TRUE(add_definition_grant(grants_file(), {"fetch", *hash, hex_encode_lower(epoch)}).has_value());
  EXPECT_EQ(run("fetch"), "body");
  EXPECT_EQ(fetch->calls, 1);
}

// The run's grant check and the approvals take the one lock that travels with the grants file.
TEST_F(MacroRuntimeTest, TheRunsGrantCheckAndTheApprovalsWaitForTheGrantsFilesOneLock) {
  add_macro("fetch", "return net.fetch('https://example.test/')", {"NetworkHttp"});
  runtime().configure_advanced_mode(true, Bytes16{std::byte{3}});
  // One object goes to the runtime and the approvals and is locked by the test itself, so all
  // three share its lock.
  const DefinitionGrantsFile grants = grants_file();
  runtime().set_grants_file(grants);
  MacroApprovalRuntime approvals(runtime(), grants, std::make_shared<PlainTextProtector>());

  // Taken before either task starts, so that both have to queue for it.
  std::unique_lock held(*grants.lock);
  auto checked_by_run = std::async(std::launch::async, [&] { return run("fetch"); });
  auto checked_by_approvals = std::async(std::launch::async, [&] { return approvals.macro_requires_approval("fetch"); });
  // A timeout is the wanted outcome: a task that finished within 300 ms did not wait for the lock.
  EXPECT_EQ(checked_by_run.wait_for(300ms), std::future_status::timeout) << "the run read the grants past the lock";
  EXPECT_EQ(checked_by_approvals.wait_for(300ms), std::future_status::timeout)
      << "the approvals read the grants past the lock";
  // Must come before the get() calls, which would otherwise wait forever on tasks blocked by this
  // thread.
  held.unlock();
  EXPECT_EQ(checked_by_run.get(), std::unexpected(MacroErrorCode::ApprovalRejected));
  EXPECT_EQ(checked_by_approvals.get(), true);
}

TEST_F(MacroRuntimeTest, AnApprovalGivenThroughTheApprovalRuntimeLetsTheRunFetch) {
  add_macro("fetch", "return net.fetch('https://example.test/')", {"NetworkHttp"});
  runtime().configure_advanced_mode(true, Bytes16{std::byte{3}});
  runtime().set_grants_file(grants_file());
  MacroApprovalRuntime approvals(runtime(), grants_file(), std::make_shared<PlainTextProtector>());
  EXPECT_EQ(approvals.macro_requires_approval("fetch"), true);
  const auto subject = load_approval_subject(*runtime().definitions(), "fetch");
  ASSERT_TRUE(subject.has_value());
  // A well-formed hash that is not this definition's approves nothing, and the run after it is
  // still refused.
  EXPECT_FALSE(approvals.approve_macro_definition("fetch", "sha256:" + std::string(64, '0')));
  EXPECT_EQ(run("fetch"), std::unexpected(MacroErrorCode::ApprovalRejected));
  ASSERT_TRUE(approvals.approve_macro_definition("fetch", subject->definition_hash));
  EXPECT_EQ(run("fetch"), "body");
}

TEST_F(MacroRuntimeTest, TheAdvancedFlagAloneAuthorizesNothing) {
  add_macro("fetch", "return net.fetch('https://example.test/')", {"NetworkHttp"});
  // Passing the flag does not replace the switch. With the switch on, the flagged run succeeds
  // although no grants file was set, whereas an unflagged run in that state ends as
  // ApprovalUnavailable.
  EXPECT_EQ(run("fetch", true), std::unexpected(MacroErrorCode::AdvancedDisabled));
  runtime().configure_advanced_mode(true, Bytes16{std::byte{1}});
  EXPECT_EQ(run("fetch", true), "body");
}

TEST_F(MacroRuntimeTest, AReloadWhileAScriptWaitsEndsItsInteraction) {
  add_macro("ask", "ui.message('wait'); return 'answered'", {"UserInteraction"});
  auto ui = std::make_shared<WaitingUi>();
  runtime().set_ui_service(ui);
  // Waits until the script sits in its message, then replaces the definitions under it. The stop
  // token ends the wait if the message never appears, so that the thread can be joined.
  std::jthread reloader([&](std::stop_token stop) {
    while (!ui->waiting && !stop.stop_requested()) std::this_thread::sleep_for(5ms);
    runtime().replace_runtime_definitions(definitions);
  });
  EXPECT_EQ(run("ask"), std::unexpected(MacroErrorCode::ProcessUnavailable));
  // The first set of definitions counts as generation 1, and the one reload makes it 2.
  EXPECT_EQ(runtime().generation(), 2u);
}

TEST_F(MacroRuntimeTest, StopAllCancelsRegisteredRuns) {
  MacroDefinitionRuntime& r = runtime();
  auto flag = std::make_shared<CancelFlagByte>(0);
  EXPECT_EQ(r.register_advanced_run(flag), std::unexpected(MacroErrorCode::AdvancedDisabled));
  r.configure_advanced_mode(true, Bytes16{std::byte{1}});
  ASSERT_TRUE(r.register_advanced_run(flag));
  r.stop_all_macro_runs();
  // The runtime reaches the flag through the shared pointer; 1 is the value that means cancelled.
  EXPECT_EQ(flag->load(), 1);
}

}  // namespace
}  // namespace rararodar::test
