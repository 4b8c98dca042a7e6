#pragma once

// Hotkey changes decided on other threads, carried to the resident thread one request at a time. The
// requester waits a bounded time; a request the resident thread takes up too late, or after the requester
// gave up, is refused rather than run.

#include "common/clock.h"
#include "common/named_mutex.h"
#include "resident/hotkey_table.h"
#include "resident/one_slot_channel.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <variant>

namespace rararodar {

struct ResidentControlTimings {
  std::chrono::milliseconds deadline{2000};     // after submission the resident thread refuses the request
  std::chrono::milliseconds answer_wait{2000};  // how long a requester waits before it tries to give up
};

enum class ControlReplyState : uint8_t { Queued = 0, Processing = 1, Abandoned = 2, Done = 3 };
using ControlReplyCell = NamedMutex<ControlReplyState>;

class PendingHotkeyChange;

class ResidentControl {
 public:
  // Runs a task on the resident thread; false when that thread does not run.
  using PostToResidentThread = std::function<bool(std::function<void()>)>;

  ResidentControl(PostToResidentThread post, HotkeyTable& table, std::shared_ptr<const Clock> clock,
                  ResidentControlTimings timings = {});

  // Requester side, any thread but the resident one.
  // A refused grab names its slot; a request that never ran names none.
  [[nodiscard]] std::expected<HotkeyChangeRecord, HotkeyGrabFailure> prepare(const HotkeyConfig& config);
  [[nodiscard]] ResidentResult commit(const HotkeyChangeRecord& record);
  [[nodiscard]] ResidentResult rollback(const HotkeyChangeRecord& record);
  // Queues a rollback that needs no answer. It takes no turn in the one-request slot and has no deadline, so
  // a busy slot or a slow resident thread can never leave a prepared change pending for good.
  void rollback_later(const HotkeyChangeRecord& record);

  // Resident thread side: runs the request in the slot, then the queued rollbacks.
  void execute_requests();

 private:
  struct Request {
    uint32_t type;  // 1 prepare, 2 commit, 3 rollback
    std::variant<HotkeyConfig, HotkeyChangeRecord> payload;
    uint64_t id;
    uint64_t deadline_ms;
    std::shared_ptr<ControlReplyCell> reply_cell;
    std::optional<OneSlotSender<std::expected<HotkeyChangeRecord, HotkeyGrabFailure>>> record_answer;
    std::optional<OneSlotSender<ResidentResult>> status_answer;
  };

  [[nodiscard]] std::expected<std::shared_ptr<ControlReplyCell>, ResidentError> submit(Request request);
  template <typename T>
  std::optional<T> wait_answer(OneSlotReceiver<T>& answer, ControlReplyCell& cell);
  void execute(Request& request);

  PostToResidentThread post_;
  HotkeyTable& table_;
  std::shared_ptr<const Clock> clock_;
  ResidentControlTimings timings_;
  std::atomic<uint64_t> next_request_id_{1};
  NamedMutex<std::optional<Request>> slot_{"resident control request"};
  NamedMutex<std::deque<HotkeyChangeRecord>> later_rollbacks_{"resident rollbacks"};
  uint64_t last_executed_id_ = 0;  // resident thread only
};

// A prepared hotkey change that the requester must commit or abort; one left open is rolled back when it goes.
class PendingHotkeyChange {
 public:
  [[nodiscard]] static std::expected<PendingHotkeyChange, HotkeyGrabFailure> begin(ResidentControl& control,
                                                                                    const HotkeyConfig& config);
  PendingHotkeyChange(PendingHotkeyChange&& other) noexcept;
  PendingHotkeyChange& operator=(PendingHotkeyChange&&) = delete;
  PendingHotkeyChange(const PendingHotkeyChange&) = delete;
  ~PendingHotkeyChange();

  // A failed commit queues the rollback at once.
  [[nodiscard]] ResidentResult commit();
  // Rolls back and waits; the change is finished whatever the answer.
  [[nodiscard]] ResidentResult abort();
  const HotkeyChangeRecord& record() const { return record_; }

 private:
  PendingHotkeyChange(ResidentControl& control, HotkeyChangeRecord record) : control_(&control), record_(std::move(record)) {}
  ResidentControl* control_;
  HotkeyChangeRecord record_;
  bool finished_ = false;
};

}  // namespace rararodar
