/*
 * Builds, writes, reads and checks the JSON messages of the handshake, host calls and host
 * responses, each carrying an HMAC-SHA256 under the launch's secret. A sender builds a frame,
 * which validates the input and computes the MAC, and then serializes it. A receiver parses the
 * text and then verifies the frame; parsing alone does not check the MAC. The MAC is taken over
 * JSON written afresh from the frame's fields, not over the received bytes, so both ends must
 * write the same members in the same order.
 */
#include "macro/channel/rpc_frame.h"

#include "common/digest.h"
#include "common/hex.h"
#include "common/json.h"
#include "common/json_writing.h"
#include "common/secret_buffer.h"
#include "common/try.h"

namespace rararodar {

// The secret can be copied, and each copy wipes its own bytes here.
HostSecret::~HostSecret() { secure_wipe(bytes.data(), bytes.size()); }

namespace {

// The verifiers give this one answer for every mismatch, so a caller cannot tell which check
// failed.
constexpr auto kFrameRefused = std::unexpected(FrameCheckError::Refused);

// The result has a fixed length of 71 characters: 7 for the prefix and 64 for the 32 digest bytes
// in hex.
std::string mac_over(const HostSecret& secret, std::string_view message) {
  const Sha256Digest digest = hmac_sha256(secret.bytes, std::as_bytes(std::span(message.data(), message.size())));
  return "sha256:" + hex_encode_lower(digest);
}

// The members a call's MAC covers, with the object left open for the MAC.
std::string call_body(const HostCallFrame& frame) {
  // No close() here: host_call_mac adds the brace itself, while with_mac adds the MAC member
  // first. Reordering or renaming a member changes the MAC, so both ends must change together.
  std::string out;
  JsonObjectWriter(out)
      .field("schema", frame.schema)
      .field("launchId", frame.launch_id)
      .field("requestId", frame.request_id)
      .field("callId", frame.call_id)
      .field("binding", frame.binding)
      .field("operation", frame.operation);
  return out;
}

// Takes loose fields rather than a frame so that a verifier can pass the ids it expects. The
// object is left open, as in call_body.
std::string response_body(std::string_view schema, std::string_view launch_id, uint64_t request_id, uint64_t call_id,
                          const std::optional<HostValue>& value, const std::optional<std::string>& error_code) {
  std::string out;
  JsonObjectWriter(out)
      .field("schema", schema)
      .field("launchId", launch_id)
      .field("requestId", request_id)
      .field("callId", call_id)
      .field("value", value)
      .field("errorCode", error_code);
  return out;
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

// Accepts upper and lower case, and needs exactly `count` characters; an empty text passes only
// for a count of 0.
bool is_hex_digits(std::string_view text, size_t count) {
  if (text.size() != count) return false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

// The message is a JSON array of schema, launch id and role, whereas calls and responses are MACed
// as objects, so a handshake MAC cannot stand in for one of theirs. Covering the role keeps one
// side's MAC from serving for the other. JSON quoting keeps the borders between the fields
// unambiguous.
std::string handshake_mac(const HostSecret& secret, std::string_view launch_id, HostRole role) {
  std::string message = "[";
  append_json_string(message, kHostRpcSchema);
  message.push_back(',');
  append_json_string(message, launch_id);
  message.push_back(',');
  append_json_string(message, wire_name(role));
  message.push_back(']');
  return mac_over(secret, message);
}

// Covers the object as it would read without its "mac" member, closed by the added brace;
// frame.mac is not looked at.
std::string host_call_mac(const HostSecret& secret, const HostCallFrame& frame) {
  return mac_over(secret, call_body(frame) + "}");
}

std::string host_response_mac(const HostSecret& secret, std::string_view schema, std::string_view launch_id,
                              uint64_t request_id, uint64_t call_id, const std::optional<HostValue>& value,
                              const std::optional<std::string>& error_code) {
  return mac_over(secret, response_body(schema, launch_id, request_id, call_id, value, error_code) + "}");
}

bool mac_text_equal(std::string_view received, std::string_view computed) {
  if (received.size() != computed.size()) return false;
  // Collects the differing bits of every pair: 'a' against 'b' leaves 3, and a later equal pair
  // cannot clear it. The loop's length therefore does not tell where the first difference lies.
  unsigned char difference = 0;
  for (size_t i = 0; i < received.size(); ++i) {
    difference |= static_cast<unsigned char>(received[i] ^ computed[i]);
  }
  return difference == 0;
}

// Text is measured in its JSON-escaped form, since that is the size it takes up in a frame. Both
// the response builder and the response verifier apply these limits.
bool host_value_within_limits(const HostValue& value) {
  switch (value.kind) {
    case HostValueKind::Text: return json_escaped_length(value.text) <= 262144 && !has_nul(value.text);
    case HostValueKind::TextArray: {
      if (value.texts.size() > 1024) return false;
      // The 262144 limit is shared by the whole list: two texts of 131072 escaped bytes just fit,
      // and one more byte is refused.
      size_t total = 0;
      for (const auto& text : value.texts) {
        if (has_nul(text)) return false;
        total += json_escaped_length(text);
      }
      return total <= 262144;
    }
    case HostValueKind::Bool: return true;
  }
  // Reached only when `kind` holds a number outside the enum; such a value is refused.
  return false;
}

std::optional<HandshakeFrame> build_handshake_frame(const HostSecret& secret, std::string launch_id, HostRole role) {
  if (!is_hex_digits(launch_id, 64)) return std::nullopt;
  HandshakeFrame frame{std::string(kHostRpcSchema), std::move(launch_id), role, {}};
  // `launch_id` has been moved from by now, so the MAC has to be computed from the frame's copy.
  frame.mac = handshake_mac(secret, frame.launch_id, role);
  return frame;
}

FrameCheck verify_handshake_frame(const HandshakeFrame& frame, const HostSecret& secret,
                                  std::string_view expected_launch_id, HostRole expected_role) {
  if (frame.schema != kHostRpcSchema) return kFrameRefused;
  if (frame.launch_id != expected_launch_id) return kFrameRefused;
  if (frame.role != expected_role) return kFrameRefused;
  // The role and launch id were compared above, so the expected values used here equal the frame's
  // own.
  if (!mac_text_equal(frame.mac, handshake_mac(secret, expected_launch_id, expected_role))) return kFrameRefused;
  return {};
}

std::optional<HostCallFrame> build_host_call_frame(const HostSecret& secret, std::string launch_id,
                                                   uint64_t request_id, uint64_t call_id, HostBinding binding,
                                                   HostOperation operation) {
  if (!is_hex_digits(launch_id, 64)) return std::nullopt;
  // Zero is what the id fields hold before they are set, so it is never accepted as a real id.
  if (request_id == 0 || call_id == 0) return std::nullopt;
  if (!validate_host_operation_arguments(operation)) return std::nullopt;
  HostCallFrame frame{std::string(kHostRpcSchema), std::move(launch_id), request_id, call_id,
                      std::move(binding),          std::move(operation), {}};
  // Must follow the filling of every other field, since the MAC covers them all. Changing the
  // frame after this makes it fail verification.
  frame.mac = host_call_mac(secret, frame);
  // A frame the host would not read is refused here, before anything is sent.
  if (serialize_host_call_frame(frame).size() > kHostFrameMaxBytes) return std::nullopt;
  return frame;
}

// Shows only that the fields were MACed under this secret. Unlike the other two verifiers it
// compares nothing with expected values, so the schema, launch id, ids and binding remain for the
// caller to check.
FrameCheck verify_host_call_mac(const HostCallFrame& frame, const HostSecret& secret) {
  if (!mac_text_equal(frame.mac, host_call_mac(secret, frame))) return kFrameRefused;
  return {};
}

// Builds successful answers only: the error code is always absent. An absent `value` is allowed
// and stands for an answer without a result.
std::optional<HostResponseFrame> build_host_response_frame(const HostSecret& secret, std::string launch_id,
                                                           uint64_t request_id, uint64_t call_id,
                                                           std::optional<HostValue> value) {
  if (value && !host_value_within_limits(*value)) return std::nullopt;
  if (!is_hex_digits(launch_id, 64)) return std::nullopt;
  if (request_id == 0 || call_id == 0) return std::nullopt;
  HostResponseFrame frame{std::string(kHostRpcSchema), std::move(launch_id), request_id, call_id,
                          std::move(value),            std::nullopt,         {}};
  frame.mac = host_response_mac(secret, frame.schema, frame.launch_id, request_id, call_id, frame.value, std::nullopt);
  return frame;
}

FrameCheck verify_host_response_frame(const HostResponseFrame& frame, const HostSecret& secret,
                                      std::string_view expected_launch_id, uint64_t expected_request_id,
                                      uint64_t expected_call_id) {
  if (frame.schema != kHostRpcSchema) return kFrameRefused;
  if (frame.launch_id != expected_launch_id) return kFrameRefused;
  // Both ids must match, so a validly MACed answer to an earlier call is not taken for the answer
  // to this one.
  if (frame.request_id != expected_request_id || frame.call_id != expected_call_id) return kFrameRefused;
  // Any error code refuses the frame, even an empty one, which is why the MAC below can be
  // computed with none.
  if (frame.error_code) return kFrameRefused;
  if (frame.value && !host_value_within_limits(*frame.value)) return kFrameRefused;
  const std::string expected = host_response_mac(secret, frame.schema, frame.launch_id, expected_request_id,
                                                 expected_call_id, frame.value, std::nullopt);
  if (!mac_text_equal(frame.mac, expected)) return kFrameRefused;
  return {};
}

// These bytes are part of what a call's MAC covers. The capabilities sit in a sorted set, so equal
// bindings give the same text whatever order they were filled in.
void write_json_value(std::string& out, const HostBinding& binding) {
  JsonObjectWriter(out)
      .field("definitionHash", binding.definition_hash)
      .field("consentEpoch", binding.consent_epoch)
      .field("declaredCapabilities", binding.declared_capabilities)
      .field("deadlineMonotonicMs", binding.deadline_monotonic_ms)
      .close();
}

// Writes only the member that `kind` selects. Content left in the other members is neither sent
// nor covered by the MAC.
void write_json_value(std::string& out, const HostValue& value) {
  JsonObjectWriter object(out);
  object.field("kind", wire_name(value.kind));
  switch (value.kind) {
    case HostValueKind::Text: object.field("value", value.text); break;
    case HostValueKind::TextArray: object.field("value", value.texts); break;
    case HostValueKind::Bool: object.field("value", value.flag); break;
  }
  object.close();
}

// Closed in the ordinary way, because the handshake MAC covers a separate array and not this
// object.
std::string serialize_handshake_frame(const HandshakeFrame& frame) {
  std::string out;
  JsonObjectWriter(out)
      .field("schema", frame.schema)
      .field("launchId", frame.launch_id)
      .field("role", wire_name(frame.role))
      .field("mac", frame.mac)
      .close();
  return out;
}

namespace {

// A frame whose MAC covers every member before it: the open body, then the MAC, then the close.
std::string with_mac(std::string body, std::string_view mac) {
  // Writes the member name into `body` and then the MAC as its string value, so the MAC is the
  // last member of the object.
  append_json_string(append_json_member(body, "mac"), mac);
  body.push_back('}');
  return body;
}

}  // namespace

std::string serialize_host_call_frame(const HostCallFrame& frame) { return with_mac(call_body(frame), frame.mac); }

std::string serialize_host_response_frame(const HostResponseFrame& frame) {
  return with_mac(
      response_body(frame.schema, frame.launch_id, frame.request_id, frame.call_id, frame.value, frame.error_code),
      frame.mac);
}

JsonRecordResult<HostBinding> read_host_binding(JsonRecordReader& reader) {
  HostBinding binding;
  JsonRecordMap map(reader, "HostBinding");
  map.field("definitionHash", binding.definition_hash)
      .field("consentEpoch", binding.consent_epoch)
      .field("declaredCapabilities", binding.declared_capabilities)
      .field("deadlineMonotonicMs", binding.deadline_monotonic_ms);
  RARARODAR_TRY(map.read());
  return binding;
}

namespace {

// `value.kind` must be set before this call, as it decides which JSON type is accepted and which
// member is filled.
[[nodiscard]] JsonRecordResult<void> read_value_of_kind(JsonRecordReader& reader, HostValue& value) {
  switch (value.kind) {
    case HostValueKind::Text: {
      auto text = RARARODAR_TRY(reader.read_string());
      value.text = std::move(text);
      return {};
    }
    case HostValueKind::TextArray: {
      auto texts = RARARODAR_TRY(reader.read_string_list());
      value.texts = std::move(texts);
      return {};
    }
    case HostValueKind::Bool: {
      auto flag = RARARODAR_TRY(reader.read_bool());
      value.flag = flag;
      return {};
    }
  }
  return {};
}

}  // namespace

// The kind decides how "value" is read, so the two accepted forms are handled apart. In the array
// form the kind comes first by position and is known in time; in the object form the members may
// come in either order.
JsonRecordResult<HostValue> read_host_value(JsonRecordReader& reader) {
  HostValue value;
  const char first = reader.peek();
  if (first == '[') {
    JsonRecordMap map(reader, "HostValue");
    map.field_with("kind",
                   [&]() -> JsonRecordResult<void> {
                     if (reader.peek() != '"' && reader.peek() != '\0') {
                       return json_record_error(JsonRecordErrorKind::InvalidType, "HostValue kind must be a string");
                     }
                     return assign(read_host_value_kind(reader), value.kind);
                   })
        .field_with("value", [&] { return read_value_of_kind(reader, value); });
    RARARODAR_TRY(map.read());
    return value;
  }
  // Object form: "value" may come before "kind"; it is then read once the kind is known.
  bool kind_seen = false;
  // Offset of a "value" met before its kind. It is optional rather than zero-based because the
  // value is read again only if it was put off.
  std::optional<size_t> pending_value;
  JsonRecordMap map(reader, "HostValue");
  map.field_with("kind",
                 [&]() -> JsonRecordResult<void> {
                   auto kind = RARARODAR_TRY(read_host_value_kind(reader));
                   value.kind = kind;
                   kind_seen = true;
                   return {};
                 })
      .field_with("value", [&]() -> JsonRecordResult<void> {
        if (kind_seen) return read_value_of_kind(reader, value);
        // Moves past blanks so that the stored offset points at the value itself. For an object
        // opening the text with {"value":["a"], that offset is 9, the position of the bracket.
        reader.skip_whitespace();
        pending_value = reader.position();
        // Steps over the value so the map can go on to "kind". Reading it now would use the
        // default kind, Text, and turn away a list.
        return reader.skip_value();
      });
  RARARODAR_TRY(map.read());
  if (pending_value) {
    // A second reader starts at the stored offset and reads just the one value; the text after it
    // was already handled by map.read().
    JsonRecordReader later(reader.text().substr(*pending_value));
    RARARODAR_TRY(read_value_of_kind(later, value));
  }
  return value;
}

namespace {

// Fills the fields without judging them: the schema, ids and MAC are taken as they come.
[[nodiscard]] JsonRecordResult<HostCallFrame> read_host_call_frame(JsonRecordReader& reader) {
  HostCallFrame frame;
  JsonRecordMap map(reader, "HostCallFrame");
  map.field("schema", frame.schema)
      .field("launchId", frame.launch_id)
      .field("requestId", frame.request_id)
      .field("callId", frame.call_id)
      .field("binding", frame.binding, read_host_binding)
      .field("operation", frame.operation, deserialize_host_operation)
      .field("mac", frame.mac);
  RARARODAR_TRY(map.read());
  return frame;
}

// "value" and "errorCode" may be missing and then stay empty; verify_host_response_frame decides
// what that means.
[[nodiscard]] JsonRecordResult<HostResponseFrame> read_host_response_frame(JsonRecordReader& reader) {
  HostResponseFrame frame;
  JsonRecordMap map(reader, "HostResponseFrame");
  map.field("schema", frame.schema)
      .field("launchId", frame.launch_id)
      .field("requestId", frame.request_id)
      .field("callId", frame.call_id)
      .field("value", frame.value, read_host_value, FieldPresence::Optional)
      .field("errorCode", frame.error_code, FieldPresence::Optional)
      .field("mac", frame.mac);
  RARARODAR_TRY(map.read());
  return frame;
}

[[nodiscard]] JsonRecordResult<HandshakeFrame> read_handshake_frame(JsonRecordReader& reader) {
  HandshakeFrame frame;
  JsonRecordMap map(reader, "HandshakeFrame");
  map.field("schema", frame.schema)
      .field("launchId", frame.launch_id)
      .field("role", frame.role, read_host_role)
      .field("mac", frame.mac);
  RARARODAR_TRY(map.read());
  return frame;
}

}  // namespace

// The length is checked before any parsing, and a message of exactly kHostFrameMaxBytes is still
// read, matching the limit in build_host_call_frame. The cause of a parse error is dropped.
std::optional<HostCallFrame> parse_host_call_frame(std::string_view message) {
  if (message.empty() || message.size() > kHostFrameMaxBytes) return std::nullopt;
  auto frame = read_whole_json<HostCallFrame>(message, read_host_call_frame);
  if (!frame) return std::nullopt;
  return std::move(*frame);
}

// Unlike the call parser, this keeps the error, so the caller can report why the response was
// unreadable.
JsonRecordResult<HostResponseFrame> parse_host_response_frame(std::string_view message) {
  if (message.size() > kHostFrameMaxBytes)
    return json_record_error(JsonRecordErrorKind::InvalidLength, "response too long");
  return read_whole_json<HostResponseFrame>(message, read_host_response_frame);
}

JsonRecordResult<HandshakeFrame> parse_handshake_frame(std::string_view message) {
  return read_whole_json<HandshakeFrame>(message, read_handshake_frame);
}

}  // namespace rararodar
