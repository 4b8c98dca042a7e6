/*
 * Manages what the user has approved for macros: persistent grants for script definitions, and the
 * timed launch records in the approval store. Approving writes a grant bound to the macro id, the
 * definition's hash and the current advanced consent epoch, and the check before a run looks up
 * the same three values, so changing any of them requires a new approval. Revoking or switching
 * advanced mode off updates the stored files first and then the runtime state, which also stops
 * runs. Without a grants file, approving and checking a macro that needs a grant fail, while
 * listing and revoking skip that part.
 */
#include "macro/host/macro_approval_runtime.h"

#include "macro/host/launch_approval_record.h"

#include "common/hex.h"
#include "macro/trust/approval_matching.h"
#include "macro/definitions/capability_inference.h"
#include "macro/definitions/definition_v2.h"

#include <chrono>

namespace rararodar {
namespace {

// A script that uses any of these needs a definition grant. The names are compared with the host
// API names found in the script, so they must be spelled the same way.
constexpr std::array<std::string_view, 3> kConsentBoundFunctions = {"net.fetch", "process.runAdvanced",
                                                                    "process.openAdvanced"};

std::unexpected<MacroErrorCode> fail(MacroErrorCode code) { return std::unexpected(code); }

// An id may have 1 to 256 bytes and no NUL byte.
bool is_valid_macro_id(std::string_view id) {
  return !id.empty() && id.size() <= 256 && id.find('\0') == std::string_view::npos;
}

}  // namespace

// Gives no time when the system clock stands before 1970, instead of letting a negative count turn
// into a huge unsigned one.
std::optional<uint64_t> system_unix_now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  if (ms < 0) return std::nullopt;
  return static_cast<uint64_t>(ms);
}

// Works from the definition file as it is now, so the hash and the function use describe the same
// content. Definitions that are not scripts keep both flags false.
std::expected<ApprovalSubject, MacroErrorCode> load_approval_subject(const RuntimeDefinitions& definitions,
                                                                     std::string_view macro_id) {
  const auto entry = find_runtime_macro(definitions, macro_id);
  if (!entry || !entry->enabled || entry->needs_review) return fail(MacroErrorCode::DefinitionInvalid);
  const auto definition = load_macro_definition_file(entry->definition_path);
  // The id inside the file must match, or an entry pointing at another macro's file would lend it
  // that file's hash.
  if (!definition || definition->macro_id != macro_id) return fail(MacroErrorCode::DefinitionInvalid);
  const auto hash = compute_definition_hash(*definition);
  if (!hash) return fail(MacroErrorCode::DefinitionInvalid);
  ApprovalSubject subject{*hash, false, false};
  if (const auto* script = std::get_if<JavaScriptSource>(&definition->source)) {
    subject.is_script = true;
    const auto analysis = infer_script_capabilities(script->script);
    // A script that cannot be analysed is refused; treating it as using no bound function would
    // let it pass without approval.
    if (!analysis) return fail(MacroErrorCode::DefinitionInvalid);
    for (const auto name : kConsentBoundFunctions) {
      if (analysis->host_api_names.contains(std::string(name))) subject.uses_consent_bound_function = true;
    }
  }
  return subject;
}

// True only for a readable store that is switched off and carries this epoch. An enabled, absent
// or unreadable store gives false.
bool approval_epoch_matches(const ApprovalStore& store, const Bytes16& epoch, uint64_t now_ms) {
  const auto loaded = load_approval_store(store, now_ms);
  return loaded && !loaded->payload.enabled && loaded->payload.consent_epoch == hex_encode_lower(epoch);
}

MacroApprovalRuntime::MacroApprovalRuntime(MacroRuntimeState& runtime, std::optional<DefinitionGrantsFile> grants,
                                           std::shared_ptr<const SecretProtector> approval_protector, UnixClock clock)
    : runtime_(runtime),
      grants_(std::move(grants)),
      approval_protector_(std::move(approval_protector)),
      clock_(std::move(clock)) {}

// Built on each call from the current definitions, so a changed approval file path is picked up.
// It is empty when the definitions are unavailable or name no approval file.
std::optional<ApprovalStore> MacroApprovalRuntime::approval_store() const {
  const auto definitions = runtime_.definitions();
  if (!definitions || !definitions->approval_file) return std::nullopt;
  return ApprovalStore{*definitions->approval_file, approval_protector_};
}

// Joins two sources, launch records first and definition grants after them. A source that exists
// but cannot be read fails the whole list, so the user is not shown a partial one as complete.
std::expected<std::vector<MacroApprovalEntry>, MacroErrorCode> MacroApprovalRuntime::list_macro_approvals() {
  std::vector<MacroApprovalEntry> rows;
  if (const auto store = approval_store()) {
    const auto now = clock_();
    if (!now) return fail(MacroErrorCode::ApprovalUnavailable);
    const auto loaded = load_approval_store(*store, *now);
    if (!loaded && loaded.error() != ApprovalStoreError::NotFound) return fail(MacroErrorCode::ApprovalUnavailable);
    // Once the consent has expired or the store is disabled, none of its records are listed,
    // whatever their own expiry.
    if (loaded && loaded->payload.enabled && *now < loaded->payload.consent_expires_at_ms) {
      for (const auto& record : loaded->payload.approvals) {
        // Rows are limited to records that are still live under the store's present consent; a
        // record expiring exactly now is left out.
        if (record.expires_at_ms > *now && record.consent_epoch == loaded->payload.consent_epoch &&
            record.approval_contract_version == 1) {
          rows.push_back(
              {record.macro_id, record.definition_hash, record.capability, record.launch_kind, record.expires_at_ms});
        }
      }
    }
  }
  const auto epoch = runtime_.advanced_consent_epoch();
  if (grants_ && epoch) {
    const auto grants = load_definition_grants(*grants_);
    if (!grants) return fail(MacroErrorCode::ApprovalUnavailable);
    const std::string epoch_text = hex_encode_lower(*epoch);
    for (const auto& grant : *grants) {
      // Grants given under an earlier epoch may still be in the file, but they no longer count and
      // are not listed.
      if (grant.consent_epoch == epoch_text) {
        // A grant has no expiry of its own, so its row carries a fixed marker value in that
        // column.
        rows.push_back(
            {grant.macro_id, grant.definition_hash, "JavaScriptDefinition", "Persistent", kGrantRowExpiresAtMs});
      }
    }
  }
  return rows;
}

std::expected<void, MacroErrorCode> MacroApprovalRuntime::approve_macro_definition(std::string_view macro_id, std::string_view prompted_hash) {
  if (!runtime_.advanced_switch()) return fail(MacroErrorCode::AdvancedDisabled);
  const auto definitions = runtime_.definitions();
  if (!definitions) return fail(definitions.error());
  const auto subject = load_approval_subject(*definitions, macro_id);
  if (!subject) return fail(subject.error());
  // A macro that needs no grant cannot be given one.
  if (!subject->is_script || !subject->uses_consent_bound_function) return fail(MacroErrorCode::DefinitionInvalid);
  // The user approved what the prompt showed: a definition changed since then is not what was approved.
  if (subject->definition_hash != prompted_hash) return fail(MacroErrorCode::ApprovalRejected);
  const auto epoch = runtime_.advanced_consent_epoch();
  if (!epoch) return fail(MacroErrorCode::ConsentInvalid);
  if (!grants_) return fail(MacroErrorCode::ApprovalUnavailable);
  const DefinitionGrant grant{std::string(macro_id), subject->definition_hash, hex_encode_lower(*epoch)};
  // The grant is validated before it is written, so a malformed one never reaches the file.
  if (!is_valid_definition_grant(grant) || !add_definition_grant(*grants_, grant)) {
    return fail(MacroErrorCode::ApprovalUnavailable);
  }
  // The files the macro launches under this approval are the ones it launches from now on.
  if (const auto store = approval_store(); store && !forget_launch_approvals(*store, macro_id, *epoch, clock_())) {
    return fail(MacroErrorCode::ApprovalUnavailable);
  }
  return {};
}

// True means the user must be asked, false that the macro may go on, and an error that neither can
// be told.
std::expected<bool, MacroErrorCode> MacroApprovalRuntime::macro_requires_approval(std::string_view macro_id) {
  const auto definitions = runtime_.definitions();
  if (!definitions) return fail(definitions.error());
  const auto subject = load_approval_subject(*definitions, macro_id);
  if (!subject) return fail(subject.error());
  // Decided before the advanced switch is looked at, so a macro without bound functions is not
  // refused while advanced mode is off.
  if (!subject->is_script || !subject->uses_consent_bound_function) return false;
  if (!runtime_.advanced_switch()) return fail(MacroErrorCode::AdvancedDisabled);
  const auto epoch = runtime_.advanced_consent_epoch();
  if (!epoch) return fail(MacroErrorCode::ConsentInvalid);
  if (!grants_) return fail(MacroErrorCode::ApprovalUnavailable);
  switch (has_definition_grant(*grants_, macro_id, subject->definition_hash, hex_encode_lower(*epoch))) {
    case GrantLookup::Granted: return false;
    case GrantLookup::Absent: return true;
    // An unreadable grants file must not look like a missing grant, or the user would be prompted
    // for an approval that could not be checked.
    case GrantLookup::Unreadable: break;
  }
  return fail(MacroErrorCode::ApprovalUnavailable);
}

// An empty id means every macro. Grants go first, then launch records, and runs are stopped at the
// end once both files have been updated.
std::expected<void, MacroErrorCode> MacroApprovalRuntime::revoke(std::optional<std::string_view> macro_id) {
  if (grants_) {
    const auto revoked = macro_id ? remove_definition_grants(*grants_, *macro_id) : save_definition_grants(*grants_, {});
    if (!revoked) return fail(MacroErrorCode::ApprovalUnavailable);
  }
  if (const auto store = approval_store()) {
    const auto now = clock_();
    if (!now) return fail(MacroErrorCode::ApprovalUnavailable);
    const auto loaded = load_approval_store(*store, *now);
    // An absent store has nothing to revoke and counts as done; any other load error fails, since
    // records might remain in it.
    if (!loaded && loaded.error() != ApprovalStoreError::NotFound) return fail(MacroErrorCode::ApprovalUnavailable);
    if (loaded) {
      const auto saved =
          macro_id ? revoke_macro_approvals(*store, *loaded, *macro_id) : clear_macro_approvals(*store, *loaded);
      if (!saved) return fail(MacroErrorCode::ApprovalUnavailable);
    }
  }
  // No run keeps using what was revoked, whether or not anything was.
  runtime_.stop_all_macro_runs();
  return {};
}

std::expected<void, MacroErrorCode> MacroApprovalRuntime::revoke_definition_scopes(std::string_view macro_id) {
  // The check keeps a malformed id from reaching the stores. Revoking everything is a separate
  // call, so an empty id is an error and not a request for all.
  if (!is_valid_macro_id(macro_id)) return fail(MacroErrorCode::DefinitionInvalid);
  return revoke(macro_id);
}

std::expected<void, MacroErrorCode> MacroApprovalRuntime::revoke_all_macro_approvals() { return revoke(std::nullopt); }

std::expected<void, MacroErrorCode> MacroApprovalRuntime::apply_advanced_mode(bool on, std::optional<Bytes16> epoch) {
  // Held to the end, so two mode changes cannot interleave between the stored files and the
  // runtime switch.
  std::lock_guard mode(mode_lock_);
  const auto store = approval_store();
  const auto now = clock_();
  if (on && epoch && store && now && approval_epoch_matches(*store, *epoch, *now)) {
    // An epoch whose store was disabled is spent: turning the mode on again needs a new consent.
    return fail(MacroErrorCode::AdvancedDisabled);
  }
  // Stored approvals are withdrawn before the runtime changes. If a step here fails, the function
  // returns with the runtime's mode as it was, and the caller can try again.
  if (!on) {
    if (store) {
      if (!now) return fail(MacroErrorCode::ApprovalUnavailable);
      const auto loaded = load_approval_store(*store, *now);
      if (loaded) {
        if (!disable_macro_approvals(*store, *loaded)) return fail(MacroErrorCode::ApprovalUnavailable);
      } else if (loaded.error() != ApprovalStoreError::NotFound) {
        return fail(MacroErrorCode::ApprovalUnavailable);
      }
    }
    if (grants_ && !save_definition_grants(*grants_, {})) return fail(MacroErrorCode::ApprovalUnavailable);
  }
  // The old switch and epoch must be read before the mode is set, as the call below replaces them.
  const bool was_on = runtime_.advanced_switch();
  const bool epoch_changed = runtime_.advanced_consent_epoch() != epoch;
  // Turning the mode on without an epoch leaves the switch off, because nothing would bind the
  // approvals to a consent.
  const bool switch_on = on && epoch.has_value();
  // Turning on again with the same epoch leaves runs alone. A different epoch stops them, and so
  // does turning on without one while the switch was on. Turning off stops them unless the mode
  // was already off and the epoch is unchanged.
  const bool stop = on ? (epoch_changed || (!epoch && was_on)) : (was_on || epoch_changed);
  runtime_.set_advanced_mode(switch_on, epoch, stop);
  return {};
}

}  // namespace rararodar
