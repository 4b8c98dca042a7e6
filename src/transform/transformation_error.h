#pragma once

#include <cstdint>
#include <string>

namespace rararodar {

enum class TransformationErrorKind : uint8_t {
  DuplicateId,             // detail: the id (registration only)
  DuplicateAlias,          // detail: the alias text (registration only)
  UnknownTransformation,   // detail: the id
  InputTooLarge,
  Rejected,                // detail: a snake_case code
  Unavailable,
  AiTransportUnavailable,
};

// Why a transformation could not be registered, prepared or run. The codes stay internal: the worker
// reports every failure as "transform_rejected".
struct TransformationError {
  TransformationErrorKind kind;
  std::string detail;

  static TransformationError rejected(std::string code) {
    return {TransformationErrorKind::Rejected, std::move(code)};
  }
  static TransformationError input_too_large() { return {TransformationErrorKind::InputTooLarge, {}}; }
  static TransformationError unknown(std::string id) {
    return {TransformationErrorKind::UnknownTransformation, std::move(id)};
  }
  static TransformationError unavailable() { return {TransformationErrorKind::Unavailable, {}}; }

  bool operator==(const TransformationError&) const = default;
};

}  // namespace rararodar
