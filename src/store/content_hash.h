#pragma once

#include "clipboard/clipboard_data.h"
#include "common/digest.h"

#include <string>
#include <string_view>

namespace rararodar {

inline constexpr int kContentHashVersion = 2;

// Presence bits of a ClipboardData: text 1, HTML 2, image 4 (also for an image-like unknown format),
// file paths 8.
uint32_t clipboard_presence_bits(const ClipboardData& data);

// Lower-case hex SHA-256 over the length-prefixed, tagged form of an item's name, original and result.
// The whole CF_HTML document is hashed, so a changed header changes the hash.
std::string compute_content_hash(std::string_view transformation_name, const ClipboardData& original,
                                 const ClipboardData* result);

void hash_length_prefixed(Sha256Hasher& hasher, std::string_view bytes);
void hash_clipboard_data(Sha256Hasher& hasher, std::string_view label, const ClipboardData& data);

}  // namespace rararodar
