// The approval question against the real approval runtime: a stored definition file, the sealed grants
// file, and the hash the dialog showed.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/macro_editor/approval_runtime_run_port.h"
#include "app/macro_editor/macro_approval_prompt.h"
#include "macro/definitions/definition_v2.h"
#include "macro/trust/trust_test_support.h"
#include "support/recorded_run_repeat.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// Its network call makes this script one that needs a grant, unlike the plain upper-casing script
// in the second test.
constexpr const char* kFetching = "return net.fetch('https://example.org/');";

// Hands out whatever the test put into definitions_value, by copy at each call, so a macro stored
// later is seen by the next question. The advanced switch is on, and the two commands do nothing.
class FixedRuntime final : public MacroRuntimeState {
 public:
  std::expected<RuntimeDefinitions, MacroErrorCode> definitions() const override { return definitions_value; }
  bool advanced_switch() const override { return true; }
  std::optional<Bytes16> advanced_consent_epoch() const override { return Bytes16{}; }
  void set_advanced_mode(bool, std::optional<Bytes16>, bool) override {}
  void stop_all_macro_runs() override {}
  RuntimeDefinitions definitions_value;
};

// Members are built in the order they are declared, and later ones take earlier ones: the grants
// file needs the folder, the approvals need the runtime and the grants file, the port needs the
// approvals, and the dialog comes from the window. Keep that order when adding a member.
struct Fixture {
  Fixture() {
    // QCoreApplication keeps a reference to argc and the argv pointers, so these are static like
    // the application itself. The second fixture in the process reuses the same application.
    static int argc = 1;
    static char name[] = "approval_runtime_run_port_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    runtime.definitions_value.approval_file = folder.path() / "approvals.json";
    install_macro_approval_prompt(dialog, macro_approval_services(window), prompt, {.run = repeats});
  }
  // Writes the macro's definition file as the store does and names it in the definitions.
  void store_macro(const std::string& id, const std::string& script) {
    NativeMacroEntry entry{id, id, "", script, {"Text"}, "Text", true, {}, "", ""};
    const auto text = author_macro_definition(entry, "High", {"ClipboardRead", "NetworkHttp", "ProcessExecute"});
    ASSERT_TRUE(text);
    const fs::path path = folder.path() / (id + ".json");
    test::write_file(path, *text);
    // Storing an id again overwrites both the file and this entry, which is how the tests edit a
    // macro behind an open dialog.
    runtime.definitions_value.macros[id] = RuntimeMacro{id, path, std::nullopt, true, false};
  }
  // Counts what is in the grants file itself, not what the approval runtime remembers. The load
  // result is dereferenced unchecked, so the file has to be loadable.
  size_t grants() { return load_definition_grants(grants_file)->size(); }

  test::TempFolder folder{"approval-port"};
  FixedRuntime runtime;
  DefinitionGrantsFile grants_file{folder.path() / std::string(kDefinitionGrantsFileName),
                                   std::make_shared<test::PlainTextProtector>()};
  std::shared_ptr<MacroApprovalRuntime> approvals =
      std::make_shared<MacroApprovalRuntime>(runtime, grants_file, grants_file.protector);
  std::shared_ptr<ApprovalRuntimeRunPort> port = std::make_shared<ApprovalRuntimeRunPort>(runtime, approvals, nullptr);
  std::shared_ptr<MacroApprovalPrompt> prompt = std::make_shared<MacroApprovalPrompt>(port);
  MainWindowProperties properties;
  MainWindow window{&properties};
  MacroApprovalDialog dialog = window.macro_approval_dialog();
  std::shared_ptr<test::RecordedRunRepeat> repeats = std::make_shared<test::RecordedRunRepeat>();
};

TEST(ApprovalRuntimeRunPort, ApprovesExactlyTheDefinitionTheDialogShowed) {
  Fixture f;
  f.store_macro("fetcher", kFetching);
  f.prompt->ask(f.dialog, macro_approval_services(f.window), {"fetcher", "Macro::fetcher", "in", false});
  const std::string shown = f.dialog.get_macro_approval_definition_hash();
  // The shown hash must equal one computed from the stored file, so the dialog cannot be showing a
  // value of its own.
  EXPECT_EQ(shown, load_approval_subject(f.runtime.definitions_value, "fetcher")->definition_hash);
  EXPECT_EQ(f.dialog.get_macro_approval_capabilities(), "ClipboardRead, NetworkHttp, ProcessExecute");

  // Edited while the dialog was open: the old definition is not granted, and nothing runs.
  f.store_macro("fetcher", std::string(kFetching) + " // edited");
  // The dialog still holds the first script's hash while the file now holds the edited one. The
  // mismatch refuses the approval before anything is granted or repeated.
  f.dialog.raise_approve_macro_definition_requested("fetcher");
  EXPECT_EQ(f.window.get_status_text(), std::string(kApprovalTargetChangedText));
  EXPECT_EQ(f.grants(), 0u);
  EXPECT_TRUE(f.repeats->repeated.empty());

  // Asked again, the edited definition is what is shown and granted.
  f.dialog.set_macro_approval_dialog_visible(false);
  // The dialog was hidden first, so this counts as a new question and reads the definition afresh.
  f.prompt->ask(f.dialog, macro_approval_services(f.window), {"fetcher", "Macro::fetcher", "in", false});
  EXPECT_NE(f.dialog.get_macro_approval_definition_hash(), shown);
  f.dialog.raise_approve_macro_definition_requested("fetcher");
  // There is one grant although the macro was stored twice: the refused first version left nothing
  // behind.
  EXPECT_EQ(f.grants(), 1u);
  EXPECT_EQ(f.approvals->macro_requires_approval("fetcher"), false);
  EXPECT_EQ(f.repeats->repeated, std::vector<std::string>{"Macro::fetcher|in"});
  EXPECT_FALSE(f.dialog.get_macro_approval_dialog_visible());
}

TEST(ApprovalRuntimeRunPort, ADefinitionThatNeedsNoGrantOrCannotBeReadIsNotApproved) {
  Fixture f;
  f.store_macro("upper", "return input.toUpperCase();");
  f.prompt->ask(f.dialog, macro_approval_services(f.window), {"upper", "Macro::upper", "", false});
  // The definition is readable and its hash is shown, so the refusal that follows comes from
  // storing the grant and not from a changed target.
  EXPECT_FALSE(f.dialog.get_macro_approval_definition_hash().empty());
  f.dialog.raise_approve_macro_definition_requested("upper");
  EXPECT_EQ(f.window.get_status_text(), std::string(kApprovalNotStoredText));
  EXPECT_EQ(f.grants(), 0u);

  f.dialog.set_macro_approval_dialog_visible(false);
  // Overwrites the file directly: the definitions still name the macro and its path, but the
  // content no longer parses. The question then appears with an empty hash and empty capabilities.
  test::write_file(f.runtime.definitions_value.macros["upper"].definition_path, "{ not json");
  f.prompt->ask(f.dialog, macro_approval_services(f.window), {"upper", "Macro::upper", "", false});
  EXPECT_EQ(f.dialog.get_macro_approval_definition_hash(), "");
  EXPECT_EQ(f.dialog.get_macro_approval_capabilities(), "");
  // The fixture builds the port with a null third argument, so a test run is turned down with
  // false.
  EXPECT_FALSE(f.port->start_test_run("upper", false)) << "no run starter: no test run";
}

}  // namespace
}  // namespace rararodar
