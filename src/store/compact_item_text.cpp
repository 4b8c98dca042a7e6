/*
 * Packs long texts into tagged binary JSON values and reads them back, whole or just their
 * beginning. A packed text is a five-byte header followed by the raw bytes or a zlib stream.
 * compact_text_bytes does the packing and compact_text_value wraps the result in JSON, while the
 * readers all unpack through inflated. Those that take a JSON value accept plain strings too, so
 * callers need not know which form a text has.
 */
#include "store/compact_item_text.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace rararodar {
namespace {

// Marks the binary values that hold a compact text; nothing read from a file is ever binary.
constexpr std::uint64_t kCompactTextSubtype = 0x54;
// The text's size (little-endian), then how its bytes follow: as they are, or as a zlib stream.
constexpr size_t kSizeBytes = 4;
constexpr size_t kHeaderBytes = kSizeBytes + 1;
// The number is written as the fifth header byte, so changing it would make texts already packed
// unreadable.
enum class Form : uint8_t { Stored = 0, Deflated = 1 };

bool is_compact(const nlohmann::json& value) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kCompactTextSubtype;
}

// The caller must have made sure of at least four bytes. The bytes 00 01 00 00 give 256.
size_t compact_size(std::span<const uint8_t> bytes) {
  size_t size = 0;
  for (size_t index = 0; index < kSizeBytes; ++index) size |= size_t{bytes[index]} << (8 * index);
  return size;
}

std::optional<nlohmann::json::binary_t::container_type> compacted_bytes(std::string_view text) {
  // The upper bound is what the four size bytes can express.
  if (text.size() < kCompactTextFromBytes || text.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  nlohmann::json::binary_t::container_type bytes(kHeaderBytes + compressBound(static_cast<uLong>(text.size())));
  for (size_t index = 0; index < kSizeBytes; ++index) bytes[index] = static_cast<uint8_t>(text.size() >> (8 * index));
  // length carries the room available into compress2 and the bytes used out of it. The room is
  // compressBound's worst case, so the output always fits.
  auto length = static_cast<uLongf>(bytes.size() - kHeaderBytes);
  // The fastest level: a copy is compacted while its capture waits, and text shrinks well at any level.
  const bool deflated = compress2(bytes.data() + kHeaderBytes, &length, reinterpret_cast<const Bytef*>(text.data()),
                                  static_cast<uLong>(text.size()), Z_BEST_SPEED) == Z_OK &&
                        kHeaderBytes + length <= text.size() / 4 * 3;
  // Deflating has to save at least a quarter, header included, or the text is kept raw and needs
  // no inflating later. For 40000 bytes the total may be at most 30000, so the stream at most
  // 29995.
  bytes[kSizeBytes] = static_cast<uint8_t>(deflated ? Form::Deflated : Form::Stored);
  if (deflated) {
    bytes.resize(kHeaderBytes + length);
  } else {
    bytes.resize(kHeaderBytes);
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  // The buffer was sized for the worst case, and without this the kept value could hold on to that
  // memory.
  bytes.shrink_to_fit();
  return bytes;
}

// At most `most` bytes of the text; none when its bytes are damaged.
std::optional<std::string> inflated(std::span<const uint8_t> bytes, size_t most) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  const size_t size = compact_size(bytes);
  const auto* data = bytes.data() + kHeaderBytes;
  const size_t length = bytes.size() - kHeaderBytes;
  if (bytes[kSizeBytes] == static_cast<uint8_t>(Form::Stored)) {
    // Raw bytes must match the recorded size even when just a prefix is wanted.
    if (length != size) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data), std::min(size, most));
  }
  if (bytes[kSizeBytes] != static_cast<uint8_t>(Form::Deflated)) return std::nullopt;
  std::string text(std::min(size, most), '\0');
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(length);
  stream.next_out = reinterpret_cast<Bytef*>(text.data());
  stream.avail_out = static_cast<uInt>(text.size());
  int status = Z_OK;
  while (stream.avail_out > 0 && status == Z_OK) status = inflate(&stream, Z_NO_FLUSH);
  // Reaching the stream's end also means that zlib has verified its checksum.
  const bool whole = status == Z_STREAM_END && stream.total_out == size;
  inflateEnd(&stream);
  // A full read must reach the stream's end at the recorded size. A prefix has only to fill its
  // buffer, so with most at 512 and a size of 40000 the loop stops early and damage further on
  // goes unnoticed.
  if (stream.avail_out > 0 || (text.size() == size && !whole) || (status != Z_OK && status != Z_STREAM_END)) {
    return std::nullopt;
  }
  return text;
}

std::span<const uint8_t> byte_span(std::string_view bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

std::optional<std::string> compact_text_bytes(std::string_view text) {
  auto bytes = compacted_bytes(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The bytes are wrapped unchecked; damage shows up when the text is read.
nlohmann::json compact_text_value(std::string_view bytes) {
  const auto span = byte_span(bytes);
  return nlohmann::json::binary(nlohmann::json::binary_t::container_type(span.begin(), span.end()),
                                kCompactTextSubtype);
}

// Gives the packed bytes with their header, the same layout compact_text_value takes.
std::optional<std::string> compact_bytes_of(const nlohmann::json& value) {
  if (!is_compact(value)) return std::nullopt;
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> inflated_compact_text(std::string_view bytes) {
  return inflated(byte_span(bytes), std::numeric_limits<size_t>::max());
}

// Looks at the type and tag alone, so stored_text can still return nothing for a value accepted
// here.
bool is_stored_text(const nlohmann::json& value) { return value.is_string() || is_compact(value); }

std::optional<std::string> stored_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!is_compact(value)) return std::nullopt;
  return inflated(value.get_binary(), std::numeric_limits<size_t>::max());
}

std::optional<StoredTextPrefix> stored_text_prefix(const nlohmann::json& value, size_t bytes) {
  std::optional<std::string> text;
  size_t size = 0;
  if (value.is_string()) {
    const auto& whole = value.get_ref<const std::string&>();
    size = whole.size();
    text = whole.substr(0, bytes);
  } else if (is_compact(value) && value.get_binary().size() >= kHeaderBytes) {
    // The full size comes from the header without inflating, hence the length check in the
    // condition above.
    size = compact_size(value.get_binary());
    text = inflated(value.get_binary(), bytes);
  }
  if (!text) return std::nullopt;
  StoredTextPrefix prefix{std::move(*text), false};
  prefix.whole = prefix.text.size() == size;
  if (!prefix.whole) {
    // A character the cut fell in goes.
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(prefix.text[index]); };
    // Steps back over continuation bytes to the last lead byte and compares the length it
    // announces with what is there. "ab" plus the first byte of "é" is cut to "ab", while a
    // complete "é" at the end stays.
    size_t lead = prefix.text.size();
    while (lead > 0 && (byte(lead - 1) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const unsigned char c = byte(--lead);
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (lead + length > prefix.text.size()) prefix.text.resize(lead);
    }
  }
  return prefix;
}

}  // namespace rararodar
