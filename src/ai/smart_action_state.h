#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace rararodar {

using RecommendationToken = std::shared_ptr<std::atomic<bool>>;

// At most one recommendation is current. A newer start and the cancel button both move the generation on
// and set the running request's token, so the request stops at its next check and a late result is
// recognised by its generation and dropped.
class SmartActionState {
 public:
  struct Started {
    uint64_t generation;
    RecommendationToken token;
  };
  Started begin_recommendation();
  // True once for the generation that is still current; it is finished from then on.
  bool finish_recommendation(uint64_t generation);
  void cancel_current_recommendation();
  // The user's cancel: also marks the state cancelled, so Smart Actions stay off until consent is given again.
  void cancel_marking_cancelled();
  bool not_cancelled() const { return !cancelled_.load(); }
  void clear_cancelled() { cancelled_.store(false); }

 private:
  std::atomic<bool> cancelled_ = false;
  std::mutex mutex_;
  uint64_t latest_generation_ = 0;
  std::optional<Started> active_;
};

}  // namespace rararodar
