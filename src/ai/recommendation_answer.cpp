#include "ai/recommendation_answer.h"

#include <cmath>

#include "ai/json_record_reader.h"

namespace rararodar {
namespace {

struct WireRecommendation {
  std::string transformation_id;
  double confidence = 0;
  std::string reason_code;
};

RecordResult<WireRecommendation> read_wire_recommendation(std::string_view text) {
  return read_whole_document<WireRecommendation>(text, [](JsonRecordCursor& cursor) -> RecordResult<WireRecommendation> {
    WireRecommendation wire;
    const JsonRecordFields<3> fields({{
        {"transformation_id", [&] { return store_value(cursor.read_string(), wire.transformation_id); }},
        {"confidence", [&] { return store_value(cursor.read_f64(), wire.confidence); }},
        {"reason_code", [&] { return store_value(cursor.read_string(), wire.reason_code); }},
    }});
    auto read = read_record(cursor, "WireRecommendation", fields, UndeclaredKeys::Refused);
    if (!read) return std::unexpected(read.error());
    return wire;
  });
}

}  // namespace

std::expected<SmartActionRecommendation, RecommendationAnswerError> check_recommendation_answer(
    std::string_view answer, const std::set<std::string, std::less<>>& allowed_ids) {
  auto wire = read_wire_recommendation(answer);
  if (!wire) {
    return std::unexpected(wire.error().kind == RecordErrorKind::UnknownField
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
