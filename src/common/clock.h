#pragma once

#include <atomic>
#include <cstdint>

namespace rararodar {

// Milliseconds since the first call in this process (steady clock); saturates at UINT64_MAX.
uint64_t monotonic_now_ms();
// Milliseconds since the system started, counting suspend (CLOCK_BOOTTIME): the same scale in every
// process, so deadlines can cross process boundaries.
uint64_t tick_count_now_ms();

inline bool is_cancel_flag_set(const std::atomic<uint8_t>& flag) { return flag.load() != 0; }

// Blocking calls take their clock and cancel check as small objects.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t now_ms() const = 0;
};
class CancelCheck {
 public:
  virtual ~CancelCheck() = default;
  virtual bool cancelled() const = 0;
};

class MonotonicClock final : public Clock {
 public:
  uint64_t now_ms() const override { return monotonic_now_ms(); }
};
class TickClock final : public Clock {
 public:
  uint64_t now_ms() const override { return tick_count_now_ms(); }
};
class CancelFlag final : public CancelCheck {
 public:
  explicit CancelFlag(const std::atomic<uint8_t>& flag) : flag_(flag) {}
  bool cancelled() const override { return is_cancel_flag_set(flag_); }

 private:
  const std::atomic<uint8_t>& flag_;
};
class CancelFlagWithClock final : public CancelCheck, public Clock {
 public:
  explicit CancelFlagWithClock(const std::atomic<uint8_t>& flag) : flag_(flag) {}
  bool cancelled() const override { return is_cancel_flag_set(flag_); }
  uint64_t now_ms() const override { return monotonic_now_ms(); }

 private:
  const std::atomic<uint8_t>& flag_;
};
class BorrowedCheck final : public CancelCheck {
 public:
  explicit BorrowedCheck(const CancelCheck& inner) : inner_(inner) {}
  bool cancelled() const override { return inner_.cancelled(); }

 private:
  const CancelCheck& inner_;
};

}  // namespace rararodar
