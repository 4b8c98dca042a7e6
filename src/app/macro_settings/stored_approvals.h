#pragma once

#include "app/macro_settings/approval_list.h"
#include "macro/approval_store.h"
#include "macro/definition_grants.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace rararodar {

// The approvals as the two sealed trust files hold them: the approval store's unexpired records and the
// first-run grants of exact definitions (shown as "JavaScriptDefinition" / "Persistent", never expiring).
// `now_ms` is the wall clock in Unix ms.
std::shared_ptr<MacroApprovalAdmin> stored_macro_approvals(ApprovalStore store, DefinitionGrantsFile grants,
                                                           std::function<uint64_t()> now_ms);

inline constexpr int64_t kPersistentGrantExpiryMs = 253402300799999;  // the last instant of the year 9999

}  // namespace rararodar
