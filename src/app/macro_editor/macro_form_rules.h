#pragma once

// The macro editor's form as the handlers read it: the candidate that the input check validates, the
// digest that ties a save to the check that preceded it, and the texts the handlers write.

#include <set>
#include <string>
#include <string_view>

#include "common/digest.h"
#include "macro/definitions/native_macro_store.h"

namespace rararodar {

// "Text,Html," and the like: the pieces between commas, empty pieces dropped, each kind once, sorted.
std::set<std::string> input_types_from_text(std::string_view kinds);

// The candidate of a check or a save: texts as typed, output "Text". `id` is used as given.
NativeMacroInput macro_candidate(std::string id, std::string name, std::string description, std::string script,
                                 std::string_view kinds, bool enabled);

// The id the input check validates under: the trimmed id, or "draft" for a new macro.
std::string check_candidate_id(std::string_view definition_id);

// What a save must match: the name, description, script and kinds of the last successful check. The
// enabled flag and the id are left out: neither changes what the check showed.
Sha256Digest macro_form_digest(const NativeMacroInput& candidate);

// "入力チェック成功 · リスク High · capability: ClipboardRead, NetworkHttp".
std::string check_success_text(std::string_view risk_level, const NameSet& capabilities);

// The instruction after trimming, when it is 1 to 32,768 scalar values; empty otherwise.
std::string accepted_instruction(std::string_view instruction);

// The fixed request for a macro draft followed by the trimmed instruction.
std::string macro_authoring_prompt(std::string_view trimmed_instruction);

inline constexpr std::string_view kMacroAuthoringPurpose = "macro-authoring";
inline constexpr size_t kMaxInstructionScalars = 32768;

}  // namespace rararodar
