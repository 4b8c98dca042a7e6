#include "app/macro_editor/approval_runtime_run_port.h"

#include "macro/definitions/definition_rules.h"
#include "macro/definitions/definition_v2.h"

namespace rararodar {

bool ApprovalRuntimeRunPort::start_test_run(std::string_view definition_id, bool advanced) {
  return start_run_ && start_run_(definition_id, advanced);
}

std::optional<ApprovalQuestion> ApprovalRuntimeRunPort::describe(std::string_view definition_id) {
  const auto definitions = runtime_.definitions();
  if (!definitions) return std::nullopt;
  const auto subject = load_approval_subject(*definitions, definition_id);
  if (!subject) return std::nullopt;
  // The capabilities the definition declares, read from the same file the hash was made of.
  const auto entry = find_runtime_macro(*definitions, definition_id);
  if (!entry) return std::nullopt;
  const auto definition = load_macro_definition_file(entry->definition_path);
  if (!definition) return std::nullopt;
  const auto hash = compute_definition_hash(*definition);
  if (!hash || *hash != subject->definition_hash) return std::nullopt;  // changed between the two reads
  std::string capabilities;
  NameSet names;
  for (Capability capability : definition->declared_capabilities) names.emplace(capability_name(capability));
  for (const std::string& name : names) {
    if (!capabilities.empty()) capabilities += ", ";
    capabilities += name;
  }
  return ApprovalQuestion{subject->definition_hash, std::move(capabilities)};
}

bool ApprovalRuntimeRunPort::approve(std::string_view definition_id, std::string_view definition_hash) {
  return approvals_ && approvals_->approve_macro_definition(definition_id, definition_hash).has_value();
}

}  // namespace rararodar
