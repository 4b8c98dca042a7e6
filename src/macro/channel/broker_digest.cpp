/*
 * Turns a launch kind and a process request into a SHA-256 text digest, then ties that digest to
 * two peer identities, a 32-byte challenge and an expiry through a second hash.
 * verify_authenticated_request_frame compares a received frame with what its caller expects and
 * recomputes the binding last. Both sides must hash identical bytes, so field order, integer
 * widths, tags and the JSON form of append_peer_identity are part of the protocol. Nothing is kept
 * between calls.
 */
#include "macro/channel/broker_digest.h"

#include "common/digest.h"
#include "common/hex.h"
#include "common/json.h"
#include "common/utf.h"
#include "macro/channel/rpc_frame.h"

#include <algorithm>
#include <limits>

namespace rararodar {
namespace {

// Each hashed form carries its own tag, which keeps the two kinds of digest apart. Editing a tag
// changes every digest made with it.
constexpr std::string_view kRequestDigestTag = "rararodar-macro-canonical-request-v01";
constexpr std::string_view kBindingTag = "rararodar-macro-ipc-binding-1";
static_assert(kRequestDigestTag.size() == 37);
static_assert(kBindingTag.size() == 29);

// The cast to unsigned and the byte-wise shifts fix the byte order whatever the host's: 0x01020304
// is hashed as 04 03 02 01, and an int32_t of -1 as four FF bytes.
template <typename Int>
void append_le(Sha256Hasher& hasher, Int value) {
  std::byte bytes[sizeof(Int)];
  auto bits = static_cast<std::make_unsigned_t<Int>>(value);
  for (size_t i = 0; i < sizeof(Int); ++i) {
    bytes[i] = static_cast<std::byte>(bits & 0xFF);
    bits = static_cast<decltype(bits)>(bits >> 8);
  }
  hasher.update(std::span<const std::byte>(bytes, sizeof bytes));
}

// The length prefix keeps neighbours apart, so "ab", "c" and "a", "bc" hash differently. Too long
// a field returns false before anything is hashed.
bool append_field(Sha256Hasher& hasher, std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return false;
  append_le<uint32_t>(hasher, static_cast<uint32_t>(bytes.size()));
  hasher.update(bytes);
  return true;
}

// Paths are hashed as UTF-8 with anything invalid replaced by U+FFFD.
std::string lossy_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    auto decoded = decode_utf8_at(text, pos);
    if (decoded) {
      out.append(text.substr(pos, decoded->length));
      pos += decoded->length;
    } else {
      // One replacement stands for one undecodable byte, and decoding resumes at the next: 61 FF
      // FE 62 gives a, two U+FFFD, b.
      append_utf8(out, U'\uFFFD');
      ++pos;
    }
  }
  return out;
}

bool same_peer(const PeerIdentity& a, const PeerIdentity& b) { return a == b; }

}  // namespace

std::string sha256_text(std::string_view bytes) { return "sha256:" + sha256_hex(bytes); }

// 71 is the 7-character prefix plus 64 digits. Testing the size first keeps substr(7) within the
// text.
bool is_sha256_text(std::string_view text) {
  return text.size() == 71 && text.starts_with("sha256:") && is_hex_digits(text.substr(7), 64);
}

ProcessSecurityPolicy security_policy_for(LaunchKind kind) {
  // Kinds other than SafePinned use the current user's non-elevated token and environment, keep
  // the network and may have 32 active processes instead of 1.
  const bool safe = kind == LaunchKind::SafePinned;
  ProcessSecurityPolicy policy;
  policy.token = safe ? TokenMode::LessPrivilegedAppContainer : TokenMode::CurrentUserNonElevated;
  policy.environment = safe ? EnvironmentProfile::MinimalAllowlist : EnvironmentProfile::CurrentUser;
  policy.stdin_closed = true;
  policy.network_denied = safe;
  policy.elevation_denied = true;
  policy.ui_access_denied = true;
  policy.job_kill_on_close = true;
  policy.active_process_limit = safe ? 1 : 32;
  policy.concurrent_broker_limit = 1;
  return policy;
}

Capability capability_of(LaunchKind kind) {
  switch (kind) {
    case LaunchKind::SafePinned: return Capability::ProcessExecute;
    case LaunchKind::AdvancedRun: return Capability::ProcessExecuteAdvanced;
    case LaunchKind::AdvancedOpen: return Capability::ProcessOpenAdvanced;
  }
  return Capability::ProcessExecute;
}

std::expected<std::string, MacroErrorCode> canonical_request_digest(LaunchKind kind, const ProcessRequest& request) {
  // Failures gather in ok, and the hash runs to its end regardless; a digest made from a skipped
  // field is dropped before the return.
  Sha256Hasher hasher;
  hasher.update(kRequestDigestTag);
  // The explicit length matters: built from the literal alone, the view would stop at the zero
  // byte and be empty.
  hasher.update(std::string_view("\0", 1));
  append_le<uint32_t>(hasher, 1);
  bool ok = append_field(hasher, wire_name(kind));
  ok = ok && append_field(hasher, lossy_utf8(request.executable.final_path));
  append_le<uint64_t>(hasher, request.executable.volume_serial);
  // The file id is always 16 bytes and the hash 32, so neither needs a length prefix.
  hasher.update(request.executable.file_id);
  hasher.update(request.executable.sha256);
  ok = ok && append_field(hasher, lossy_utf8(request.working_directory));
  for (const uint64_t limit : {request.limits.timeout_ms, request.limits.stdout_bytes, request.limits.stderr_bytes,
                               request.limits.memory_bytes, request.limits.cpu_time_ms}) {
    append_le<uint64_t>(hasher, limit);
  }
  if (request.arguments.size() > std::numeric_limits<uint32_t>::max()) ok = false;
  append_le<uint32_t>(hasher, static_cast<uint32_t>(request.arguments.size()));
  for (const auto& argument : request.arguments) ok = ok && append_field(hasher, argument);
  // A std::set iterates in ascending order, so insertion order cannot change the digest. Being
  // last and of fixed width, the codes need no count.
  for (const int32_t code : request.allowed_exit_codes) append_le<int32_t>(hasher, code);
  const Sha256Digest digest = hasher.finish();
  if (!ok) return std::unexpected(MacroErrorCode::ProcessBoundaryInvalid);
  return "sha256:" + hex_encode_lower(digest);
}

std::optional<std::string> compute_binding_digest(const PeerIdentity& client, const PeerIdentity& broker,
                                                  std::span<const std::byte, 32> challenge,
                                                  std::string_view request_digest, uint64_t expiry) {
  if (!is_sha256_text(request_digest)) return std::nullopt;
  std::string array = "[";
  append_json_string(array, kBindingTag);
  array.push_back(',');
  append_peer_identity(array, client);
  array.push_back(',');
  append_peer_identity(array, broker);
  array.push_back(',');
  append_json_string(array, request_digest);
  array.push_back(',');
  array += std::to_string(expiry);
  array.push_back(']');
  Sha256Hasher hasher;
  // The challenge goes in as 32 raw bytes, so no separator is needed before the JSON text.
  hasher.update(challenge);
  hasher.update(array);
  return "sha256:" + hex_encode_lower(hasher.finish());
}

std::optional<Bytes32> decode_challenge_hex(std::string_view text) {
  // Exactly 64 digits decode to 32 bytes, which is what bounds the copy into out.
  if (!is_hex_digits(text, 64)) return std::nullopt;
  auto bytes = hex_decode(text);
  if (!bytes) return std::nullopt;
  Bytes32 out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  if (std::all_of(out.begin(), out.end(), [](std::byte b) { return b == std::byte{0}; })) return std::nullopt;
  return out;
}

bool verify_authenticated_request_frame(const AuthenticatedRequestFrame& frame, const PeerIdentity& expected_client,
                                        const PeerIdentity& expected_broker,
                                        std::span<const std::byte, 32> expected_challenge,
                                        std::string_view expected_request_digest, uint64_t now_ms) {
  if (frame.schema != kBrokerIpcSchema) return false;
  if (!same_peer(frame.client, expected_client) || !same_peer(frame.broker, expected_broker)) return false;
  // The sum saturates instead of wrapping near the top of the range. With now_ms at 1000 the
  // window ends at 31000: expiries 1001 to 31000 pass, 1000 fails.
  const uint64_t window_end = now_ms > std::numeric_limits<uint64_t>::max() - 30000
                                  ? std::numeric_limits<uint64_t>::max()
                                  : now_ms + 30000;
  if (!(now_ms < frame.expires_at_monotonic_ms && frame.expires_at_monotonic_ms <= window_end)) return false;
  if (frame.canonical_request_sha256 != expected_request_digest) return false;
  if (!is_sha256_text(frame.client.image_sha256) || !is_sha256_text(frame.broker.image_sha256) ||
      !is_sha256_text(frame.canonical_request_sha256)) {
    return false;
  }
  // Decoded bytes are compared, so the hex case of the challenge does not matter, while the digest
  // texts must match character for character.
  const auto challenge = decode_challenge_hex(frame.challenge_hex);
  if (!challenge || !std::equal(challenge->begin(), challenge->end(), expected_challenge.begin())) return false;
  // The peers, request digest and challenge already equal the expected values here; the expiry is
  // the frame's own, and the binding ties it to them.
  const auto binding = compute_binding_digest(frame.client, frame.broker, expected_challenge,
                                              frame.canonical_request_sha256, frame.expires_at_monotonic_ms);
  return binding && *binding == frame.binding_sha256;
}

}  // namespace rararodar
