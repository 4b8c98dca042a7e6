#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ai/recommendation_answer.h"
#include "ai/smart_action_state.h"
#include "clipboard/clipboard_data.h"
#include "runtime/lifecycle_gate.h"
#include "transform/ai_service.h"
#include "transform/transformation_registry.h"

namespace rararodar {

inline constexpr size_t kMaxRecommendationTextCharacters = 32768;
inline constexpr uint64_t kRecommendationDeadlineMs = 15000;

// Status texts of the recommendation.
inline constexpr std::string_view kSmartActionsDisabled = "AI Smart Actions are disabled.";
inline constexpr std::string_view kRecommendationNeedsText = "AI recommendation is available for text clipboard content.";
inline constexpr std::string_view kRecommendationTextTooLarge = "AI recommendation skipped because the text is too large.";
inline constexpr std::string_view kRecommendationUnavailable = "AI recommendation is unavailable for the current connection.";
inline constexpr std::string_view kRecommendationConsentUnverified = "AI recommendation consent could not be verified.";
inline constexpr std::string_view kRecommendationNeedsConsent = "AI recommendation requires Smart Actions consent in Settings.";
inline constexpr std::string_view kRecommendationNoTarget = "No compatible AI recommendation target is available.";
inline constexpr std::string_view kRecommendationCouldNotStart = "AI recommendation could not start.";
inline constexpr std::string_view kRecommendationRunning = "AI recommendation is running\u2026";
inline constexpr std::string_view kRecommendationCancelled = "AI recommendation cancelled.";
inline constexpr std::string_view kRecommendationFailed = "AI recommendation failed.";
inline constexpr std::string_view kRecommendationCompleted = "AI recommendation completed.";

// What a start asks the worker to do.
struct RecommendationWork {
  std::string prompt;
  std::set<std::string, std::less<>> allowed_ids;
};

// The checks before a recommendation may send anything, in order; a refusal is the status text to show.
// `service` is absent when no usable connection is configured.
[[nodiscard]] std::variant<RecommendationWork, std::string_view> prepare_smart_action_recommendation(
    bool smart_actions_enabled, const ClipboardData& clipboard, AiService* service,
    const TransformationRegistry& registry);

// The request's deadline on the monotonic clock of the AI requests: 15000 ms after `now_ms`, saturating.
uint64_t recommendation_deadline_ms(uint64_t now_ms);

// Four lines: the version tag, the instruction with the allowed ids, "Clipboard text:", the text.
std::string build_recommendation_prompt(const std::set<std::string, std::less<>>& allowed_ids,
                                        std::string_view trimmed_text);

// Runs one recommendation on a thread of its own and posts the outcome with its generation. A refused
// answer is MalformedAnswer. The worker holds `gate_token` until it hands it to `post_completion`, so an
// exit waits for the worker and its completion; `cancel` ends the request at its next check.
using RecommendationOutcome = AiResult<SmartActionRecommendation>;
void start_recommendation_worker(
    std::shared_ptr<AiService> service, RecommendationWork work, uint64_t deadline_ms, RecommendationToken cancel,
    uint64_t generation, LifecycleToken gate_token,
    std::function<void(uint64_t generation, RecommendationOutcome, LifecycleToken)> post_completion);

// One row of the home page's transformation list, as the recommendation reads and rewrites it.
struct RecommendationRow {
  std::string transformation_id;
  std::string title;
  std::string suggestion;
  bool pinned = false;
  bool suggested = false;
  bool operator==(const RecommendationRow&) const = default;
};

// The recommendation line ("reason — id") and the rows re-sorted: pinned first, then suggested, then by title.
std::string recommendation_line(const SmartActionRecommendation& recommendation);
std::vector<RecommendationRow> apply_recommendation_to_rows(std::vector<RecommendationRow> rows,
                                                            const SmartActionRecommendation& recommendation);

// Whether a recommendation may run: the feature is on, the consent target is still the one the settings
// recorded, and consent is granted.
bool smart_actions_consent_matches(AiService& service, std::string_view consent_identity, bool enabled);

}  // namespace rararodar
