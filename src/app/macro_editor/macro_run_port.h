#pragma once

// What the macro handlers need of the macro runtime: test runs of saved macros and first-run
// approvals. The script worker's definition runs and the approval runtime stand behind it.

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The definition an approval question is about: what the dialog shows and what the grant binds.
struct ApprovalQuestion {
  std::string definition_hash;  // "sha256:" + 64 lower-case hex digits
  std::string capabilities;     // names in byte order, joined with ", "
  bool operator==(const ApprovalQuestion&) const = default;
};

class MacroRunPort {
 public:
  virtual ~MacroRunPort() = default;
  // Starts a run of the saved macro on the current clipboard input; false when no run could start. The
  // run reports its own outcome to the window.
  [[nodiscard]] virtual bool start_test_run(std::string_view definition_id, bool advanced) = 0;
  // The definition as it stands now; none when it cannot be read.
  [[nodiscard]] virtual std::optional<ApprovalQuestion> describe(std::string_view definition_id) = 0;
  // Grants exactly the definition with this hash; false when it changed or the grant was not stored.
  [[nodiscard]] virtual bool approve(std::string_view definition_id, std::string_view definition_hash) = 0;
};

}  // namespace rararodar
