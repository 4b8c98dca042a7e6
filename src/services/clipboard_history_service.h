#pragma once

// Where the program's own clipboard writes and its captures meet: the service owns the clipboard port and
// remembers the sequence numbers of its last 256 publishes, so the capture road skips each of them once.

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "clipboard/clipboard_port.h"
#include "clipboard/item_identity.h"
#include "common/named_mutex.h"

namespace rararodar {

class SharedHistory;

inline constexpr std::string_view HISTORY_NOT_READY = "history_not_ready";
inline constexpr std::string_view HISTORY_UNAVAILABLE = "history_unavailable";
inline constexpr std::string_view HISTORY_ITEM_UNAVAILABLE = "history_item_unavailable";
inline constexpr std::string_view CAPTURE_TRANSFORMATION_NAME = "クリップボード取得";
inline constexpr size_t MAX_OWN_PUBLISHES = 256;

class ClipboardHistoryService {
 public:
  struct State {
    std::deque<uint32_t> own_publishes;  // oldest first, at most MAX_OWN_PUBLISHES
    std::shared_ptr<ClipboardPort> port;
  };

  ClipboardHistoryService(std::shared_ptr<SharedHistory> history, std::shared_ptr<ClipboardPort> port)
      : history_(std::move(history)), state_("clipboard history service", State{{}, std::move(port)}) {}

  SharedHistory& history() { return *history_; }
  // The service lock; its poisoning is tolerated: operations report "clipboard_unavailable".
  NamedMutex<State>& lock() { return state_; }

 private:
  std::shared_ptr<SharedHistory> history_;
  NamedMutex<State> state_;
};

struct Captured {
  ClipboardData data;
  bool appended;
};
struct OwnPublish {};
using CaptureIntoHistoryResult = std::variant<Captured, OwnPublish, std::string>;  // string: failure code
using CaptureReadResult = std::variant<ClipboardData, OwnPublish, std::string>;    // string: failure code

enum class PublishAndAppendError : uint8_t {
  NotReady = 0,
  PublishFailed = 1,
  IdentityUnavailable = 2,
  HistoryAppendFailed = 3,
};

// A publish that reached the clipboard. `recorded` is false when the history could not keep the item
// because pinned items fill it: the content is published all the same.
struct PublishedItem {
  uint32_t sequence = 0;
  bool recorded = true;
};

struct ClipboardDataWithKinds {
  ClipboardData data;
  ClipboardDataKinds kinds;
};

[[nodiscard]] std::expected<ClipboardData, std::string> read_clipboard_via_port(ClipboardHistoryService& service);
[[nodiscard]] std::expected<uint32_t, std::string> publish_clipboard_via_port(ClipboardHistoryService& service,
                                                                const ClipboardData& data);
[[nodiscard]] std::expected<void, std::string> publish_clipboard_error_only(ClipboardHistoryService& service,
                                                             const ClipboardData& data);
// A macro result needs its history identity before anything is published.
[[nodiscard]] std::expected<PublishedItem, PublishAndAppendError> publish_macro_result(ClipboardHistoryService& service,
                                                                    const ClipboardData& original,
                                                                    const ClipboardData& result,
                                                                    std::string_view transformation_name,
                                                                    const std::optional<ItemIdentity>& identity);
// Publishes a transformation's output and records it as one captured item.
[[nodiscard]] std::expected<PublishedItem, PublishAndAppendError> publish_transformation_result(
    ClipboardHistoryService& service, const ClipboardData& output, const std::optional<ItemIdentity>& identity);
CaptureIntoHistoryResult capture_clipboard_into_history(ClipboardHistoryService& service, uint32_t sequence_number,
                                                        const std::optional<ItemIdentity>& identity);
// The two halves of capture_clipboard_into_history, for a capture road that reads each change at once and
// stores it later: the own-publish check with the read under the service lock, then the append.
CaptureReadResult read_clipboard_for_capture(ClipboardHistoryService& service, uint32_t sequence_number);
// The error is one line saying why the history did not take the item.
[[nodiscard]] std::expected<void, std::string> append_captured_item(ClipboardHistoryService& service, const ClipboardData& data,
                                                      const std::optional<ItemIdentity>& identity);
// Several captures with one history write, oldest first; one result for each, as append_captured_item gives.
// `history_told` when the history itself told the user what became of the write (a changed history.json merged,
// a copy not kept): its message is left standing.
struct CapturedItem {
  const ClipboardData* data = nullptr;
  const std::optional<ItemIdentity>* identity = nullptr;
};
// Why the history did not take a capture: in one line, and whether its write wanted disk space.
struct CaptureRefusal {
  std::string reason;
  bool out_of_space = false;
};
struct CapturedItemsAppend {
  std::vector<std::expected<void, CaptureRefusal>> results;
  bool history_told = false;
};
[[nodiscard]] CapturedItemsAppend append_captured_items(ClipboardHistoryService& service,
                                                        const std::vector<CapturedItem>& items);
[[nodiscard]] std::expected<void, std::string> copy_history_result_to_clipboard(ClipboardHistoryService& service,
                                                                 std::string_view id);
[[nodiscard]] std::expected<ClipboardData, std::string> copy_history_original_to_clipboard(ClipboardHistoryService& service,
                                                                            std::string_view id);
[[nodiscard]] std::expected<ClipboardDataWithKinds, std::string> copy_history_item_to_clipboard(ClipboardHistoryService& service,
                                                                                std::string_view id);
[[nodiscard]] std::expected<ClipboardData, std::string> copy_history_original_to_clipboard(
    ClipboardHistoryService& service, std::string_view id);
[[nodiscard]] std::expected<ClipboardDataWithKinds, std::string> copy_history_item_to_clipboard(
    ClipboardHistoryService& service, std::string_view id);

}  // namespace rararodar
