/*
 * Takes a Smart Actions recommendation from clipboard text to a re-sorted transformation list. The
 * checks run first and either refuse with a status text or yield a prompt together with the ids it
 * offers. The worker sends that prompt from a detached thread and holds the answer against the
 * same ids before posting it. The generation travels through the worker unchanged, so the receiver
 * can tell a current outcome from a late one. An accepted recommendation then becomes a status
 * line and a new row order.
 */
#include "ai/smart_action_recommendation.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "ai/provider_ai_service.h"
#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {
namespace {

// The recommendation's token as the request's cancel check.
class TokenCancel final : public CancelCheck {
 public:
  explicit TokenCancel(RecommendationToken token) : token_(std::move(token)) {}
  // Reads the shared flag afresh on each call, so a cancel stored by another thread reaches a
  // request already under way.
  bool cancelled() const override { return token_->load(); }

 private:
  RecommendationToken token_;
};

}  // namespace

std::variant<RecommendationWork, std::string_view> prepare_smart_action_recommendation(
    bool smart_actions_enabled, const ClipboardData& clipboard, AiService* service,
    const TransformationRegistry& registry) {
  if (!smart_actions_enabled) return kSmartActionsDisabled;
  const std::string_view text = clipboard.text() ? trim_unicode_whitespace(*clipboard.text()) : std::string_view();
  if (text.empty()) return kRecommendationNeedsText;
  // The limit counts code points of the trimmed text, not bytes: 32768 characters of three bytes
  // each (98304 bytes) still pass, while 32769 ASCII letters are refused.
  if (count_code_points(text) > kMaxRecommendationTextCharacters) return kRecommendationTextTooLarge;
  if (!service) return kRecommendationUnavailable;
  auto consent = service->consent_status(kSmartActionsPurpose);
  if (!consent) return kRecommendationConsentUnverified;
  if (!*consent) return kRecommendationNeedsConsent;

  RecommendationWork work;
  for (const auto& [id, name] : registry.search_transformations("")) {
    // Only ids that fit this clipboard are offered, and the same set later bounds what the answer
    // may name.
    if (registry.is_transformation_available(id, clipboard)) work.allowed_ids.insert(id);
  }
  if (work.allowed_ids.empty()) return kRecommendationNoTarget;
  work.prompt = build_recommendation_prompt(work.allowed_ids, text);
  return work;
}

uint64_t recommendation_deadline_ms(uint64_t now_ms) {
  constexpr uint64_t kLatest = std::numeric_limits<uint64_t>::max();
  // Compares before adding, since the unsigned sum would wrap round to a deadline long past. A
  // `now_ms` of 1000 gives 16000; one less than 15000 below the maximum gives the maximum.
  return now_ms > kLatest - kRecommendationDeadlineMs ? kLatest : now_ms + kRecommendationDeadlineMs;
}

std::string build_recommendation_prompt(const std::set<std::string, std::less<>>& allowed_ids,
                                        std::string_view trimmed_text) {
  std::string prompt =
      "rararodar-smart-actions-v1\nReturn exactly one JSON object with transformation_id, confidence, and "
      "reason_code=best-match. Allowed transformation_id values: ";
  bool first = true;
  // The set iterates in sorted order, so equal sets give equal prompts: "b" and "a" are written as
  // "a,b".
  for (const auto& id : allowed_ids) {
    if (!first) prompt += ",";
    prompt += id;
    first = false;
  }
  prompt += "\nClipboard text:\n";
  prompt += trimmed_text;
  return prompt;
}

void start_recommendation_worker(
    std::shared_ptr<AiService> service, RecommendationWork work, uint64_t deadline_ms, RecommendationToken cancel_flag,
    uint64_t generation, LifecycleToken gate_token,
    std::function<void(uint64_t, RecommendationOutcome, LifecycleToken)> post_completion) {
  // The thread owns its captures, because it is detached and runs on after this call has returned;
  // `mutable` lets it move the gate token out at the end.
  std::thread([service = std::move(service), work = std::move(work), deadline_ms, cancel_flag = std::move(cancel_flag),
               generation, gate_token = std::move(gate_token), post_completion = std::move(post_completion)]() mutable {
    TokenCancel cancel(cancel_flag);
    auto answer = service->generate_text_before_deadline(kSmartActionsPurpose, work.prompt, deadline_ms, cancel);
    // Begins as a failure: the request's own error, or MalformedAnswer for an answer that did
    // arrive, which stands unless the check below accepts it.
    RecommendationOutcome outcome = std::unexpected(answer ? NetworkErrorKind::MalformedAnswer : answer.error());
    if (answer) {
      auto checked = check_recommendation_answer(answer->text, work.allowed_ids);
      if (checked) outcome = std::move(*checked);
    }
    // Runs on the worker thread, after success and failure alike, so the receiver gets an outcome
    // for a failed request too.
    post_completion(generation, std::move(outcome), std::move(gate_token));
  }).detach();
}

std::string recommendation_line(const SmartActionRecommendation& recommendation) {
  return recommendation.reason + " \u2014 " + recommendation.transformation_id;
}

std::vector<RecommendationRow> apply_recommendation_to_rows(std::vector<RecommendationRow> rows,
                                                            const SmartActionRecommendation& recommendation) {
  for (auto& row : rows) {
    if (row.transformation_id != recommendation.transformation_id) continue;
    row.suggested = true;
    row.suggestion = recommendation.reason;
  }
  // Stable, so rows alike in pinned, suggested and title keep their incoming order. A plain "A", a
  // suggested "M" and a pinned "Z" come out as Z, M, A. The sort also runs when no row matched the
  // recommendation.
  std::ranges::stable_sort(rows, [](const RecommendationRow& a, const RecommendationRow& b) {
    if (a.pinned != b.pinned) return a.pinned;
    if (a.suggested != b.suggested) return a.suggested;
    return a.title < b.title;
  });
  return rows;
}

bool smart_actions_consent_matches(AiService& service, std::string_view consent_identity, bool enabled) {
  if (!enabled) return false;
  auto target = service.consent_target(kSmartActionsPurpose);
  // A target that cannot be read counts as a changed one, and the consent status is asked only
  // once the binding matches.
  if (!target || target->binding != consent_identity) return false;
  auto granted = service.consent_status(kSmartActionsPurpose);
  return granted && *granted;
}

}  // namespace rararodar
