#pragma once

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>

namespace rararodar {

// The fixed reason shown with every recommendation; the model's own words never reach the user.
inline constexpr std::string_view kRecommendationReason = "AIが内容形式との一致を検出しました";

struct SmartActionRecommendation {
  std::string transformation_id;
  std::string reason;
  double confidence = 0;
};

enum class RecommendationAnswerError : uint8_t {
  NotARecommendation = 0,
  UnknownField = 1,
  UnknownTransformation = 2,
  ConfidenceOutOfRange = 3,
  UnknownReasonCode = 4,
};

// The model's answer must be exactly {"transformation_id", "confidence", "reason_code"} (or the same three
// as an array) and name an offered transformation; the checks run in that order.
[[nodiscard]] std::expected<SmartActionRecommendation, RecommendationAnswerError> check_recommendation_answer(
    std::string_view answer, const std::set<std::string, std::less<>>& allowed_ids);

}  // namespace rararodar
