/*
 * Converts host operations between HostOperation and JSON, checks argument limits and names what
 * an operation requires. layout_of is the shared table behind writing, reading and
 * host_operation_has_arguments, so both directions agree on the keys, their order and the member
 * that holds each value. Reading settles only the shape of the JSON:
 * validate_host_operation_arguments is a separate step to run before an operation is acted on, and
 * operation_requirements then yields the names to authorize. Nothing here keeps state between
 * calls.
 */
#include "macro/channel/host_operation.h"

#include "common/try.h"
#include "macro/network_policy/network_destination_policy.h"

#include "common/display_text.h"
#include "common/json.h"
#include "common/json_writing.h"
#include "common/text_trim.h"
#include "common/utf.h"

#include <algorithm>

namespace rararodar {
namespace {

// The HostOperation member that holds an argument. Different JSON keys share a slot: url, prompt
// and path all land in text, and only the operation's kind tells them apart.
enum class ArgSlot : uint8_t { Text, SecondText, Texts, Timeout, Payload };

struct ArgKey {
  std::string_view key;
  ArgSlot slot;
  bool nullable;  // absent or null both mean no value
};

// The names array repeats the keys of the first count entries, because JsonRecordShape is given a
// contiguous run of names. A key changed in one array has to change in the other at the same
// index.
struct ArgLayout {
  std::array<ArgKey, 4> keys;
  size_t count;
  std::array<std::string_view, 4> names;
};

// The order of the entries is the order in which arguments are written, and an entry's position is
// also the index by which read_arguments finds it again.
constexpr ArgLayout layout_of(HostOperationKind kind) {
  using K = HostOperationKind;
  auto one = [](std::string_view key, ArgSlot slot) {
    return ArgLayout{{ArgKey{key, slot, false}, {}, {}, {}}, 1, {key, {}, {}, {}}};
  };
  switch (kind) {
    case K::ClipHasFormat: return one("name", ArgSlot::Text);
    case K::ClipWriteText: return one("text", ArgSlot::Text);
    case K::PathJoin: return one("segments", ArgSlot::Texts);
    case K::AiPrompt: return one("prompt", ArgSlot::Text);
    case K::BrowserOpen: return one("url", ArgSlot::Text);
    case K::UiMessage: return one("payload", ArgSlot::Payload);
    case K::UiSaveFile:
    case K::UiSelectFolder: return one("args", ArgSlot::Texts);
    case K::ClipSaveImage: return one("path", ArgSlot::Text);
    case K::NetFetch: return one("url", ArgSlot::Text);
    case K::TransformRun:
      return ArgLayout{{ArgKey{"id", ArgSlot::Text, false}, ArgKey{"input", ArgSlot::SecondText, true}, {}, {}},
                       2,
                       {"id", "input", {}, {}}};
    case K::FsWriteText:
      return ArgLayout{{ArgKey{"path", ArgSlot::Text, false}, ArgKey{"text", ArgSlot::SecondText, false}, {}, {}},
                       2,
                       {"path", "text", {}, {}}};
    case K::ProcessRun:
    case K::ProcessRunAdvanced:
      return ArgLayout{{ArgKey{"target", ArgSlot::Text, false}, ArgKey{"arguments", ArgSlot::Texts, false},
                        ArgKey{"working_directory", ArgSlot::SecondText, true},
                        ArgKey{"timeout_ms", ArgSlot::Timeout, false}},
                       4,
                       {"target", "arguments", "working_directory", "timeout_ms"}};
    case K::ProcessOpenAdvanced:
      return ArgLayout{{ArgKey{"target", ArgSlot::Text, false}, ArgKey{"arguments", ArgSlot::Texts, false}, {}, {}},
                       2,
                       {"target", "arguments", {}, {}}};
    // Kinds without arguments end up here. A new kind that takes arguments but gets no case above
    // would still compile, and would be written as a bare name with its arguments dropped.
    default: return ArgLayout{{}, 0, {}};
  }
}

// read_message_payload picks the member by position in this array, so reordering it would put the
// title into the text or read the buttons as a string.
constexpr std::array<std::string_view, 3> kPayloadKeys = {"text", "title", "buttons"};

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Lengths count the text as a frame will carry it, escapes included.
bool text_within(std::string_view text, size_t min_bytes, size_t max_bytes) {
  // The minimum applies to the raw bytes, the maximum to the escaped length. A text of 20000
  // quotes is 20000 bytes but counts as 40000, so it fails a limit of 32768.
  return text.size() >= min_bytes && json_escaped_length(text) <= max_bytes && !has_nul(text);
}

// Empty entries and an empty list pass; the limits are on the number of entries, on each entry and
// on their escaped sum.
bool list_within(const std::vector<std::string>& texts, size_t max_count, size_t max_each, size_t max_total) {
  if (texts.size() > max_count) return false;
  size_t total = 0;
  for (const auto& text : texts) {
    if (!text_within(text, 0, max_each)) return false;
    total += json_escaped_length(text);  // each is bounded, so the sum cannot overflow
    if (total > max_total) return false;
  }
  return true;
}

// A target of blanks alone has enough bytes to pass the minimum length, so it is trimmed as well
// and refused when nothing remains.
bool target_within(std::string_view target) {
  if (!text_within(target, 1, 32768) || !is_valid_utf8(target)) return false;
  return !trim_unicode_whitespace(target).empty();
}

}  // namespace

bool host_operation_has_arguments(HostOperationKind kind) { return layout_of(kind).count > 0; }

void serialize_host_operation(std::string& out, const HostOperation& operation) {
  // The kind alone decides what is written: members its layout doesn't name are left out even when
  // they are set. With segments a and b, pathJoin becomes {"pathJoin":{"segments":["a","b"]}},
  // while envDesktop is just "envDesktop".
  const ArgLayout layout = layout_of(operation.kind);
  if (layout.count == 0) {
    append_json_string(out, host_operation_name(operation.kind));
    return;
  }
  JsonObjectWriter variant(out);
  // Both writers append to the same string, so the inner object has to be closed before the outer
  // one.
  JsonObjectWriter arguments(variant.key(host_operation_name(operation.kind)));
  for (size_t i = 0; i < layout.count; ++i) {
    const std::string_view key = layout.keys[i].key;
    switch (layout.keys[i].slot) {
      case ArgSlot::Text: arguments.field(key, operation.text); break;
      case ArgSlot::SecondText: arguments.field(key, operation.second_text); break;
      case ArgSlot::Texts: arguments.field(key, operation.texts); break;
      case ArgSlot::Timeout: arguments.field(key, operation.timeout_ms); break;
      case ArgSlot::Payload:
        JsonObjectWriter(arguments.key(key))
            .field("text", operation.payload.text)
            .field("title", operation.payload.title)
            .field("buttons", wire_name(operation.payload.buttons))
            .close();
        break;
    }
  }
  arguments.close();
  variant.close();
}

JsonRecordResult<MessagePayload> read_message_payload(JsonRecordReader& reader) {
  MessagePayload payload;
  const JsonRecordShape shape{"MessagePayload", kPayloadKeys};
  RARARODAR_TRY(read_record(reader, shape, [&](size_t index) -> JsonRecordResult<void> {
    // The index is the position in kPayloadKeys: 0 is the text, 1 the title and 2 the buttons,
    // which are read as one of the known values and not as free text.
    if (index == 2) {
      auto buttons = RARARODAR_TRY(read_message_buttons(reader));
      payload.buttons = buttons;
      return {};
    }
    auto text = RARARODAR_TRY(reader.read_string());
    (index == 0 ? payload.text : payload.title) = std::move(text);
    return {};
  }));
  return payload;
}

namespace {

// Needs operation.kind to be set already, since the kind selects the layout. Values go straight
// into the operation, so after an error it may be partly filled.
[[nodiscard]] JsonRecordResult<void> read_arguments(JsonRecordReader& reader, HostOperation& operation) {
  const ArgLayout layout = layout_of(operation.kind);
  // Bit i marks argument i as one that may be missing. For processRun only working_directory, at
  // index 2, is nullable, which gives a mask of 4.
  uint64_t optional_mask = 0;
  for (size_t i = 0; i < layout.count; ++i) {
    if (layout.keys[i].nullable) optional_mask |= uint64_t{1} << i;
  }
  // The shape points into the local layout and doesn't own the names; the layout has to stay alive
  // until read_record returns.
  const JsonRecordShape shape{host_operation_name(operation.kind), std::span(layout.names.data(), layout.count),
                              optional_mask};
  return read_record(reader, shape, [&](size_t index) -> JsonRecordResult<void> {
    const ArgKey& key = layout.keys[index];
    switch (key.slot) {
      case ArgSlot::Text: {
        auto text = RARARODAR_TRY(reader.read_string());
        operation.text = std::move(text);
        return {};
      }
      case ArgSlot::SecondText: {
        // The same slot is optional for some kinds and required for others: transformRun may go
        // without its input, but fsWriteText must bring a string.
        if (key.nullable) return read_optional_string(reader, operation.second_text);
        auto text = RARARODAR_TRY(reader.read_string());
        operation.second_text = std::move(text);
        return {};
      }
      case ArgSlot::Texts: {
        auto texts = RARARODAR_TRY(reader.read_string_list());
        operation.texts = std::move(texts);
        return {};
      }
      case ArgSlot::Timeout: {
        auto timeout = RARARODAR_TRY(reader.read_u64());
        operation.timeout_ms = timeout;
        return {};
      }
      case ArgSlot::Payload: {
        auto payload = RARARODAR_TRY(read_message_payload(reader));
        operation.payload = std::move(payload);
        return {};
      }
    }
    return {};
  });
}

}  // namespace

// The position in kHostOperationNames is cast directly to the enum, so the array and
// HostOperationKind must list the operations in the same order.
JsonRecordResult<HostOperationKind> host_operation_variant_index(std::string_view name) {
  for (size_t i = 0; i < kHostOperationNames.size(); ++i) {
    if (kHostOperationNames[i] == name) return static_cast<HostOperationKind>(i);
  }
  std::string expected;
  for (const auto n : kHostOperationNames) expected += (expected.empty() ? "`" : ", `") + std::string(n) + "`";
  return json_record_error(JsonRecordErrorKind::UnknownVariant,
                           "unknown variant `" + std::string(name) + "`, expected one of " + expected);
}

JsonRecordResult<uint8_t> process_run_field_index(std::string_view key) {
  // Both process run kinds share this layout, so the index fits either of them. The error text
  // below spells the keys out by hand and has to follow any change to the layout.
  const ArgLayout layout = layout_of(HostOperationKind::ProcessRun);
  for (size_t i = 0; i < layout.count; ++i) {
    if (layout.names[i] == key) return static_cast<uint8_t>(i);
  }
  return json_record_error(JsonRecordErrorKind::UnknownField, "unknown field `" + std::string(key) +
                                                                  "`, expected one of `target`, `arguments`, "
                                                                  "`working_directory`, `timeout_ms`");
}

// Takes either a bare name or an object with a single member. The first character picks the form,
// and the limits on the arguments are not checked here.
JsonRecordResult<HostOperation> deserialize_host_operation(JsonRecordReader& reader) {
  HostOperation operation;
  const char first = reader.peek();
  if (first == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "operation expected");
  if (first == '"') {
    auto name = RARARODAR_TRY(reader.read_string());
    auto kind = RARARODAR_TRY(host_operation_variant_index(name));
    // A bare name is complete only for a kind without arguments; "pathJoin" alone is refused here
    // and not read as a join of no segments.
    if (host_operation_has_arguments(kind)) {
      return json_record_error(JsonRecordErrorKind::InvalidType, "operation `" + name + "` needs its arguments");
    }
    operation.kind = kind;
    return operation;
  }
  if (first != '{') return json_record_error(JsonRecordErrorKind::InvalidType, "operation expected");
  RARARODAR_TRY(reader.open('{'));
  const char key_start = reader.peek();
  if (key_start == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "operation object ends early");
  if (key_start != '"') return json_record_error(JsonRecordErrorKind::Syntax, "expected an operation name");
  auto name = RARARODAR_TRY(reader.read_string());
  auto kind = RARARODAR_TRY(host_operation_variant_index(name));
  operation.kind = kind;
  RARARODAR_TRY(reader.expect(':'));
  if (host_operation_has_arguments(kind)) {
    // Among JSON values only null starts with n, so this reports null in place of the arguments as
    // a wrong type before the record reader sees it.
    if (reader.peek() == 'n')
      return json_record_error(JsonRecordErrorKind::InvalidType, "operation arguments expected");
    RARARODAR_TRY(read_arguments(reader, operation));
  } else {
    // The object form is also open to a kind without arguments, provided the value is null:
    // {"envDesktop":null} reads the same as "envDesktop".
    RARARODAR_TRY(reader.read_null());
  }
  // The object must end after its one member, so a second operation in the same object is an
  // error.
  RARARODAR_TRY(reader.expect('}'));
  // Pairs with the open call above; expect only consumes the brace, and the level has to be closed
  // separately.
  reader.close_level();
  return operation;
}

bool validate_process_run_arguments(std::string_view target, const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& working_directory, uint64_t timeout_ms) {
  if (!target_within(target)) return false;
  // The sum binds before the count does for long arguments: eight of 32768 escaped bytes reach
  // 262144 exactly, and one more byte is refused.
  if (!list_within(arguments, 64, 32768, 262144)) return false;
  // An absent directory is fine, but an empty string is not the same as absent and is refused.
  if (working_directory && !text_within(*working_directory, 1, 32768)) return false;
  return timeout_ms >= 1000 && timeout_ms <= 30000;
}

// The switch has no default, so a new kind without a case would keep ok at true and pass
// unchecked.
bool validate_host_operation_arguments(const HostOperation& op) {
  using K = HostOperationKind;
  bool ok = true;
  switch (op.kind) {
    case K::ClipReadText:
    case K::ClipFormats:
    case K::ClipHasFormat:
    case K::ClipReadHtml:
    case K::ClipReadFilePaths:
    case K::ClipReadImageFile:
    case K::EnvDesktop: break;
    case K::ClipWriteText: ok = text_within(op.text, 0, 262144); break;
    // There is no separate limit on the sum; the count and the size of each segment already cap it
    // at 64 times 262144, or 16777216 bytes.
    case K::PathJoin: ok = list_within(op.texts, 64, 262144, SIZE_MAX); break;
    case K::TransformRun:
      ok = text_within(op.text, 1, 256) && (!op.second_text || text_within(*op.second_text, 0, 262144));
      break;
    case K::AiPrompt: ok = text_within(op.text, 1, 262144); break;
    case K::BrowserOpen: ok = text_within(op.text, 1, 32768); break;
    case K::UiMessage:
      ok = is_safe_display_text(op.payload.text, 16384, true) && is_safe_display_text(op.payload.title, 256, false);
      break;
    case K::UiSaveFile: ok = list_within(op.texts, 4, 262144, 262144); break;
    case K::UiSelectFolder: ok = list_within(op.texts, 2, 262144, 262144); break;
    case K::FsWriteText:
      // The member is optional in HostOperation, so an operation built in code and not read from
      // JSON may lack the text; it is tested before it is dereferenced.
      ok = text_within(op.text, 1, 32768) && op.second_text && text_within(*op.second_text, 0, 262144);
      break;
    case K::ClipSaveImage: ok = text_within(op.text, 1, 32768); break;
    case K::ProcessRun:
    case K::ProcessRunAdvanced:
      ok = validate_process_run_arguments(op.text, op.texts, op.second_text, op.timeout_ms);
      break;
    case K::ProcessOpenAdvanced: ok = target_within(op.text) && list_within(op.texts, 64, 32768, 262144); break;
    case K::NetFetch: ok = fetch_url_host(op.text).has_value(); break;
  }
  return ok;
}

// Mixes capability names with host API names such as path.join; authorize_host_call tells them
// apart. The views point at string literals and so outlive the operation.
std::vector<std::string_view> operation_requirements(const HostOperation& op) {
  using K = HostOperationKind;
  switch (op.kind) {
    case K::ClipReadText:
    case K::ClipFormats:
    case K::ClipHasFormat:
    case K::ClipReadHtml:
    case K::ClipReadFilePaths:
    case K::ClipReadImageFile: return {"ClipboardRead"};
    case K::ClipWriteText: return {"ClipboardWrite"};
    case K::PathJoin: return {"path.join"};
    case K::EnvDesktop: return {"env.desktop"};
    case K::TransformRun:
      // Only the end of the id counts: an id of sum.ai adds AiTextGeneration, while ai.sum needs
      // just the two clipboard names.
      if (op.text.size() >= 3 && op.text.ends_with(".ai")) return {"ClipboardRead", "ClipboardWrite", "AiTextGeneration"};
      return {"ClipboardRead", "ClipboardWrite"};
    case K::AiPrompt: return {"AiTextGeneration"};
    case K::BrowserOpen: return {"browser.open"};
    case K::UiMessage:
    case K::UiSaveFile:
    case K::UiSelectFolder: return {"UserInteraction"};
    case K::FsWriteText: return {"FileWrite"};
    case K::ClipSaveImage: return {"ClipboardRead", "FileWrite"};
    case K::ProcessRun: return {"ProcessExecute"};
    case K::ProcessRunAdvanced: return {"ProcessExecuteAdvanced"};
    case K::ProcessOpenAdvanced: return {"ProcessOpenAdvanced"};
    case K::NetFetch: {
      // A URL that the rule refuses has no host and falls to NetworkHttp, not to the loopback
      // name.
      const auto host = fetch_url_host(op.text);
      return {host && is_loopback_literal_host(*host) ? "NetworkLoopback" : "NetworkHttp"};
    }
  }
  return {};
}

std::string_view operation_capability_name(const HostOperation& op) {
  if (op.kind == HostOperationKind::TransformRun) return "ClipboardRead";
  // The requirement list for this kind starts with ClipboardRead, so taking its front would name
  // the read and not the file being written.
  if (op.kind == HostOperationKind::ClipSaveImage) return "FileWrite";
  // Calling front relies on the list not being empty, which holds for each kind in the enum; a new
  // kind needs its case in operation_requirements first.
  return operation_requirements(op).front();
}

bool declares_sensitive_capability(const std::vector<std::string>& names) {
  // Compares whole names and doesn't rely on their order. ProcessExecute and NetworkLoopback don't
  // count as sensitive here.
  for (const auto& name : names) {
    if (name == "FileWrite" || name == "NetworkHttp" || name == "ProcessOpenAdvanced" ||
        name == "ProcessExecuteAdvanced") {
      return true;
    }
  }
  return false;
}

// Validation and the loopback decision both go through this function, so they judge a URL by the
// same rule.
std::optional<std::string> fetch_url_host(std::string_view url) {
  auto target = check_macro_fetch_url(url);
  if (!target) return std::nullopt;
  return std::move(target->host);
}

}  // namespace rararodar
