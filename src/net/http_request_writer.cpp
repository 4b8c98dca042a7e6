#include "net/http_request_writer.h"

#include <algorithm>

namespace rararodar {
namespace {

bool is_key_byte(char c) { return c >= 0x21 && c <= 0x7E; }

bool is_unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char c : text) {
    if (is_unreserved(c)) {
      out += c;
    } else {
      auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    }
  }
}

// The wiped string holds key bytes; it is released through a SecretBuffer on every path.
class WipedText {
 public:
  ~WipedText() { secure_wipe(text.data(), text.size()); }
  std::string text;
};

}  // namespace

NetResult<SecretBuffer> write_http_request(const AiHttpRequest& request) {
  const bool key_in_query = request.auth == AuthHeaderKind::GoogleApiKey && !request.query_key_host.empty() &&
                            request.host == request.query_key_host;
  std::string_view key;
  if (request.auth != AuthHeaderKind::NoAuth) {
    if (!request.api_key || request.api_key->empty() || !std::ranges::all_of(request.api_key->view(), is_key_byte)) {
      return net_error(NetworkErrorKind::CredentialInvalid);
    }
    key = request.api_key->view();
  }

  WipedText out;
  out.text.reserve(256 + request.path.size() + 3 * key.size() + request.body.size());
  out.text += request.post ? "POST " : "GET ";
  out.text += request.path;
  if (key_in_query) {
    out.text += request.path.find('?') == std::string::npos ? "?key=" : "&key=";
    append_escaped(out.text, key);
  }
  out.text += " HTTP/1.1\r\n";

  // An IPv6 literal is bracketed so that a port can follow it.
  bool ipv6_literal = request.host.find(':') != std::string::npos;
  out.text += "Host: ";
  out.text += ipv6_literal ? "[" + request.host + "]" : request.host;
  if (request.port != 0) out.text += ":" + std::to_string(request.port);
  out.text += "\r\nContent-Type: application/json\r\n";
  switch (request.auth) {
    case AuthHeaderKind::GoogleApiKey:
      if (!key_in_query) (out.text += "x-goog-api-key: ").append(key) += "\r\n";
      break;
    case AuthHeaderKind::Bearer:
      (out.text += "Authorization: Bearer ").append(key) += "\r\n";
      break;
    case AuthHeaderKind::AnthropicKey:
      (out.text += "x-api-key: ").append(key) += "\r\nanthropic-version: 2023-06-01\r\n";
      break;
    case AuthHeaderKind::NoAuth:
      break;
  }
  out.text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  out.text += "Connection: close\r\n\r\n";
  out.text += request.body;
  return SecretBuffer(out.text);
}

}  // namespace rararodar
