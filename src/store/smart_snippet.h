#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace rararodar {

// Placeholder kinds; 0 is a "<date>pattern</date>" tag, the others are brace names.
enum class SmartPlaceholderKind : uint8_t { DateTag = 0, Date = 1, Time = 2, Clipboard = 3, Input = 4, Cursor = 5 };

inline constexpr size_t kMaxSmartSnippetInputBytes = 1'048'576;
inline constexpr size_t kMaxSmartSnippetOutputBytes = 4'194'304;
inline constexpr size_t kMaxSmartSnippetPlaceholders = 1024;

// Why an expansion failed.
enum class SmartSnippetError : uint8_t {
  TextTooLong = 0,
  TooManyPlaceholders = 1,
  OutputTooLong = 2,
  InvalidDatePattern = 3,
  NoClipboardText = 4,  // what the callers give as the clipboard when it holds no text
};

// Why dates could not be put into a text; the values are the expansion's own.
enum class DateTagError : uint8_t {
  OutputTooLong = std::to_underlying(SmartSnippetError::OutputTooLong),
  InvalidDatePattern = std::to_underlying(SmartSnippetError::InvalidDatePattern),
};

// What an analysis finds wrong with a snippet text.
enum class SmartSnippetProblem : uint8_t {
  TextTooLong = 0,
  TooManyPlaceholders = 1,
  UnknownName = 2,
  InvalidDatePattern = 3,
};

// A moment and the UTC offset of the place it is shown in; dates are formatted in local time.
struct LocalMoment {
  int64_t unix_ms = 0;           // milliseconds since 1970-01-01T00:00:00Z
  int32_t utc_offset_minutes = 0;
};

// Now, with the system's current UTC offset.
LocalMoment current_local_moment();
// The moment whose local date and time are the given fields at the given offset.
LocalMoment local_moment_from_fields(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond, int32_t utc_offset_minutes);

struct SmartSnippetContext {
  std::string input;                                 // empty: not given yet
  std::expected<std::string, SmartSnippetError> clipboard;  // the clipboard text, or what a CLIPBOARD fails with
  LocalMoment now;
};

struct SmartSnippetExpanded {
  std::string text;
  std::optional<size_t> caret_offset;  // UTF-16 code units from the start of text
};
struct SmartSnippetNeedsInput {};
struct SmartSnippetFailed {
  SmartSnippetError error;
};
using SmartSnippetExpansion = std::variant<SmartSnippetExpanded, SmartSnippetNeedsInput, SmartSnippetFailed>;

struct SmartSnippetAnalysis {
  std::vector<SmartPlaceholderKind> kinds;  // in order of first appearance, each once
  std::vector<SmartSnippetProblem> problems;  // in order of first appearance, each once
  bool has_problems() const { return !problems.empty(); }
  bool operator==(const SmartSnippetAnalysis&) const = default;
};

SmartSnippetExpansion expand_smart_snippet(std::string_view text, const SmartSnippetContext& context);
std::optional<std::string> find_smart_snippet_placeholders(std::string_view text);
SmartSnippetAnalysis analyze_smart_snippet(std::string_view text);
[[nodiscard]] std::expected<std::string, DateTagError> render_date_tags(std::string_view text,
                                                                       const LocalMoment& moment);
[[nodiscard]] std::expected<std::string, DateTagError> format_date_pattern(const LocalMoment& moment,
                                                                          std::string_view pattern);
std::optional<SmartPlaceholderKind> smart_placeholder_kind(std::string_view name);

}  // namespace rararodar
