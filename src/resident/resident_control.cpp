#include "resident/resident_control.h"

#include "common/try.h"

namespace rararodar {

namespace {
constexpr auto kFailed = std::unexpected(ResidentError::HotkeyRegistrationFailed);
constexpr uint32_t kPrepare = 1;
constexpr uint32_t kCommit = 2;
constexpr uint32_t kRollback = 3;
}  // namespace

ResidentControl::ResidentControl(PostToResidentThread post, HotkeyTable& table, std::shared_ptr<const Clock> clock,
                                 ResidentControlTimings timings)
    : post_(std::move(post)), table_(table), clock_(std::move(clock)), timings_(timings) {}

std::expected<std::shared_ptr<ControlReplyCell>, ResidentError> ResidentControl::submit(Request request) {
  auto cell = std::make_shared<ControlReplyCell>("resident control reply", ControlReplyState::Queued);
  request.reply_cell = cell;
  request.id = next_request_id_.fetch_add(1);
  request.deadline_ms = clock_->now_ms() + static_cast<uint64_t>(timings_.deadline.count());
  {
    auto slot = slot_.try_lock_tolerant();
    if (!slot || (*slot)->has_value()) return std::unexpected(ResidentError::HotkeyRegistrationFailed);
    **slot = std::move(request);
  }
  if (!post_([this] { execute_requests(); })) {
    auto slot = slot_.try_lock_tolerant();
    if (slot) **slot = std::nullopt;
    return std::unexpected(ResidentError::HotkeyRegistrationFailed);
  }
  return cell;
}

template <typename T>
std::optional<T> ResidentControl::wait_answer(OneSlotReceiver<T>& answer, ControlReplyCell& cell) {
  auto first = answer.wait_for(timings_.answer_wait);
  if (first) return std::move(*first);
  if (first.error() == OneSlotWaitError::SenderGone) return std::nullopt;
  {
    auto state = cell.try_lock_tolerant();
    if (!state) return std::nullopt;
    if (**state == ControlReplyState::Queued || **state == ControlReplyState::Abandoned) {
      **state = ControlReplyState::Abandoned;
      return std::nullopt;
    }
  }
  // The resident thread has taken the request up: its answer is the truth, however late.
  auto late = answer.wait();
  if (!late) return std::nullopt;
  return std::move(*late);
}

std::expected<HotkeyChangeRecord, HotkeyGrabFailure> ResidentControl::prepare(const HotkeyConfig& config) {
  auto [sender, receiver] = make_one_slot_channel<std::expected<HotkeyChangeRecord, HotkeyGrabFailure>>();
  Request request{kPrepare, config, 0, 0, nullptr, std::move(sender), std::nullopt};
  auto cell = submit(std::move(request));
  if (!cell) return std::unexpected(HotkeyGrabFailure{cell.error()});
  auto answer = wait_answer(receiver, **cell);
  if (!answer) return std::unexpected(HotkeyGrabFailure{});
  return std::move(*answer);
}

ResidentResult ResidentControl::commit(const HotkeyChangeRecord& record) {
  auto [sender, receiver] = make_one_slot_channel<ResidentResult>();
  auto cell = RARARODAR_TRY(submit(Request{kCommit, record, 0, 0, nullptr, std::nullopt, std::move(sender)}));
  return wait_answer(receiver, *cell).value_or(kFailed);
}

ResidentResult ResidentControl::rollback(const HotkeyChangeRecord& record) {
  auto [sender, receiver] = make_one_slot_channel<ResidentResult>();
  auto cell = RARARODAR_TRY(submit(Request{kRollback, record, 0, 0, nullptr, std::nullopt, std::move(sender)}));
  return wait_answer(receiver, *cell).value_or(kFailed);
}

void ResidentControl::rollback_later(const HotkeyChangeRecord& record) {
  {
    auto queue = later_rollbacks_.try_lock_tolerant();
    if (!queue) return;
    (*queue)->push_back(record);
  }
  post_([this] { execute_requests(); });
}

void ResidentControl::execute_requests() {
  std::optional<Request> request;
  {
    auto slot = slot_.try_lock_tolerant();
    if (slot) request = std::exchange(**slot, std::nullopt);
  }
  if (request) execute(*request);

  std::deque<HotkeyChangeRecord> rollbacks;
  {
    auto queue = later_rollbacks_.try_lock_tolerant();
    if (queue) rollbacks.swap(**queue);
  }
  for (const auto& record : rollbacks) (void)table_.rollback(record);
}

void ResidentControl::execute(Request& request) {
  auto state = request.reply_cell->try_lock_tolerant();
  if (!state) return;  // dropped unanswered: the requester sees its channel close
  const bool refused = **state != ControlReplyState::Queued || clock_->now_ms() > request.deadline_ms ||
                       request.id <= last_executed_id_;
  if (refused) {
    **state = ControlReplyState::Abandoned;
    if (request.record_answer) request.record_answer->send(std::unexpected(HotkeyGrabFailure{}));
    if (request.status_answer) request.status_answer->send(kFailed);
    return;
  }
  **state = ControlReplyState::Processing;
  last_executed_id_ = request.id;
  switch (request.type) {
    case kPrepare:
      request.record_answer->send(table_.prepare(std::get<HotkeyConfig>(request.payload), request.id));
      break;
    case kCommit:
      request.status_answer->send(table_.commit(std::get<HotkeyChangeRecord>(request.payload)));
      break;
    case kRollback:
      request.status_answer->send(table_.rollback(std::get<HotkeyChangeRecord>(request.payload)));
      break;
  }
  **state = ControlReplyState::Done;
}

std::expected<PendingHotkeyChange, HotkeyGrabFailure> PendingHotkeyChange::begin(ResidentControl& control,
                                                                                 const HotkeyConfig& config) {
  auto record = RARARODAR_TRY(control.prepare(config));
  return PendingHotkeyChange(control, std::move(record));
}

PendingHotkeyChange::PendingHotkeyChange(PendingHotkeyChange&& other) noexcept
    : control_(other.control_), record_(std::move(other.record_)), finished_(std::exchange(other.finished_, true)) {}

PendingHotkeyChange::~PendingHotkeyChange() {
  if (!finished_) control_->rollback_later(record_);
}

ResidentResult PendingHotkeyChange::commit() {
  if (finished_) return kFailed;
  const ResidentResult status = control_->commit(record_);
  // A failed or unanswered commit must not leave the new grabs held.
  if (!status) control_->rollback_later(record_);
  finished_ = true;
  return status;
}

ResidentResult PendingHotkeyChange::abort() {
  if (finished_) return {};
  finished_ = true;
  const ResidentResult status = control_->rollback(record_);
  if (!status) control_->rollback_later(record_);
  return status;
}

}  // namespace rararodar
