#include "ai/recommendation_answer.h"

#include <cmath>

#include "common/json_record.h"
#include "common/try.h"

namespace rararodar {
namespace {

struct WireRecommendation {
  std::string transformation_id;
  double confidence = 0;
  std::string reason_code;
};

[[nodiscard]] JsonRecordResult<WireRecommendation> read_wire_recommendation(std::string_view text) {
  return read_whole_json<WireRecommendation>(text,
                                             [](JsonRecordReader& reader) -> JsonRecordResult<WireRecommendation> {
                                               WireRecommendation wire;
                                               JsonRecordMap map(reader, "WireRecommendation");
                                               map.field("transformation_id", wire.transformation_id)
                                                   .field("confidence", wire.confidence)
                                                   .field("reason_code", wire.reason_code);
                                               RARARODAR_TRY(map.read());
                                               return wire;
                                             });
}

}  // namespace

std::expected<SmartActionRecommendation, RecommendationAnswerError> check_recommendation_answer(
    std::string_view answer, const std::set<std::string, std::less<>>& allowed_ids) {
  auto wire = read_wire_recommendation(answer);
  if (!wire) {
    return std::unexpected(wire.error().kind == JsonRecordErrorKind::UnknownField
                               ? RecommendationAnswerError::UnknownField
                               : RecommendationAnswerError::NotARecommendation);
  }
  if (!allowed_ids.contains(wire->transformation_id)) {
    return std::unexpected(RecommendationAnswerError::UnknownTransformation);
  }
  if (!std::isfinite(wire->confidence) || wire->confidence < 0 || wire->confidence > 1) {
    return std::unexpected(RecommendationAnswerError::ConfidenceOutOfRange);
  }
  if (wire->reason_code != "best-match") return std::unexpected(RecommendationAnswerError::UnknownReasonCode);
  return SmartActionRecommendation{.transformation_id = std::move(wire->transformation_id),
                                   .reason = std::string(kRecommendationReason),
                                   .confidence = wire->confidence};
}

}  // namespace rararodar
