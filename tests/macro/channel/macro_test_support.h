/*
 * Supplies fixed secret, launch id, binding and operation values to the macro channel tests, so
 * that a MAC expected for them can be written down as a constant.
 */
#pragma once

#include "macro/channel/rpc_frame.h"

#include <string>

namespace rararodar::test {

inline HostSecret counting_secret() {
  HostSecret secret;
  // Starts at 1 and counts up, so the secret is not all zeros.
  for (size_t i = 0; i < secret.bytes.size(); ++i) secret.bytes[i] = static_cast<std::byte>(i + 1);
  return secret;
}

inline const std::string kLaunchId = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

inline HostBinding sample_binding(uint64_t deadline = 5000) {
  return HostBinding{"sha256:" + std::string(64, 'a'), std::string(32, 'c'),
                     {"AiTextGeneration", "ClipboardRead", "ClipboardWrite"}, deadline};
}

inline HostOperation text_operation(HostOperationKind kind, std::string text) {
  HostOperation operation;
  operation.kind = kind;
  operation.text = std::move(text);
  return operation;
}

}  // namespace rararodar::test
