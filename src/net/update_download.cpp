#include "net/update_download.h"

#include "common/ascii.h"
#include "net/address_policy.h"
#include "net/name_resolver.h"
#include "net/pinned_connection.h"
#include "net/update_body_reader.h"

#include <algorithm>
#include <charconv>

namespace rararodar {
namespace {

constexpr size_t kMaxPath = 2048;
constexpr size_t kMaxLocation = 2048;
constexpr size_t kMaxResolved = 16;
constexpr uint64_t kBodyPiece = 65536;
constexpr std::string_view kHeadEnd = "\r\n\r\n";

using Failure = std::unexpected<UpdateErrorKind>;

Failure fail(UpdateErrorKind kind) { return std::unexpected(kind); }

[[nodiscard]] std::expected<void, UpdateErrorKind> cancel_and_deadline(const CancelFlagWithClock& control, uint64_t deadline_ms) {
  if (control.cancelled()) return fail(UpdateErrorKind::Cancelled);
  if (control.now_ms() > deadline_ms) return fail(UpdateErrorKind::TimedOut);
  return {};
}

bool is_http_space(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

std::string_view trim_http(std::string_view text) {
  while (!text.empty() && is_http_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_http_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_redirect(uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// TLS 1.2 or later, verified, to one of the pinned addresses, under the expected name.
bool connection_facts_hold(const ConnectionInfo& info, const UpdateRequestTarget& target,
                           std::span<const ResolvedAddress> pinned) {
  return std::ranges::find(pinned, info.peer) != pinned.end() && equals_ignoring_ascii_case(info.host, target.host) &&
         info.tls_used && info.certificate_verified && info.tls_version_known && info.tls_version >= 2;
}

std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

UpdateHostResolver system_update_host_resolver() {
  return [](std::string_view host, uint64_t deadline_ms, const CancelCheck& cancel) {
    return system_name_resolver().resolve_host(host, deadline_ms, MonotonicClock{}, cancel);
  };
}

std::expected<UpdateRequestTarget, UpdateErrorKind> parse_request_target(std::string_view address) {
  auto refused = fail(UpdateErrorKind::AddressRefused);
  constexpr std::string_view scheme = "https://";
  if (address.empty() || address.size() > kMaxPath || !address.starts_with(scheme)) return refused;
  for (char c : address) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte >= 127 || c == '#' || c == '@' || c == '\\') return refused;
  }
  std::string_view rest = address.substr(scheme.size());
  size_t authority_end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view host = authority;
  if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    std::string_view port_text = authority.substr(colon + 1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (port_text.empty() || error != std::errc() || end != port_text.data() + port_text.size() || port != 443)
      return refused;
    host = authority.substr(0, colon);
  }
  if (!check_request_host(host)) return refused;
  std::string path = authority_end == std::string_view::npos ? std::string() : std::string(rest.substr(authority_end));
  if (path.empty() || path.front() == '?') path.insert(0, "/");
  if (path.size() > kMaxPath) return refused;
  return UpdateRequestTarget{ascii_lowercase(host), std::move(path), 443};
}

std::expected<UpdateResponseHead, UpdateErrorKind> parse_response_head(std::string_view received) {
  auto broken = fail(UpdateErrorKind::RequestInvalid);
  size_t end = received.find(kHeadEnd);
  if (end == std::string_view::npos || end > kMaxResponseHead) return broken;
  std::string_view head = received.substr(0, end);
  if (!std::ranges::all_of(head, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return broken;

  UpdateResponseHead result;
  size_t line_end = head.find("\r\n");
  std::string_view status_line = head.substr(0, line_end);
  if (status_line.size() < 12 || !status_line.starts_with("HTTP/1.1 ")) return broken;
  std::string_view code = status_line.substr(9, 3);
  if (!std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; })) return broken;
  if (status_line.size() > 12 && status_line[12] != ' ') return broken;
  result.status = static_cast<uint16_t>((code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0'));

  std::string_view lines = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
  while (line_end != std::string_view::npos) {
    line_end = lines.find("\r\n");
    std::string_view line = lines.substr(0, line_end);
    lines = line_end == std::string_view::npos ? std::string_view() : lines.substr(line_end + 2);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return broken;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_http(line.substr(colon + 1));
    if (equals_ignoring_ascii_case(name, "location")) {
      if (result.location || value.empty() || value.size() > kMaxLocation) return fail(UpdateErrorKind::AddressRefused);
      result.location = std::string(value);
    } else if (equals_ignoring_ascii_case(name, "content-length")) {
      if (result.has_content_length || value.empty()) return broken;
      uint64_t length = 0;
      auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      if (error != std::errc() || stop != value.data() + value.size() ||
          !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; }))
        return broken;
      if (length > kMaxAnnouncedLength) return fail(UpdateErrorKind::TooLarge);
      result.has_content_length = true;
      result.content_length = length;
    } else if (equals_ignoring_ascii_case(name, "content-encoding") ||
               equals_ignoring_ascii_case(name, "transfer-encoding")) {
      return broken;
    }
  }
  std::string_view after = received.substr(end + kHeadEnd.size());
  const auto* first = reinterpret_cast<const std::byte*>(after.data());
  result.after_head.assign(first, first + after.size());
  return result;
}

std::expected<std::vector<ResolvedAddress>, UpdateErrorKind> pin_update_addresses(
    std::span<const ResolvedAddress> resolved) {
  if (resolved.empty() || resolved.size() > kMaxResolved || !std::ranges::all_of(resolved, is_public_address))
    return fail(UpdateErrorKind::NetworkFailure);
  auto pinned = collect_resolved_addresses(resolved);
  if (!pinned) return fail(UpdateErrorKind::NetworkFailure);
  return std::move(*pinned);
}

namespace {

[[nodiscard]] std::expected<std::vector<ResolvedAddress>, UpdateErrorKind> resolve_update_host(const UpdateHostResolver& resolver,
                                                                                 std::string_view host,
                                                                                 uint64_t deadline_ms,
                                                                                 const CancelCheck& cancel) {
  if (host.empty() || host.size() > 253 || !is_connection_host(host) ||
      !std::ranges::all_of(host, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return fail(UpdateErrorKind::NetworkFailure);
  auto addresses = resolver(host, deadline_ms, cancel);
  if (addresses) return std::move(*addresses);
  if (addresses.error() == NetworkErrorKind::Cancelled) return fail(UpdateErrorKind::Cancelled);
  if (addresses.error() == NetworkErrorKind::DeadlineReached) return fail(UpdateErrorKind::TimedOut);
  return fail(UpdateErrorKind::NetworkFailure);
}

// Reads until the blank line that ends the head; at most 65537 bytes are ever buffered.
[[nodiscard]] std::expected<UpdateResponseHead, UpdateErrorKind> read_response_head(TransportStream& stream,
                                                                      CancelFlagWithClock& control,
                                                                      uint64_t deadline_ms) {
  Bytes buffer;
  BorrowedCheck cancel(control);
  while (true) {
    if (buffer.size() > kMaxResponseHead) return fail(UpdateErrorKind::RequestInvalid);
    if (auto ok = cancel_and_deadline(control, deadline_ms); !ok) return fail(ok.error());
    uint64_t asked = kMaxResponseHead + 1 - buffer.size();
    auto bytes = stream.read(asked, deadline_ms, cancel);
    if (!bytes) return fail(update_error_of(bytes.error()));
    if (auto ok = cancel_and_deadline(control, deadline_ms); !ok) return fail(ok.error());
    if (bytes->empty() || bytes->size() > asked) return fail(UpdateErrorKind::RequestInvalid);
    buffer.insert(buffer.end(), bytes->begin(), bytes->end());
    if (as_text(buffer).find(kHeadEnd) != std::string_view::npos) return parse_response_head(as_text(buffer));
  }
}

[[nodiscard]] std::expected<Bytes, UpdateErrorKind> read_body(UpdateBodyState state, uint64_t body_limit,
                                                CancelFlagWithClock& control, uint64_t deadline_ms) {
  Bytes body;
  while (true) {
    if (control.cancelled()) return fail(UpdateErrorKind::Cancelled);
    uint64_t piece_limit = std::min(body_limit - body.size(), kBodyPiece) + 1;
    auto step = read_update_body_chunk(state, control, piece_limit, deadline_ms);
    if (!step) return fail(step.error());
    if (std::holds_alternative<UpdateBodyEnd>(*step)) return body;
    const Bytes& piece = std::get<UpdateBodyPiece>(*step).bytes;
    if (body.size() + piece.size() > body_limit) return fail(UpdateErrorKind::TooLarge);
    body.insert(body.end(), piece.begin(), piece.end());
  }
}

}  // namespace

std::expected<Bytes, UpdateErrorKind> download_update_resource(const UpdateDownload& request,
                                                               std::shared_ptr<CertificatePolicy> policy,
                                                               CancelFlagWithClock& control,
                                                               const UpdateHostResolver& resolver) {
  if (request.body_limit == 0 || request.time_budget_ms == 0) return fail(UpdateErrorKind::TooLarge);
  if (auto permitted = allow_list_permits(request.allow_list, request.address); !permitted)
    return fail(permitted.error());
  uint64_t start = control.now_ms();
  if (request.time_budget_ms > UINT64_MAX - start) return fail(UpdateErrorKind::TimedOut);
  const uint64_t deadline = start + request.time_budget_ms;
  BorrowedCheck cancel(control);

  std::string address = request.address;
  unsigned redirects = 0;
  while (true) {
    if (auto ok = cancel_and_deadline(control, deadline); !ok) return fail(ok.error());
    if (auto permitted = allow_list_permits(request.allow_list, address); !permitted) return fail(permitted.error());
    auto host = check_update_url_host(address);
    if (!host) return fail(host.error());

    auto resolved = resolve_update_host(resolver, *host, deadline, cancel);
    if (!resolved) return fail(resolved.error());
    auto pinned = pin_update_addresses(*resolved);
    if (!pinned) return fail(pinned.error());
    if (auto ok = cancel_and_deadline(control, deadline); !ok) return fail(ok.error());

    auto target = parse_request_target(address);
    if (!target) return fail(target.error());
    if (!equals_ignoring_ascii_case(target->host, *host)) return fail(UpdateErrorKind::NetworkFailure);
    if (auto ok = cancel_and_deadline(control, deadline); !ok) return fail(ok.error());

    auto connection = connect_pinned_tls(policy, target->host, target->port, *pinned, deadline, cancel);
    if (!connection) return fail(update_error_of(connection.error()));
    if (auto ok = cancel_and_deadline(control, deadline); !ok) return fail(ok.error());
    if (!connection_facts_hold(connection->info, *target, *pinned)) return fail(UpdateErrorKind::NetworkFailure);

    std::string text = "GET " + target->path + " HTTP/1.1\r\nHost: " + target->host +
                       "\r\nAccept: application/octet-stream\r\nConnection: close\r\n\r\n";
    if (auto ok = cancel_and_deadline(control, deadline); !ok) return fail(ok.error());
    auto written = connection->stream->write_all(std::as_bytes(std::span(text)), deadline, cancel);
    if (!written) return fail(update_error_of(written.error()));

    auto head = read_response_head(*connection->stream, control, deadline);
    if (!head) return fail(head.error());
    const uint64_t head_complete_ms = control.now_ms();

    if (is_redirect(head->status)) {
      if (!head->location) return fail(UpdateErrorKind::AddressRefused);
      connection->stream.reset();
      if (auto ok = cancel_and_deadline(control, deadline); !ok) return fail(ok.error());
      if (!connection_facts_hold(connection->info, *target, *pinned)) return fail(UpdateErrorKind::NetworkFailure);
      if (head_complete_ms > deadline) return fail(UpdateErrorKind::TimedOut);
      if (++redirects > request.allow_list.max_redirects) return fail(UpdateErrorKind::TooManyRedirects);
      // Never resolved against the current address: a relative reference is refused here.
      if (auto permitted = allow_list_permits(request.allow_list, *head->location); !permitted)
        return fail(permitted.error());
      address = *head->location;
      continue;
    }
    if (head->status < 200 || head->status > 299 || !head->has_content_length ||
        head->content_length < head->after_head.size())
      return fail(UpdateErrorKind::RequestInvalid);
    if (auto ok = cancel_and_deadline(control, deadline); !ok) return fail(ok.error());
    if (!connection_facts_hold(connection->info, *target, *pinned)) return fail(UpdateErrorKind::NetworkFailure);
    if (head_complete_ms > deadline || head_complete_ms > control.now_ms()) return fail(UpdateErrorKind::TimedOut);

    UpdateBodyState state{std::move(connection->stream), std::move(head->after_head), head->content_length, 0};
    state.received = state.buffered.size();
    return read_body(std::move(state), request.body_limit, control, deadline);
  }
}

std::expected<Bytes, UpdateErrorKind> fetch_update_resource(std::string_view address,
                                                            const HostAllowList& allow_list, uint64_t body_limit,
                                                            const std::atomic<uint8_t>& cancel_flag) {
  CancelFlagWithClock control(cancel_flag);
  return download_update_resource({std::string(address), allow_list, body_limit, kUpdateTimeBudgetMs},
                                  new_certificate_policy(), control, system_update_host_resolver());
}

}  // namespace rararodar
