#pragma once

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <utility>

namespace rararodar {

// Ends the program with "<name> lock poisoned" on standard error: status 101 on the main thread, an abort
// on any other.
[[noreturn]] void fail_lock_poisoned(const char* lock_name);

struct LockPoisoned {
  const char* lock_name;
};

// A value behind a named lock. A guard that is destroyed while an exception unwinds through it marks the
// lock poisoned: the value may be half-changed. `lock()` is for the locks whose poisoning is fatal;
// `try_lock_tolerant()` reports the poisoning and lets the caller skip its step.
template <typename T>
class NamedMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)),
          exceptions_at_start_(other.exceptions_at_start_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_at_start_) owner_->poisoned_ = true;
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class NamedMutex;
    explicit Guard(NamedMutex* owner)
        : owner_(owner), lock_(owner->mutex_), exceptions_at_start_(std::uncaught_exceptions()) {}
    NamedMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_start_;
  };

  template <typename... Args>
  explicit NamedMutex(const char* name, Args&&... args) : name_(name), value_(std::forward<Args>(args)...) {}

  Guard lock() {
    Guard guard(this);
    if (poisoned_) fail_lock_poisoned(name_);
    return guard;
  }

  [[nodiscard]] std::expected<Guard, LockPoisoned> try_lock_tolerant() {
    Guard guard(this);
    if (poisoned_) return std::unexpected(LockPoisoned{name_});
    return guard;
  }

  // For the few records whose poisoning is tolerated and whose fields stay usable all the same.
  Guard lock_ignoring_poison() { return Guard(this); }

  // For tests and for code that detects a broken invariant without an exception.
  void mark_poisoned() {
    std::lock_guard lock(mutex_);
    poisoned_ = true;
  }
  // Without waiting for the lock: for checks that must not queue behind a long holder.
  bool is_poisoned_now() const { return poisoned_.load(); }
  const char* name() const { return name_; }

 private:
  const char* name_;
  std::mutex mutex_;
  std::atomic<bool> poisoned_ = false;
  T value_;
};

}  // namespace rararodar
