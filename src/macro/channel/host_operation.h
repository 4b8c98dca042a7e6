#pragma once

#include "common/json_record.h"
#include "macro/channel/wire_names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The closed catalogue of what a macro script may ask of the main process; the order is the dispatch index.
enum class HostOperationKind : uint8_t {
  ClipReadText,
  ClipFormats,
  ClipHasFormat,
  ClipReadHtml,
  ClipReadFilePaths,
  ClipReadImageFile,
  ClipWriteText,
  PathJoin,
  EnvDesktop,
  TransformRun,
  AiPrompt,
  BrowserOpen,
  UiMessage,
  UiSaveFile,
  UiSelectFolder,
  FsWriteText,
  ClipSaveImage,
  ProcessRun,
  ProcessRunAdvanced,
  ProcessOpenAdvanced,
  NetFetch,
};

inline constexpr std::array<std::string_view, 21> kHostOperationNames = {
    "clipReadText",   "clipFormats", "clipHasFormat",   "clipReadHtml", "clipReadFilePaths", "clipReadImageFile",
    "clipWriteText",  "pathJoin",    "envDesktop",      "transformRun", "aiPrompt",          "browserOpen",
    "uiMessage",      "uiSaveFile",  "uiSelectFolder",  "fsWriteText",  "clipSaveImage",     "processRun",
    "processRunAdvanced", "processOpenAdvanced", "netFetch"};

struct MessagePayload {
  std::string text;
  std::string title;
  MessageButtons buttons = MessageButtons::Ok;
  bool operator==(const MessagePayload&) const = default;
};

// One host operation with its arguments. Which members an operation uses:
//   text         name (clipHasFormat), text (clipWriteText), id (transformRun), prompt, url, path, target
//   second_text  input (transformRun, optional), working_directory (process runs, optional), text (fsWriteText)
//   texts        segments (pathJoin), args (uiSaveFile, uiSelectFolder), arguments (process runs)
//   timeout_ms   process runs
//   payload      uiMessage
struct HostOperation {
  HostOperationKind kind = HostOperationKind::ClipReadText;
  std::string text;
  std::optional<std::string> second_text;
  std::vector<std::string> texts;
  uint64_t timeout_ms = 0;
  MessagePayload payload;
  bool operator==(const HostOperation&) const = default;
};

inline std::string_view host_operation_name(HostOperationKind kind) {
  return kHostOperationNames[static_cast<size_t>(kind)];
}
bool host_operation_has_arguments(HostOperationKind kind);

// The index of a variant name, compared byte for byte; else the unknown-variant error naming all 21.
[[nodiscard]] JsonRecordResult<HostOperationKind> host_operation_variant_index(std::string_view name);
// 0 "target", 1 "arguments", 2 "working_directory", 3 "timeout_ms" of a process run; else the unknown-field
// error naming the four.
[[nodiscard]] JsonRecordResult<uint8_t> process_run_field_index(std::string_view key);

// Compact JSON: a bare name for an operation without arguments, else {"name":{arguments in order}}.
void serialize_host_operation(std::string& out, const HostOperation& operation);
// The same, as a field value of a frame's writer.
inline void write_json_value(std::string& out, const HostOperation& operation) {
  serialize_host_operation(out, operation);
}
[[nodiscard]] JsonRecordResult<HostOperation> deserialize_host_operation(JsonRecordReader& reader);
[[nodiscard]] JsonRecordResult<MessagePayload> read_message_payload(JsonRecordReader& reader);

// Whether every argument is within its limits.
[[nodiscard]] bool validate_host_operation_arguments(const HostOperation& operation);
[[nodiscard]] bool validate_process_run_arguments(std::string_view target, const std::vector<std::string>& arguments,
                                                  const std::optional<std::string>& working_directory,
                                                  uint64_t timeout_ms);

// The capability and host API names an operation needs, in order; and its single primary name.
[[nodiscard]] std::vector<std::string_view> operation_requirements(const HostOperation& operation);
[[nodiscard]] std::string_view operation_capability_name(const HostOperation& operation);
[[nodiscard]] bool declares_sensitive_capability(const std::vector<std::string>& sorted_names);

// The host of a URL the fetch's URL rule accepts (lower case, an IPv6 literal unbracketed), or nothing.
[[nodiscard]] std::optional<std::string> fetch_url_host(std::string_view url);

}  // namespace rararodar
