#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "transform/transformation_descriptor.h"
#include "transform/transformation_error.h"
#include "transform/transformation_plan.h"

namespace rararodar {

inline constexpr uint64_t kMaxTransformationInputBytes = 4194304;
inline constexpr uint64_t kMaxTransformationImageBytes = 67108864;

// The `accepted_inputs` bit of the input's variant.
uint8_t input_bit(const TransformationInput& input);

// The input's bit is accepted and its content fits the kind (non-empty text, a path with an extension for
// PathExtension, images only for the kinds that read them).
bool descriptor_accepts(const TransformationDescriptor& descriptor, const TransformationInput& input);
// The same tests for one kind of content, on the content where it lies.
bool descriptor_accepts_paths(const TransformationDescriptor& descriptor, std::span<const std::string> paths);
bool descriptor_accepts_image(const TransformationDescriptor& descriptor);

// 4 MiB of text, HTML or path bytes, 64 MiB of pixels; paths must be valid UTF-8.
[[nodiscard]] std::expected<void, TransformationError> check_input_size(const TransformationInput& input);

// Runs a built-in at once, or prepares what the worker has to do.
TransformationPlan prepare_builtin_transformation(const TransformationDescriptor& descriptor,
                                                  TransformationInput input);

}  // namespace rararodar
