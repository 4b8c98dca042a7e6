#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/secret_buffer.h"
#include "net/network_error.h"

namespace rararodar {

// Which credential lines a request carries.
enum class AuthHeaderKind : uint8_t {
  GoogleApiKey = 0,  // "x-goog-api-key", or "key=" in the query on `query_key_host`
  Bearer = 1,        // "Authorization: Bearer"
  AnthropicKey = 2,  // "x-api-key" and "anthropic-version"
  NoAuth = 3,        // nothing, whatever the key holds
};

// One HTTP/1.1 request on a fresh connection. The builder guarantees: host ASCII, 1 to 253 bytes, no control
// byte; path empty or starting with "/", at most 2048 bytes; body at most 2 MiB; key, when present, 1 to
// 65536 bytes; response limit 1 to 4 MiB.
struct AiHttpRequest {
  std::string host;
  uint16_t port = 0;  // written in the Host line when not 0; 0 leaves the scheme's default port implied
  std::string path;
  std::string body;
  std::optional<SecretBuffer> api_key;
  uint64_t response_limit = 0;
  bool post = false;
  AuthHeaderKind auth = AuthHeaderKind::NoAuth;
  // The API host that takes a GoogleApiKey in the query string instead of a header (from the provider's
  // endpoint configuration); empty when there is none.
  std::string query_key_host;
};

// The exact request bytes (the key in clear: the sender writes and wipes them at once), or
// CredentialInvalid when the key is needed and absent or holds a byte outside 0x21 to 0x7E.
[[nodiscard]] NetResult<SecretBuffer> write_http_request(const AiHttpRequest& request);

}  // namespace rararodar
