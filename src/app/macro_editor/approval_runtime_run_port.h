#pragma once

// The macro handlers' runtime seam over the approval runtime: the approval question reads the stored
// definition the way a run loads it, and approving grants exactly the hash the dialog showed.

#include <functional>
#include <memory>
#include <string_view>

#include "app/macro_editor/macro_run_port.h"
#include "macro/host/macro_approval_runtime.h"

namespace rararodar {

class ApprovalRuntimeRunPort final : public MacroRunPort {
 public:
  // Starts a run of a saved macro on the clipboard; false when none could start.
  using TestRunStarter = std::function<bool(std::string_view definition_id, bool advanced)>;

  ApprovalRuntimeRunPort(MacroRuntimeState& runtime, std::shared_ptr<MacroApprovalRuntime> approvals,
                         TestRunStarter start_run)
      : runtime_(runtime), approvals_(std::move(approvals)), start_run_(std::move(start_run)) {}

  bool start_test_run(std::string_view definition_id, bool advanced) override;
  std::optional<ApprovalQuestion> describe(std::string_view definition_id) override;
  bool approve(std::string_view definition_id, std::string_view definition_hash) override;

 private:
  MacroRuntimeState& runtime_;
  std::shared_ptr<MacroApprovalRuntime> approvals_;
  TestRunStarter start_run_;
};

}  // namespace rararodar
