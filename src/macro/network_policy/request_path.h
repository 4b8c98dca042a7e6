#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The one reading of a request's path that every server agrees on, so that what the allow-list matched is
// what the server serves. Takes the path and query as written (beginning with "/") and gives them back
// with the path normalised and the query untouched:
// - percent escapes of unreserved characters are decoded ("%2e" is "."), the others written in upper case;
// - "\", "%2F" and "%5C" separate segments like "/", and runs of separators are one;
// - "." segments are dropped and ".." segments remove the one before (never above the root).
// Nothing when the path has no single reading: a "%" without two hex digits, a double escape ("%25"
// with two hex digits after it), an escaped control character, escapes that do not decode to UTF-8
// (overlong forms of "." and "/" among them), or a segment that is "." or ".." up to a ";".
[[nodiscard]] std::optional<std::string> normalise_request_path(std::string_view path_and_query);

}  // namespace rararodar
