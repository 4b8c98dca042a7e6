/*
 * Moves clipboard content between the clipboard port and the shared history, in both directions. A
 * publish goes out through the port and leaves its sequence number in the service's queue; a later
 * capture of that number finds it there and reports an own publish instead of reading the content
 * back. Port and queue are used under the service lock, while history loads and appends run
 * without it. Failures reach the caller as short codes, error enums or one-line reasons.
 */
#include "services/clipboard_history_service.h"

#include "common/atomic_file.h"
#include "common/try.h"
#include "store/shared_history.h"

namespace rararodar {
namespace {

std::string unavailable() { return std::string(CLIPBOARD_UNAVAILABLE); }

// Tells two failures apart: the outer test catches a load that failed, the inner one a load that
// worked but found no data for this id.
[[nodiscard]] std::expected<ClipboardData, std::string> load_stored(ClipboardHistoryService& service, std::string_view id,
                                                      bool result_data) {
  auto loaded = result_data ? load_history_result_data_locked(service.history(), id)
                            : load_history_original_data_locked(service.history(), id);
  if (!loaded) return std::unexpected(std::string(HISTORY_UNAVAILABLE));
  if (!*loaded) return std::unexpected(std::string(HISTORY_ITEM_UNAVAILABLE));
  return std::move(**loaded);
}

// The steps run in a fixed order: readiness, publish, identity, append. NotReady and PublishFailed
// therefore come back before anything is appended, while IdentityUnavailable and
// HistoryAppendFailed come back when the clipboard already holds `published`. A null `result` is
// passed on to the history as it is.
[[nodiscard]] std::expected<PublishedItem, PublishAndAppendError> publish_and_append(ClipboardHistoryService& service,
                                                                 const ClipboardData& original,
                                                                 const ClipboardData* result,
                                                                 const ClipboardData& published,
                                                                 std::string_view name,
                                                                 const std::optional<ItemIdentity>& identity) {
  if (!history_is_ready(service.history())) return std::unexpected(PublishAndAppendError::NotReady);
  auto sequence = publish_clipboard_via_port(service, published);
  if (!sequence) return std::unexpected(PublishAndAppendError::PublishFailed);
  if (!identity) return std::unexpected(PublishAndAppendError::IdentityUnavailable);
  auto appended = append_history_locked(service.history(), identity->id, identity->timestamp, original, result, name);
  // Has to stand before the general failure test below, which would otherwise turn a successful
  // publish into HistoryAppendFailed.
  if (!appended && appended.error().kind == HistoryFullStoreErrorKind::ItemNotKept) return PublishedItem{*sequence, false};
  if (!appended) return std::unexpected(PublishAndAppendError::HistoryAppendFailed);
  return PublishedItem{*sequence, true};
}

}  // namespace

std::expected<ClipboardData, std::string> read_clipboard_via_port(ClipboardHistoryService& service) {
  if (!history_is_ready(service.history())) return std::unexpected(std::string(HISTORY_NOT_READY));
  auto state = service.lock().try_lock_tolerant();
  if (!state) return std::unexpected(unavailable());
  return (*state)->port->read_clipboard_item();
}

std::expected<uint32_t, std::string> publish_clipboard_via_port(ClipboardHistoryService& service,
                                                                const ClipboardData& data) {
  if (!history_is_ready(service.history())) return std::unexpected(std::string(HISTORY_NOT_READY));
  // The guard is held until the function returns, so the port's write and the recording of its
  // number are one step for a capture. If the lock were released between them, a capture could
  // look for the number before it is in the queue and store the program's own write as a new copy.
  auto state = service.lock().try_lock_tolerant();
  if (!state) return std::unexpected(unavailable());
  auto sequence = RARARODAR_TRY((*state)->port->publish_clipboard_item(data));
  auto& queue = (*state)->own_publishes;
  // Making room before the push keeps the queue at its bound: with 256 numbers waiting, the oldest
  // goes, 255 remain and the new one makes 256. A number dropped here is no longer recognised, so
  // a capture of it would read the clipboard as for a foreign copy.
  if (queue.size() >= MAX_OWN_PUBLISHES) queue.pop_front();
  queue.push_back(sequence);
  return sequence;
}

std::expected<void, std::string> publish_clipboard_error_only(ClipboardHistoryService& service,
                                                              const ClipboardData& data) {
  RARARODAR_TRY(publish_clipboard_via_port(service, data));
  return {};
}

// The identity is tested here only when the history is ready; otherwise the call goes on to
// publish_and_append, which then reports NotReady rather than IdentityUnavailable.
std::expected<PublishedItem, PublishAndAppendError> publish_macro_result(ClipboardHistoryService& service,
                                                                    const ClipboardData& original,
                                                                    const ClipboardData& result,
                                                                    std::string_view transformation_name,
                                                                    const std::optional<ItemIdentity>& identity) {
  // A macro's result without an identity for its history item is refused before the clipboard changes,
  // so a failure never follows a clipboard write.
  if (history_is_ready(service.history()) && !identity) {
    return std::unexpected(PublishAndAppendError::IdentityUnavailable);
  }
  return publish_and_append(service, original, &result, result, transformation_name, identity);
}

std::expected<PublishedItem, PublishAndAppendError> publish_transformation_result(
    ClipboardHistoryService& service, const ClipboardData& output, const std::optional<ItemIdentity>& identity) {
  // The output takes the place of the original and there is no separate result, so the history
  // item looks like a plain capture.
  return publish_and_append(service, output, nullptr, output, CAPTURE_TRANSFORMATION_NAME, identity);
}

CaptureReadResult read_clipboard_for_capture(ClipboardHistoryService& service, uint32_t sequence_number) {
  if (!history_is_ready(service.history())) return std::string(HISTORY_NOT_READY);
  auto state = service.lock().try_lock_tolerant();
  if (!state) return unavailable();
  auto& queue = (*state)->own_publishes;
  // With 7 and 9 in the queue, a capture of 9 returns OwnPublish without touching the port and
  // leaves 7. Asked for 9 again, the loop finds nothing and the port is read.
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (*it == sequence_number) {
      queue.erase(it);  // each own publish is recognised once
      return OwnPublish{};
    }
  }
  auto read = (*state)->port->read_clipboard_change(sequence_number);
  if (!read) return std::move(read.error());
  return std::move(*read);
}

std::expected<void, std::string> append_captured_item(ClipboardHistoryService& service, const ClipboardData& data,
                                                      const std::optional<ItemIdentity>& identity) {
  if (!identity) return std::unexpected(std::string("no item identity could be made"));
  auto appended = append_history_locked(service.history(), identity->id, identity->timestamp, data, nullptr,
                                        CAPTURE_TRANSFORMATION_NAME);
  if (!appended) return std::unexpected(describe(appended.error()));
  return {};
}

// Results start out as successes, the default of expected<void>, so only failures are written.
// Items without an identity make no request, and `positions` leads from a request back to its
// item: if the second of three items has none, `positions` is {0, 2} and a failure of request 1
// lands in result 2.
CapturedItemsAppend append_captured_items(ClipboardHistoryService& service, const std::vector<CapturedItem>& items) {
  CapturedItemsAppend appended{std::vector<std::expected<void, CaptureRefusal>>(items.size()), false};
  auto& results = appended.results;
  std::vector<HistoryAppendRequest> requests;
  std::vector<size_t> positions;
  for (size_t index = 0; index < items.size(); ++index) {
    // The pointer is followed unchecked, so a caller must set it even though the field defaults to
    // null; the optional behind it may be empty.
    const auto& identity = *items[index].identity;
    if (!identity) {
      results[index] = std::unexpected(CaptureRefusal{"no item identity could be made"});
      continue;
    }
    requests.push_back({identity->id, identity->timestamp, items[index].data, nullptr, CAPTURE_TRANSFORMATION_NAME});
    positions.push_back(index);
  }
  // With nothing to append, the history is not written and `history_told` stays false.
  if (requests.empty()) return appended;
  // Taken before the append, because the comparison afterwards shows whether the count moved
  // during it.
  const uint64_t told_before = history_outcomes_told(service.history());
  auto outcomes = append_history_items_locked(service.history(), requests);
  appended.history_told = history_outcomes_told(service.history()) != told_before;
  for (size_t request = 0; request < requests.size(); ++request) {
    if (outcomes[request]) continue;
    const HistoryFullStoreError& error = outcomes[request].error();
    results[positions[request]] = std::unexpected(CaptureRefusal{describe(error), is_out_of_space(error.code)});
  }
  return appended;
}

CaptureIntoHistoryResult capture_clipboard_into_history(ClipboardHistoryService& service, uint32_t sequence_number,
                                                        const std::optional<ItemIdentity>& identity) {
  // The service lock is released once this call returns, so the append below does not hold up
  // other users of the port.
  auto read = read_clipboard_for_capture(service, sequence_number);
  if (auto* failure = std::get_if<std::string>(&read)) return std::move(*failure);
  if (std::holds_alternative<OwnPublish>(read)) return OwnPublish{};
  auto& data = std::get<ClipboardData>(read);
  // A failed append still yields Captured, with `appended` false and the reason dropped, since the
  // content was read and the caller can use it. The append must come before `data` is moved into
  // the result.
  bool appended = append_captured_item(service, data, identity).has_value();
  return Captured{std::move(data), appended};
}

std::expected<void, std::string> copy_history_result_to_clipboard(ClipboardHistoryService& service,
                                                                  std::string_view id) {
  // Loading comes first, so an unknown id returns its error with the clipboard unchanged.
  auto data = RARARODAR_TRY(load_stored(service, id, true));
  return publish_clipboard_error_only(service, data);
}

std::expected<ClipboardData, std::string> copy_history_original_to_clipboard(ClipboardHistoryService& service,
                                                                             std::string_view id) {
  auto data = RARARODAR_TRY(load_stored(service, id, false));
  // The content is handed back only once it has been published; a failed publish returns its error
  // instead.
  RARARODAR_TRY(publish_clipboard_via_port(service, data));
  return data;
}

std::expected<ClipboardDataWithKinds, std::string> copy_history_item_to_clipboard(ClipboardHistoryService& service,
                                                                                  std::string_view id) {
  auto data = RARARODAR_TRY(load_stored(service, id, false));
  // Taken while `data` is still whole: the braces of the return below are evaluated left to right,
  // so working the kinds out there would look at a moved-from value.
  ClipboardDataKinds kinds = clipboard_data_kinds(data);
  RARARODAR_TRY(publish_clipboard_via_port(service, data));
  return ClipboardDataWithKinds{std::move(data), kinds};
}

}  // namespace rararodar
