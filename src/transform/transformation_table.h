#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "transform/transformation_descriptor.h"
#include "transform/transformation_error.h"

namespace rararodar {

inline constexpr int32_t kMaxLocalOffsetSeconds = 86399;

struct BuiltinTransformationMaps {
  TransformationIdMap descriptors;
  TransformationAliasMap aliases;  // every id and both legacy class names, to the id
};

// The 35 static descriptors in table order, then `text.unix.convert` with the local UTC offset.
[[nodiscard]] std::expected<BuiltinTransformationMaps, TransformationError> register_builtin_transformations(
    int32_t local_offset_seconds);

// The earlier generation's (full class name, short class name) of a built-in id.
std::optional<std::pair<std::string_view, std::string_view>> legacy_aliases_for(std::string_view id);

// Adds the descriptor under its id and its alias texts; on a duplicate nothing is added.
[[nodiscard]] std::expected<void, TransformationError> insert_transformation_descriptor(BuiltinTransformationMaps& maps,
                                                                         TransformationDescriptor descriptor);

// The Japanese title of nine ids, else the fallback.
std::string transformation_display_name(std::string_view id, std::string_view fallback);

}  // namespace rararodar
