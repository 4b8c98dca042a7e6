#pragma once

// The user's trust in macros at run time: first-run grants of exact JavaScript definitions and the
// approval records of advanced launches, listed, given, checked and revoked; and the advanced mode switch.
// Everything fails closed: an unreadable store or grants file is a refusal, never an assumed approval.

#include "macro/trust/approval_store.h"
#include "macro/channel/broker_packet.h"
#include "macro/trust/definition_grants.h"
#include "macro/channel/macro_error_code.h"
#include "macro/definitions/runtime_definitions.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Used as the expiry of a grant row: 9999-12-31 23:59:59 UTC.
inline constexpr uint64_t kGrantRowExpiresAtMs = 253402300799000;

struct MacroApprovalEntry {
  std::string macro_id;
  std::string definition_hash;
  std::string capability;   // a capability name, or "JavaScriptDefinition" for a grant
  std::string launch_kind;  // a launch kind name, or "Persistent" for a grant
  uint64_t expires_at_ms = 0;
  bool operator==(const MacroApprovalEntry&) const = default;
};

// What the approvals see of one stored definition, loaded the way a run loads it.
struct ApprovalSubject {
  std::string definition_hash;
  bool is_script = false;
  bool uses_consent_bound_function = false;  // net.fetch, process.runAdvanced or process.openAdvanced
};

// What the approval runtime needs of the macro runtime that holds the advanced switch, the consent epoch,
// the definitions and the runs.
class MacroRuntimeState {
 public:
  virtual ~MacroRuntimeState() = default;
  // A copy of the current definitions; DefinitionInvalid when they cannot be read.
  [[nodiscard]] virtual std::expected<RuntimeDefinitions, MacroErrorCode> definitions() const = 0;
  [[nodiscard]] virtual bool advanced_switch() const = 0;
  [[nodiscard]] virtual std::optional<Bytes16> advanced_consent_epoch() const = 0;
  // Stores both; when `stop_advanced_runs`, moves the generation on and cancels every advanced run.
  virtual void set_advanced_mode(bool on, std::optional<Bytes16> epoch, bool stop_advanced_runs) = 0;
  virtual void stop_all_macro_runs() = 0;
};

// The definition as a run would load it: present, enabled, not awaiting review, its file read and its id
// the one asked for.
[[nodiscard]] std::expected<ApprovalSubject, MacroErrorCode> load_approval_subject(
    const RuntimeDefinitions& definitions, std::string_view macro_id);

// The Unix time in milliseconds; none before 1970.
using UnixClock = std::function<std::optional<uint64_t>()>;
[[nodiscard]] std::optional<uint64_t> system_unix_now_ms();

class MacroApprovalRuntime {
 public:
  MacroApprovalRuntime(MacroRuntimeState& runtime, std::optional<DefinitionGrantsFile> grants,
                       std::shared_ptr<const SecretProtector> approval_protector, UnixClock clock = system_unix_now_ms);

  [[nodiscard]] std::expected<std::vector<MacroApprovalEntry>, MacroErrorCode> list_macro_approvals();
  // Grants the definition only while its hash is still the one the prompt showed the user.
  [[nodiscard]] std::expected<void, MacroErrorCode> approve_macro_definition(std::string_view macro_id, std::string_view prompted_hash);
  // Whether the macro needs a first-run approval that it does not have.
  [[nodiscard]] std::expected<bool, MacroErrorCode> macro_requires_approval(std::string_view macro_id);
  [[nodiscard]] std::expected<void, MacroErrorCode> revoke_definition_scopes(std::string_view macro_id);
  [[nodiscard]] std::expected<void, MacroErrorCode> revoke_all_macro_approvals();
  [[nodiscard]] std::expected<void, MacroErrorCode> apply_advanced_mode(bool on, std::optional<Bytes16> epoch);

 private:
  [[nodiscard]] std::optional<ApprovalStore> approval_store() const;
  [[nodiscard]] std::expected<void, MacroErrorCode> revoke(std::optional<std::string_view> macro_id);

  MacroRuntimeState& runtime_;
  std::optional<DefinitionGrantsFile> grants_;
  std::shared_ptr<const SecretProtector> approval_protector_;
  UnixClock clock_;
  std::mutex mode_lock_;
};

// Whether the store at `path` loads, is disabled and holds exactly this epoch: an epoch spent for good.
[[nodiscard]] bool approval_epoch_matches(const ApprovalStore& store, const Bytes16& epoch, uint64_t now_ms);

}  // namespace rararodar
