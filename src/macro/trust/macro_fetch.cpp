#include "macro/trust/macro_fetch.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"
#include "net/address_policy.h"
#include "net/pinned_connection.h"

#include <algorithm>
#include <limits>

namespace rararodar {
namespace {

[[nodiscard]] FetchResult<void> check_time(uint64_t deadline_tick_ms, const CancelCheck& cancel) {
  if (cancel.cancelled()) return std::unexpected(MacroFetchError::Cancelled);
  if (tick_count_now_ms() >= deadline_tick_ms) return std::unexpected(MacroFetchError::DeadlinePassed);
  return {};
}

// The tick deadline on the monotonic clock the transport measures with.
uint64_t monotonic_deadline_of(uint64_t deadline_tick_ms) {
  uint64_t now_tick = tick_count_now_ms();
  uint64_t left = deadline_tick_ms > now_tick ? deadline_tick_ms - now_tick : 0;
  uint64_t now = monotonic_now_ms();
  return left > std::numeric_limits<uint64_t>::max() - now ? std::numeric_limits<uint64_t>::max() : now + left;
}

bool is_fetch_host(std::string_view host) {
  return !host.empty() && host.size() <= 253 &&
         std::ranges::all_of(host, [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::optional<uint64_t> parse_content_length(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

[[nodiscard]] FetchResult<void> check_connection(const ConnectionInfo& info, const MacroFetchTarget& target,
                                   std::span<const ResolvedAddress> pinned) {
  bool ok = contains_address(pinned, info.peer) && info.host == target.host;
  if (target.scheme == "https") {
    ok = ok && info.tls_used && info.certificate_verified && info.tls_version_known &&
         (info.tls_version == 2 || info.tls_version == 3);
  } else {
    ok = ok && !info.tls_used && !info.certificate_verified && !info.tls_version_known;
  }
  if (!ok) return std::unexpected(MacroFetchError::NotPinned);
  return {};
}

}  // namespace

MacroFetchError fetch_error_of(NetworkErrorKind kind) {
  switch (kind) {
    case NetworkErrorKind::TooLarge: return MacroFetchError::TooLarge;
    case NetworkErrorKind::Cancelled: return MacroFetchError::Cancelled;
    case NetworkErrorKind::TimeoutSettingInvalid: return MacroFetchError::NetworkFailure;
    case NetworkErrorKind::DeadlineReached: return MacroFetchError::DeadlinePassed;
    case NetworkErrorKind::ResolutionFailed: return MacroFetchError::AddressRefused;
    case NetworkErrorKind::PeerNotAllowed: return MacroFetchError::NotPinned;
    case NetworkErrorKind::RedirectRefused: return MacroFetchError::Redirect;
    default: return MacroFetchError::NetworkFailure;
  }
}

FetchResult<FetchResponse> parse_fetch_response(std::string_view raw) {
  size_t blank = raw.find("\r\n\r\n");
  if (raw.size() < 4 || blank == std::string_view::npos) return std::unexpected(MacroFetchError::Malformed);
  std::string_view head = raw.substr(0, blank);
  if (head.size() > kMaxFetchHeaderBlockBytes || !is_ascii(head)) return std::unexpected(MacroFetchError::BadHeaders);

  FetchResponse response;
  size_t line_end = head.find("\r\n");
  std::string_view status_line = head.substr(0, line_end);
  if (status_line.size() < 12 || !status_line.starts_with("HTTP/1.1 ")) return std::unexpected(MacroFetchError::Malformed);
  std::string_view code = status_line.substr(9, 3);
  if (!std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::unexpected(MacroFetchError::Malformed);
  }
  response.status = static_cast<uint16_t>((code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0'));

  std::optional<uint64_t> content_length;
  size_t position = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (position < head.size()) {
    size_t end = head.find("\r\n", position);
    std::string_view line = head.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
    position = end == std::string_view::npos ? head.size() : end + 2;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::unexpected(MacroFetchError::BadHeaders);
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_unicode_whitespace(line.substr(colon + 1));
    if (equals_ignoring_ascii_case(name, "content-length")) {
      if (content_length) return std::unexpected(MacroFetchError::BadHeaders);
      content_length = parse_content_length(value);
      if (!content_length) return std::unexpected(MacroFetchError::BadHeaders);
    }
    response.headers.emplace_back(std::string(name), std::string(value));
  }
  std::string_view body = raw.substr(blank + 4);
  if (!content_length || body.size() != *content_length) return std::unexpected(MacroFetchError::Malformed);
  response.body = std::string(body);
  return response;
}

FetchResult<void> check_fetch_response(const FetchResponse& response) {
  if (response.status < 100 || response.status > 599) return std::unexpected(MacroFetchError::Malformed);
  if (response.status >= 300 && response.status <= 399) return std::unexpected(MacroFetchError::Redirect);
  if (response.body.size() > kMaxFetchBodyBytes) return std::unexpected(MacroFetchError::TooLarge);
  size_t total = 0;
  for (const auto& [name, value] : response.headers) {
    bool name_ok = !name.empty() && is_ascii(name) &&
                   std::ranges::none_of(name, [](char c) { return c < 0x20 || c == ':' || c == 0x7F; });
    bool value_ok = is_ascii(value) && value.find_first_of("\r\n") == std::string::npos;
    if (!name_ok || !value_ok || equals_ignoring_ascii_case(name, "transfer-encoding")) {
      return std::unexpected(MacroFetchError::BadHeaders);
    }
    total += name.size() + value.size();
  }
  if (total > kMaxFetchHeaderBlockBytes) return std::unexpected(MacroFetchError::BadHeaders);
  return {};
}

std::string build_fetch_request(const MacroFetchTarget& target) {
  std::string host = target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
  uint16_t default_port = target.scheme == "https" ? 443 : 80;
  if (target.port != default_port) host += ":" + std::to_string(target.port);
  return "GET " + target.path_and_query + " HTTP/1.1\r\nHost: " + host +
         "\r\nAccept: text/plain, application/json;q=0.9, */*;q=0.1\r\nConnection: close\r\n\r\n";
}

NetResult<FetchConnector::Connection> NetworkFetchConnector::connect(const MacroFetchTarget& target,
                                                                     std::span<const ResolvedAddress> pinned,
                                                                     uint64_t deadline_ms, const CancelCheck& cancel) {
  if (target.scheme == "https") {
    auto tls = RARARODAR_TRY(connect_pinned_tls(make_policy_(), target.host, target.port, pinned, deadline_ms, cancel));
    return Connection{std::move(tls.info), std::move(tls.stream)};
  }
  auto plain = RARARODAR_TRY(connect_pinned_addresses(target.host, target.port, pinned, deadline_ms, cancel));
  return Connection{std::move(plain.info), std::move(plain.stream)};
}

FetchResult<FetchResponse> send_fetch_request(FetchConnector& connector, const MacroFetchTarget& target,
                                              std::span<const ResolvedAddress> pinned,
                                              uint64_t step_deadline_tick_ms, const CancelCheck& cancel) {
  const uint64_t deadline = monotonic_deadline_of(step_deadline_tick_ms);
  auto connection = connector.connect(target, pinned, deadline, cancel);
  if (!connection) return std::unexpected(fetch_error_of(connection.error()));
  RARARODAR_TRY(check_connection(connection->info, target, pinned));
  std::string request = build_fetch_request(target);
  if (auto sent = connection->stream->write_all(as_bytes_view(request), deadline, cancel); !sent) {
    return std::unexpected(fetch_error_of(sent.error()));
  }
  auto raw = connection->stream->read_to_limit(kMaxFetchResponseBytes, deadline, cancel);
  connection->stream.reset();
  if (!raw) return std::unexpected(fetch_error_of(raw.error()));
  return parse_fetch_response(std::string_view(reinterpret_cast<const char*>(raw->data()), raw->size()));
}

FetchResult<std::vector<ResolvedAddress>> MacroNetworkFetcher::resolve_checked(const std::string& host,
                                                                               bool loopback_only,
                                                                               uint64_t step_deadline,
                                                                               const CancelCheck& cancel) {
  BorrowedCheck borrowed(cancel);
  auto answer = resolver_.resolve_host(host, step_deadline, TickClock{}, borrowed);
  if (!answer) return std::unexpected(fetch_error_of(answer.error()));
  auto addresses = collect_fetch_addresses(*answer);
  if (!addresses) return std::unexpected(MacroFetchError::AddressRefused);
  RARARODAR_TRY(check_time(step_deadline, cancel));
  if (!check_fetch_address_set(loopback_only, *addresses)) {
    return std::unexpected(MacroFetchError::AddressRefused);
  }
  return std::move(*addresses);
}

FetchResult<std::string> MacroNetworkFetcher::fetch_macro_url(std::string_view url, bool loopback_only,
                                                              uint64_t deadline_tick_ms, const CancelCheck& cancel) {
  RARARODAR_TRY(check_time(deadline_tick_ms, cancel));
  auto target = check_macro_fetch_url(url);
  if (!target) return std::unexpected(MacroFetchError::UrlRefused);
  uint64_t now = tick_count_now_ms();
  if (now > std::numeric_limits<uint64_t>::max() - kFetchStepLimitMs) {
    return std::unexpected(MacroFetchError::DeadlinePassed);
  }
  const uint64_t step_deadline = std::min(now + kFetchStepLimitMs, deadline_tick_ms);
  if (!is_fetch_host(target->host)) return std::unexpected(MacroFetchError::AddressRefused);

  auto pinned = RARARODAR_TRY(resolve_checked(target->host, loopback_only, step_deadline, cancel));
  auto response = RARARODAR_TRY(send_fetch_request(*connector_, *target, pinned, step_deadline, cancel));
  RARARODAR_TRY(check_time(step_deadline, cancel));
  RARARODAR_TRY(check_fetch_response(response));

  // A name that now points elsewhere may have been swapped under the connection.
  auto again = RARARODAR_TRY(resolve_checked(target->host, loopback_only, step_deadline, cancel));
  if (again != pinned) return std::unexpected(MacroFetchError::NotPinned);
  if (!is_valid_utf8(response.body)) return std::unexpected(MacroFetchError::Malformed);
  return std::move(response.body);
}

MacroNetworkFetcher system_macro_fetcher() {
  return MacroNetworkFetcher(system_name_resolver(), std::make_shared<NetworkFetchConnector>());
}

}  // namespace rararodar
