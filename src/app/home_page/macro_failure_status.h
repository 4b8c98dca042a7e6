#pragma once

// Why a macro transformation ended, for the status line: one sentence per macro error code (and the two
// closer codes of a refused call), with the code itself so that it can be looked up.

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// "マクロを実行できませんでした: <reason>（<code>）。", or nothing for a code that is not a macro's. A reason
// about something the script named shows `subject` in its place.
std::optional<std::string> macro_failure_status(std::string_view code, std::string_view subject = {});

}  // namespace rararodar
