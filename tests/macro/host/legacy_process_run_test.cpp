/*
 * Covers running an old-style macro definition that consists of one captured process step. The
 * first test builds launch requests in memory and checks which definitions are refused and which
 * limits an accepted one gets. The second writes definitions to disk and runs them through the
 * broker in an unprivileged child, changing one condition after another. Its results are joined
 * into a single string, which the parent compares as a whole, so the order of the runs is part of
 * the expectation.
 */
#include "macro/host/legacy_process_run.h"

#include "common/hex.h"
#include "macro/trust/approval_matching.h"
#include "macro/channel/broker_digest.h"
#include "macro/broker/brokered_run.h"
#include "platform/pinned_executable.h"
#include "support/unprivileged_run.h"
#include "macro/trust/trust_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace rararodar {
namespace {

// Steps must name the resolved program, so the path is resolved once here. Where /bin is a link to
// /usr/bin, this holds /usr/bin/echo, and a step naming /bin/echo would be a different path.
const std::string kEcho = identify_executable_path("/bin/echo")->final_path;

Bytes16 epoch_of(uint8_t value) {
  Bytes16 epoch{};
  epoch.fill(std::byte{value});
  return epoch;
}

// The accepted baseline: each refused case below departs from it, or from the definition around
// it, in one respect.
StepWire process_step(std::string executable = kEcho) {
  StepWire step;
  step.type = "Process";
  step.executable = std::move(executable);
  step.arguments = {"hi"};
  step.capture_stdout = true;
  return step;
}

// The capability follows the launch kind, and the declared list holds exactly that capability, so
// a definition made here does not contradict itself.
InterpretedDefinition legacy_definition(std::vector<StepWire> steps, LaunchKind kind = LaunchKind::SafePinned) {
  InterpretedDefinition definition;
  definition.macro_id = "legacy";
  definition.macro_schema_version = 1;
  definition.is_enabled = true;
  definition.input_types = {"Text"};
  definition.input_type = "Text";
  definition.output_type = "Text";
  definition.risk_level = "Medium";
  definition.launch_kind = kind;
  definition.runtime_capability =
      kind == LaunchKind::SafePinned ? Capability::ProcessExecute : Capability::ProcessExecuteAdvanced;
  definition.declared_capabilities = {definition.runtime_capability};
  definition.source = LegacyStepsSource{std::move(steps)};
  return definition;
}

TEST(LegacyProcessStep, OnlyOneCapturedProcessStepNamingTheResolvedProgramIsRun) {
  const ExecutableIdentity echo = executable_identity_of(*identify_executable_path(kEcho));
  struct Case {
    const char* name;
    std::function<void(InterpretedDefinition&, StepWire&)> change;
  } refused[] = {
      {"two steps",
       [](InterpretedDefinition& d, StepWire& s) {
         d.source = LegacyStepsSource{{s, s}};
       }},
      {"not a process step", [](InterpretedDefinition&, StepWire& s) { s.type = "RenderTemplate"; }},
      {"output not captured", [](InterpretedDefinition&, StepWire& s) { s.capture_stdout = false; }},
      {"output not text", [](InterpretedDefinition& d, StepWire&) { d.output_type = "Html"; }},
      {"program by a relative name", [](InterpretedDefinition&, StepWire& s) { s.executable = "echo"; }},
      {"program by another path to it", [](InterpretedDefinition&, StepWire& s) { s.executable = kEcho + "/."; }},
      {"with a url", [](InterpretedDefinition&, StepWire& s) { s.url = "https://example.org/"; }},
      {"with a method", [](InterpretedDefinition&, StepWire& s) { s.method = "GET"; }},
      {"with a body", [](InterpretedDefinition&, StepWire& s) { s.body_template = "{{input}}"; }},
  };
  for (const auto& c : refused) {
    StepWire step = process_step();
    InterpretedDefinition definition = legacy_definition({});
    c.change(definition, step);
    // The two-step case fills the source itself and must keep it. The other cases edit the loose
    // step or the definition, so their step is put in only now, after the change.
    if (std::get<LegacyStepsSource>(definition.source).steps.empty()) definition.source = LegacyStepsSource{{step}};
    const bool step_refused = !single_process_step_executable(definition);
    const bool build_refused =
        !build_process_launch_request(definition, echo, epoch_of(1), false, epoch_of(2), 1000).has_value();
    // The rules are divided between two functions, so a case counts as refused when either one
    // turns it down. A rule may move from one to the other without breaking this test.
    EXPECT_TRUE(step_refused || build_refused) << c.name;
  }

  const auto built =
      build_process_launch_request(legacy_definition({process_step()}), echo, epoch_of(1), false, epoch_of(2), 1000);
  ASSERT_TRUE(built);
  // The definition sets no limits, so these are the values the builder supplies: 5 seconds of run
  // time and of CPU time, 256 KiB of output and no room for stderr.
  EXPECT_EQ(built->request.limits.timeout_ms, 5000u);
  EXPECT_EQ(built->request.limits.cpu_time_ms, 5000u);
  EXPECT_EQ(built->request.limits.stdout_bytes, 262144u);
  EXPECT_EQ(built->request.limits.stderr_bytes, 0u);
  EXPECT_EQ(built->request.allowed_exit_codes, std::set<int32_t>{0});
  EXPECT_EQ(built->request.working_directory, std::filesystem::path(kEcho).parent_path().string());
  // The builder was given 1000 as its last argument, so the launch deadline lies 30000 ms after
  // it, well beyond the 5000 ms the process itself may take.
  EXPECT_EQ(built->launch.deadline_ms, 31000u);
  EXPECT_EQ(built->launch.capability, Capability::ProcessExecute);
}

// Runs in the unprivileged child: definitions on disk, an approval store, the broker peer and the sandbox.
struct LegacyFixture {
  // The folder comes first because the protector's key path is taken from it, and the links in
  // turn take the protector. Destruction runs the other way, so the folder goes last.
  test::TempFolder folder{"legacy-run"};
  RuntimeDefinitions definitions;
  std::shared_ptr<const SecretProtector> protector = std::make_shared<KeyFolderSecretProtector>(folder.path() / "key");
  LegacyRunLinks links{
      MACRO_BROKER_PEER, std::make_shared<MacroBrokerHost>(), true, epoch_of(1), protector, [](const RunCancelFlag&) {
        return std::expected<void, MacroErrorCode>();
      }};

  LegacyFixture() {
    definitions.consent_epoch = std::string(32, '7');
    definitions.approval_file = folder.path() / "approvals.json";
  }
  // Writes the definition as JSON and registers it under its id. The executable is pasted in
  // unescaped, so a path with a quote or a backslash would break the text.
  void store(const std::string& id, const std::string& executable, LaunchKind kind) {
    const std::string kind_name(wire_name(kind));
    const std::string capability(wire_name(capability_of(kind)));
    const std::string text = R"({"macroId":")" + id +
                             R"(","macroSchemaVersion":1,"isEnabled":true,"inputTypes":["Text"],"inputType":"Text",)"
                             R"("outputType":"Text","trust":"PrivilegedReviewed","riskLevel":"Medium",)"
                             R"("declaredCapabilities":[")" +
                             capability + R"("],"runtimeCapability":")" + capability + R"(","launchKind":")" +
                             kind_name + R"(","source":{"legacySteps":[{"type":"Process","executable":")" + executable +
                             R"(","arguments":["hi"],"captureStdout":true}]}})";
    const auto path = folder.path() / (id + ".json");
    test::write_file(path, text);
    definitions.macros[id] = RuntimeMacro{id, path, std::nullopt, true, false};
  }
  uint64_t unix_now() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  }
  // The user's earlier approval of this definition and program.
  bool approve(const std::string& id) {
    const ApprovalStore approvals{*definitions.approval_file, protector};
    const auto definition = load_macro_definition_file(definitions.macros[id].definition_path);
    // Enabling comes first, since the store must exist before it can be loaded and added to. The
    // consent lasts an hour and the approval ten minutes, so the approval ends within its consent.
    // Both use epoch 1, the same one the links carry.
    if (!definition || !enable_macro_approvals(approvals, epoch_of(1), unix_now() + 3'600'000, unix_now())) {
      return false;
    }
    const ApprovalQuery query{id,
                              *compute_definition_hash(*definition),
                              executable_identity_of(*identify_executable_path(kEcho)),
                              epoch_of(1),
                              1,
                              LaunchKind::AdvancedRun,
                              Capability::ProcessExecuteAdvanced};
    return add_macro_approval(approvals, *load_approval_store(approvals, unix_now()), query, {query.executable},
                              unix_now() + 600'000)
        .has_value();
  }
  // Output and error text share one string, so a caller can append either kind of result without
  // checking which it got.
  std::string run(const std::string& id, bool advanced_request) {
    const auto result = run_legacy_process_definition(definitions, id, advanced_request, links);
    return result ? *result : std::string(macro_error_text(result.error()));
  }
};

class LegacyProcessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::sandbox_available()) GTEST_SKIP() << "bubblewrap cannot make user namespaces here";
  }
};

TEST_F(LegacyProcessRun, SandboxedStepsRunAndAdvancedOnesNeedAnEarlierApprovalTheRunNeverWrites) {
  const auto text = test::run_unprivileged([] {
    LegacyFixture f;
    f.store("safe", kEcho, LaunchKind::SafePinned);
    f.store("advanced", kEcho, LaunchKind::AdvancedRun);
    // The safe macro runs with no approval file on disk. The advanced one is refused twice for
    // different reasons: first the run was not requested as advanced, then it was, but no approval
    // exists.
    std::string out = f.run("safe", false) + "|" + f.run("advanced", false) + "|" + f.run("advanced", true) + "|";
    // This has to come before approve(), which creates the file. The 0 it adds shows that the runs
    // so far, refused ones included, wrote no store.
    out += std::to_string(std::filesystem::exists(*f.definitions.approval_file)) + "|";
    if (!f.approve("advanced")) return std::string("setup failed");
    out += f.run("advanced", true) + "|";
    // The approval still stands, so the refusal that follows comes from the switch alone.
    f.links.advanced_switch = false;
    out += f.run("advanced", true) + "|";
    // Without a configured path even the safe macro is refused, although it ran earlier when the
    // path was set and the file did not exist yet.
    f.definitions.approval_file.reset();
    out += f.run("safe", false) + "|";
    // The path is put back so that the next refusal can come only from the changed consent epoch.
    f.definitions.approval_file = f.folder.path() / "approvals.json";
    f.definitions.consent_epoch = std::string(32, '0');
    out += f.run("safe", false) + "|";
    // The switch is still off and the consent epoch still changed, yet the expected error is about
    // the process boundary: the launch kind is turned down ahead of both.
    f.store("open", kEcho, LaunchKind::AdvancedOpen);
    out += f.run("open", true);
    return out;
  });
  ASSERT_TRUE(text);
  // Nine fields in the order of the steps above. The line break after hi is echo's own, which
  // shows that captured output is returned untrimmed.
  EXPECT_EQ(*text,
            "hi\n|macro_advanced_disabled|macro_approval_rejected|0|hi\n|macro_advanced_disabled|"
            "macro_approval_unavailable|macro_consent_invalid|macro_process_boundary_invalid");
}

}  // namespace
}  // namespace rararodar
