/*
 * Seals short secrets into one line of Base64 and opens them again. On the way in, a plaintext
 * passes the size checks, then encrypt builds the blob with OpenSSL and base64_encode turns it
 * into text. On the way out, decode_sealed_text checks and decodes the text before decrypt
 * authenticates the blob and hands over a SecretBuffer. The outer layers differ in where the key
 * comes from: passed in, read from a given folder, or read from the default state folder. Key and
 * folder errors are folded into ProtectFailed or UnprotectFailed, and describe_seal_failure finds
 * the detail again by reloading the key.
 */
#include "platform/secret_sealing.h"

#include "common/base64.h"
#include "common/random.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace rararodar {

namespace {

// decrypt accepts no other value, so changing it makes blobs that are already stored unreadable.
constexpr std::byte kBlobVersion{1};
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// This comes to 29 bytes: a one-byte secret makes a 30-byte blob, and decrypt refuses 29 bytes or
// fewer.
constexpr size_t kBlobOverhead = 1 + kNonceBytes + kTagBytes;

// Frees the context on every return path, along with the key schedule it holds.
struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Going through void lets both char and std::byte buffers reach OpenSSL, which works on unsigned
// char.
const unsigned char* as_uchar(const void* data) { return static_cast<const unsigned char*>(data); }
unsigned char* as_uchar(void* data) { return static_cast<unsigned char*>(data); }

// A string whose bytes are wiped when it goes out of scope.
struct WipedString {
  // Size this once and then write in place: growing it could move the text and leave an unwiped
  // copy in the old buffer.
  std::string bytes;
  WipedString() = default;
  WipedString(const WipedString&) = delete;
  WipedString& operator=(const WipedString&) = delete;
  ~WipedString() { secure_wipe(bytes.data(), bytes.size()); }
};

// Callers must have limited the plaintext size, because OpenSSL takes lengths as int. Any failing
// step discards the whole blob.
[[nodiscard]] std::expected<std::string, SealError> encrypt(std::string_view plaintext, const SealingKey& key,
                                              std::string_view entropy) {
  // GCM breaks down if a nonce repeats under one key, so each call draws a new one and fails when
  // no random bytes are to be had. Sealing the same text twice therefore gives different blobs.
  std::array<std::byte, kNonceBytes> nonce{};
  if (!fill_random(nonce)) return std::unexpected(SealError::ProtectFailed);

  // The blob gets its final size up front, so the pointers into it stay valid while OpenSSL writes
  // ciphertext and tag in place.
  std::string blob(kBlobOverhead + plaintext.size(), '\0');
  blob[0] = static_cast<char>(kBlobVersion);
  std::copy(nonce.begin(), nonce.end(), reinterpret_cast<std::byte*>(blob.data() + 1));
  unsigned char* ciphertext = as_uchar(blob.data() + 1 + kNonceBytes);

  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  // The order matters: cipher first, then nonce length, then key and nonce, then the entropy with
  // a null output (authenticated but not encrypted), then the plaintext. The tag exists only after
  // the final step. GCM adds no padding, so the ciphertext is as long as the plaintext and the
  // final step must write 0 bytes.
  bool ok = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_EncryptInit_ex(context.get(), nullptr, nullptr, as_uchar(key.bytes().data()), as_uchar(nonce.data())) == 1 &&
            EVP_EncryptUpdate(context.get(), nullptr, &length, as_uchar(entropy.data()), static_cast<int>(entropy.size())) == 1 &&
            EVP_EncryptUpdate(context.get(), ciphertext, &length, as_uchar(plaintext.data()), static_cast<int>(plaintext.size())) == 1 &&
            static_cast<size_t>(length) == plaintext.size() &&
            EVP_EncryptFinal_ex(context.get(), ciphertext + length, &length) == 1 && length == 0 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, ciphertext + plaintext.size()) == 1;
  if (!ok) return std::unexpected(SealError::ProtectFailed);
  return blob;
}

// Both callers pass a blob from decode_sealed_text, whose size limit keeps the int lengths in
// range.
[[nodiscard]] std::expected<SecretBuffer, SealError> decrypt(std::string_view blob, const SealingKey& key,
                                               std::string_view entropy) {
  if (blob.size() <= kBlobOverhead || static_cast<std::byte>(blob[0]) != kBlobVersion) {
    return std::unexpected(SealError::UnprotectFailed);
  }
  const auto* nonce = as_uchar(blob.data() + 1);
  // For a 30-byte blob this takes 30 - 29 = 1 byte at offset 13; the tag is the 16 bytes from
  // offset 14.
  const std::string_view ciphertext = blob.substr(1 + kNonceBytes, blob.size() - kBlobOverhead);
  std::array<unsigned char, kTagBytes> tag{};
  std::copy_n(as_uchar(blob.data() + blob.size() - kTagBytes), kTagBytes, tag.begin());

  // GCM writes out plaintext before the tag has been checked, so the text stays in a wiped buffer
  // until the final step has accepted it.
  WipedString plaintext;
  plaintext.bytes.assign(ciphertext.size(), '\0');
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  // Mirrors the steps of encrypt, except that the tag is set before the final call, which does the
  // comparison. A wrong key, other entropy or a changed ciphertext, nonce or tag fails there.
  bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_DecryptInit_ex(context.get(), nullptr, nullptr, as_uchar(key.bytes().data()), nonce) == 1 &&
            EVP_DecryptUpdate(context.get(), nullptr, &length, as_uchar(entropy.data()), static_cast<int>(entropy.size())) == 1 &&
            EVP_DecryptUpdate(context.get(), as_uchar(plaintext.bytes.data()), &length, as_uchar(ciphertext.data()), static_cast<int>(ciphertext.size())) == 1 &&
            static_cast<size_t>(length) == ciphertext.size() &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(context.get(), as_uchar(plaintext.bytes.data()) + length, &length) == 1;
  if (!ok || plaintext.bytes.empty()) return std::unexpected(SealError::UnprotectFailed);
  // A blob of the greatest decoded size could hold 98,304 - 29 = 98,275 bytes, so the plaintext
  // limit has to be checked again here.
  if (plaintext.bytes.size() > kMaxSealPlaintextBytes) return std::unexpected(SealError::PlaintextTooLarge);
  return SecretBuffer(plaintext.bytes);
}

// Validity is tested first, so trimming only sees valid UTF-8; anything else goes on to the Base64
// rules.
bool is_blank(std::string_view text) {
  // Text that is not UTF-8 holds some byte that is not white space.
  return is_valid_utf8(text) && trim_unicode_whitespace(text).empty();
}

// Gives -1 for '=' as well, so padding must be sorted out before the call. For example 'a' gives
// 26 and '9' gives 61.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

const char* seal_error_name(SealError error) {
  switch (error) {
    case SealError::Empty: return "Empty";
    case SealError::Blank: return "Blank";
    case SealError::PlaintextTooLarge: return "PlaintextTooLarge";
    case SealError::SealedTooLarge: return "SealedTooLarge";
    case SealError::DecodedTooLarge: return "DecodedTooLarge";
    case SealError::InvalidBase64: return "InvalidBase64";
    case SealError::ProtectFailed: return "ProtectFailed";
    case SealError::UnprotectFailed: return "UnprotectFailed";
  }
  // Reached only by a value outside the enum.
  return "UnprotectFailed";
}

std::string describe_seal_failure(SealError error, const std::filesystem::path& key_folder) {
  std::string text = seal_error_name(error);
  if (error != SealError::ProtectFailed && error != SealError::UnprotectFailed) return text;
  // The error code does not say why the key failed, so the key is loaded again, without creating
  // one. If it loads now, the bare name is returned.
  if (auto key = load_sealing_key(key_folder); !key) text += ": " + describe(key.error(), key_folder);
  return text;
}

std::string describe_seal_failure(SealError error) {
  auto folder = default_sealing_key_folder();
  if (!folder) return std::string(seal_error_name(error)) + ": " + describe(folder.error(), {});
  return describe_seal_failure(error, *folder);
}

std::expected<std::string, SealError> decode_sealed_text(std::string_view sealed_text) {
  // This limit counts white space too. The largest blob needs 131,072 symbols, which leaves 32,768
  // bytes for line breaks and blanks.
  if (sealed_text.size() > kMaxSealedTextBytes) return std::unexpected(SealError::SealedTooLarge);
  if (is_blank(sealed_text)) return std::unexpected(SealError::Blank);

  std::string compact;
  compact.reserve(sealed_text.size());
  // Only these four characters are dropped; other white space between symbols ends as
  // InvalidBase64.
  for (char c : sealed_text) {
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ') compact.push_back(c);
  }
  if (compact.empty() || compact.size() % 4 != 0) return std::unexpected(SealError::InvalidBase64);
  // The size is worked out before decoding, so an oversized text is refused early. Eight symbols
  // ending in one '=' give 6 - 1 = 5 bytes.
  size_t decoded_length = 3 * (compact.size() / 4);
  if (compact.ends_with("==")) {
    decoded_length -= 2;
  } else if (compact.ends_with('=')) {
    decoded_length -= 1;
  }
  if (decoded_length > kMaxSealedBlobBytes) return std::unexpected(SealError::DecodedTooLarge);

  std::string blob;
  blob.reserve(decoded_length);
  for (size_t group = 0; group < compact.size(); group += 4) {
    const bool last_group = group + 4 == compact.size();
    const char* symbols = compact.data() + group;
    const bool third_pad = symbols[2] == '=';
    const bool fourth_pad = symbols[3] == '=';
    // Padding may stand only at the end of the last group, as "xx==" or "xxx=". "TQ=A" and
    // "TQ==TWFu" are both refused.
    if (symbols[0] == '=' || symbols[1] == '=') return std::unexpected(SealError::InvalidBase64);
    if ((third_pad || fourth_pad) && !last_group) return std::unexpected(SealError::InvalidBase64);
    if (third_pad && !fourth_pad) return std::unexpected(SealError::InvalidBase64);
    const int a = base64_value(symbols[0]);
    const int b = base64_value(symbols[1]);
    const int c = third_pad ? 0 : base64_value(symbols[2]);
    const int d = fourth_pad ? 0 : base64_value(symbols[3]);
    if (a < 0 || b < 0 || c < 0 || d < 0) return std::unexpected(SealError::InvalidBase64);
    // Four 6-bit values make 24 bits. "TWE=" gives 19, 22, 4 and 0, so the value is 0x4D6100 and
    // the bytes "Ma" come out; the padded third byte is left off.
    const unsigned value = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
    blob.push_back(static_cast<char>((value >> 16) & 0xFF));
    if (!third_pad) blob.push_back(static_cast<char>((value >> 8) & 0xFF));
    if (!fourth_pad) blob.push_back(static_cast<char>(value & 0xFF));
  }
  if (blob.empty()) return std::unexpected(SealError::InvalidBase64);
  if (blob.size() > UINT32_MAX) return std::unexpected(SealError::UnprotectFailed);
  return blob;
}

std::expected<std::string, SealError> seal_payload(std::string_view plaintext, const SealingKey& key,
                                                   std::string_view entropy) {
  if (plaintext.empty()) return std::unexpected(SealError::Empty);
  if (plaintext.size() > kMaxSealPlaintextBytes) return std::unexpected(SealError::PlaintextTooLarge);
  // The largest plaintext, 65,536 bytes, makes a blob of 65,565 bytes and a text of 87,420
  // characters, within the limits that decoding applies.
  auto blob = RARARODAR_TRY(encrypt(plaintext, key, entropy));
  if (blob.empty()) return std::unexpected(SealError::ProtectFailed);
  if (blob.size() > kMaxSealedBlobBytes) return std::unexpected(SealError::SealedTooLarge);
  return base64_encode(blob);
}

std::expected<SecretBuffer, SealError> unseal_payload(std::string_view sealed_text, const SealingKey& key,
                                                      std::string_view entropy) {
  auto blob = RARARODAR_TRY(decode_sealed_text(sealed_text));
  return decrypt(blob, key, entropy);
}

std::expected<std::string, SealError> protect_with_key_folder(const std::filesystem::path& key_folder,
                                                              std::string_view plaintext) {
  // Checked before the key is touched, so a refused plaintext never causes a key file to be made.
  if (plaintext.empty()) return std::unexpected(SealError::Empty);
  if (plaintext.size() > kMaxSealPlaintextBytes) return std::unexpected(SealError::PlaintextTooLarge);
  auto key = load_or_create_sealing_key(key_folder);
  if (!key) return std::unexpected(SealError::ProtectFailed);
  return seal_payload(plaintext, *key, kSealEntropy);
}

std::expected<SecretBuffer, SealError> unprotect_with_key_folder(const std::filesystem::path& key_folder,
                                                                 std::string_view sealed_text) {
  // Decoding comes first, so a malformed text reports its own error even when the key is missing.
  auto blob = RARARODAR_TRY(decode_sealed_text(sealed_text));
  // Loads without creating: a newly made key could not open anything sealed earlier.
  auto key = load_sealing_key(key_folder);
  if (!key) return std::unexpected(SealError::UnprotectFailed);
  return decrypt(blob, *key, kSealEntropy);
}

std::expected<std::string, SealError> dpapi_protect(std::string_view plaintext) {
  if (plaintext.empty()) return std::unexpected(SealError::Empty);
  if (plaintext.size() > kMaxSealPlaintextBytes) return std::unexpected(SealError::PlaintextTooLarge);
  auto folder = default_sealing_key_folder();
  if (!folder) return std::unexpected(SealError::ProtectFailed);
  return protect_with_key_folder(*folder, plaintext);
}

std::expected<SecretBuffer, SealError> dpapi_unprotect(std::string_view sealed_text) {
  auto folder = default_sealing_key_folder();
  if (!folder) {
    // Even without a folder the text is decoded, so that a fault in the text is reported ahead of
    // the missing key.
    auto blob = decode_sealed_text(sealed_text);
    return std::unexpected(blob ? SealError::UnprotectFailed : blob.error());
  }
  return unprotect_with_key_folder(*folder, sealed_text);
}

}  // namespace rararodar
