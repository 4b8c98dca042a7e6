/*
 * Exercises the sealing of secrets into Base64 text and their opening: size limits, altered input,
 * the state of the key file and use by several processes. The SealingTest fixture makes a key in a
 * temporary state folder for each test, and many checks pass that key straight to seal_payload and
 * unseal_payload. Others name the key folder instead, so that what a test does to the key file
 * shows in the result. Two tests start the probe program through run_shell with XDG_STATE_HOME set
 * to the temporary state folder, which makes the processes share one key file. seal_by_hand builds
 * blobs with OpenSSL to reach cases that seal_payload refuses to produce.
 */
#include "support/temp_folder.h"
#include "common/base64.h"
#include "common/digest.h"
#include "platform/secret_sealing.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// A failed seal becomes an empty string, which cannot be mistaken for a result: one byte of
// plaintext already makes a 30-byte blob, so 40 Base64 characters.
std::string sealed_or_empty(const std::expected<std::string, SealError>& sealed) {
  return sealed ? *sealed : std::string();
}

struct ProcessResult {
  // -1 when the shell could not be started or was ended by a signal.
  int exit_code;
  // Standard output only, without its trailing newlines, so that it can be compared with a digest
  // or opened directly.
  std::string output;
};

// popen hands the command to the shell, so redirections, loops and variable assignments work, and
// callers have to quote the paths they put in.
ProcessResult run_shell(const std::string& command) {
  ProcessResult result{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // pclose waits for the shell to end. The loop above has read to end of file by then, so the
  // command is not cut off while it still writes.
  const int status = ::pclose(pipe);
  // WEXITSTATUS has a meaning only for a process that exited by itself, hence the WIFEXITED test
  // first.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
  return result;
}

// The stream is closed on return, so a process started afterwards finds the bytes in the file.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A sealed text made here rather than by the sealing code, in its layout (version 1, 12-byte nonce,
// ciphertext, 16-byte tag, the entropy as additional data), so that it can hold more bytes than the
// sealing code accepts.
std::string seal_by_hand(std::string_view plaintext, const SealingKey& key) {
  constexpr size_t kNonce = 12;
  constexpr size_t kTag = 16;
  // For a plaintext of 65,537 bytes this is 1 + 12 + 65,537 + 16 = 65,566 bytes, which stays below
  // the limit on decoded bytes.
  std::string blob(1 + kNonce + plaintext.size() + kTag, '\0');
  blob[0] = 1;
  // A fixed nonce, 0x40 to 0x4B, gives the same text for the same plaintext and key on each run.
  for (size_t i = 0; i < kNonce; ++i) blob[1 + i] = static_cast<char>(0x40 + i);
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  // Ciphertext starts at offset 13. GCM adds no padding, so the tag goes right behind it, at
  // offset 13 + plaintext.size().
  unsigned char* ciphertext = out + 1 + kNonce;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  // The order is that of GCM in OpenSSL: choose the cipher, set the nonce length, then give key
  // and nonce. The additional data goes in before the plaintext, with a null output pointer, and
  // the tag can be fetched only after the final step. The first failing call ends the chain, and a
  // context that could not be allocated is caught before it is used.
  const bool ok =
      context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.bytes().data()),
                         out + 1) == 1 &&
      EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kSealEntropy.data()),
                        static_cast<int>(kSealEntropy.size())) == 1 &&
      EVP_EncryptUpdate(context.get(), ciphertext, &length, reinterpret_cast<const unsigned char*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), ciphertext + length, &length) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTag, ciphertext + plaintext.size()) == 1;
  return ok ? base64_encode(std::string_view(blob)) : std::string();
}

class SealingTest : public ::testing::Test {
 protected:
  // state/rararodar is the folder the program picks when XDG_STATE_HOME names the state folder, so
  // dpapi_protect and the probe process find this same key. Nothing here creates the two levels;
  // load_or_create_sealing_key has to.
  void SetUp() override {
    key_folder_ = folder_.path() / "state" / "rararodar";
    auto key = load_or_create_sealing_key(key_folder_);
    ASSERT_TRUE(key.has_value());
    // Reached only with a key in hand: a failed ASSERT leaves SetUp, and GoogleTest then skips the
    // test body.
    key_ = std::move(*key);
  }

  // Opens with the fixture's key and the usual entropy, so the text is the only thing that varies
  // between callers.
  std::expected<SecretBuffer, SealError> open(std::string_view text) const {
    return unseal_payload(text, key_, kSealEntropy);
  }

  rararodar::test::TempFolder folder_;
  fs::path key_folder_;
  // Held in memory, so it still seals and opens after a test has changed, moved or replaced the
  // key file.
  SealingKey key_;
};

TEST_F(SealingTest, RoundTripsEverySizeWithinTheLimits) {
  // Sizes 1, 2 and 3 make blobs of 30, 31 and 32 bytes, which covers the three Base64 endings: no
  // padding, "==" and "=".
  for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{47}, kMaxSealPlaintextBytes}) {
    std::string plaintext(size, '\0');
    // 31 is odd, so 256 bytes in a row take each byte value once. The largest size therefore holds
    // zero bytes too, the first at i = 231, and would come back short if anything treated it as a
    // C string.
    for (size_t i = 0; i < size; ++i) plaintext[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    auto sealed = seal_payload(plaintext, key_, kSealEntropy);
    ASSERT_TRUE(sealed.has_value()) << size;
    EXPECT_EQ(sealed->size() % 4, 0u);
    auto opened = open(*sealed);
    ASSERT_TRUE(opened.has_value()) << size;
    EXPECT_EQ(opened->view(), plaintext) << size;
  }
}

TEST_F(SealingTest, RefusesEmptyAndOversizedPlaintext) {
  EXPECT_EQ(seal_payload("", key_, kSealEntropy).error(), SealError::Empty);
  // One byte past the largest size that the round trip test accepts.
  EXPECT_EQ(seal_payload(std::string(kMaxSealPlaintextBytes + 1, 'x'), key_, kSealEntropy).error(),
            SealError::PlaintextTooLarge);
  // The same two refusals have to come through the call that fetches the key itself, with the same
  // error codes and not ProtectFailed.
  EXPECT_EQ(protect_with_key_folder(key_folder_, "").error(), SealError::Empty);
  EXPECT_EQ(protect_with_key_folder(key_folder_, std::string(kMaxSealPlaintextBytes + 1, 'x')).error(),
            SealError::PlaintextTooLarge);
}

// Under one GCM key, two messages with the same nonce reveal the XOR of their plaintexts, so equal
// input must not give equal output.
TEST_F(SealingTest, EachSealUsesAFreshNonce) {
  const std::string first = sealed_or_empty(seal_payload("sk-same-secret", key_, kSealEntropy));
  const std::string second = sealed_or_empty(seal_payload("sk-same-secret", key_, kSealEntropy));
  // Without this check a failed first seal would pass both comparisons below, since an empty
  // string differs from any sealed text and contains no secret.
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find("sk-same-secret"), std::string::npos);
}

TEST_F(SealingTest, AnyAlteredBitFailsToOpen) {
  // 24 bytes, so the blob has 53: version at 0, nonce at 1 to 12, ciphertext at 13 to 36, tag at
  // 37 to 52. The indexes below touch both ends of the nonce and of the tag.
  const std::string plaintext = "sk-test-0123456789abcdef";
  auto sealed = seal_payload(plaintext, key_, kSealEntropy);
  ASSERT_TRUE(sealed.has_value());
  // Bits are flipped in the decoded blob and encoded again. The text stays valid Base64, so the
  // refusal comes from the opening step and not from the decoder.
  auto blob = base64_decode(*sealed);
  ASSERT_TRUE(blob.has_value());
  // Version byte, nonce, ciphertext and tag.
  for (size_t index : {size_t{0}, size_t{1}, size_t{12}, size_t{13}, size_t{20}, blob->size() - 16, blob->size() - 1}) {
    for (int bit : {0, 7}) {
      // A new copy for each flip keeps the difference at exactly one bit; flips would otherwise
      // add up.
      auto altered = *blob;
      altered[index] ^= std::byte(1u << bit);
      EXPECT_EQ(open(base64_encode(altered)).error(), SealError::UnprotectFailed) << index << ":" << bit;
    }
  }
  // 52 bytes remain, still more than version, nonce and tag need together, so the blob is not
  // refused merely for being too short to hold them.
  auto truncated = *blob;
  truncated.pop_back();
  EXPECT_EQ(open(base64_encode(truncated)).error(), SealError::UnprotectFailed);
}

TEST_F(SealingTest, OtherKeyOrOtherEntropyFailsToOpen) {
  auto sealed = seal_payload("sk-test-key", key_, kSealEntropy);
  ASSERT_TRUE(sealed.has_value());

  rararodar::test::TempFolder other;
  auto other_key = load_or_create_sealing_key(other.path() / "rararodar");
  ASSERT_TRUE(other_key.has_value());
  EXPECT_EQ(unseal_payload(*sealed, *other_key, kSealEntropy).error(), SealError::UnprotectFailed);
  EXPECT_EQ(unprotect_with_key_folder(other.path() / "rararodar", *sealed).error(), SealError::UnprotectFailed);

  // The entropy is additional data covered by the tag, so the right key does not help when it
  // differs. The lines below check the other direction.
  EXPECT_EQ(unseal_payload(*sealed, key_, "rararodar.secrets.v2").error(), SealError::UnprotectFailed);
  auto sealed_other_entropy = seal_payload("sk-test-key", key_, "rararodar.secrets.v2");
  ASSERT_TRUE(sealed_other_entropy.has_value());
  EXPECT_EQ(open(*sealed_other_entropy).error(), SealError::UnprotectFailed);

  // A folder without a key opens nothing and makes no key.
  rararodar::test::TempFolder empty;
  EXPECT_EQ(unprotect_with_key_folder(empty.path() / "rararodar", *sealed).error(), SealError::UnprotectFailed);
  EXPECT_FALSE(fs::exists(empty.path() / "rararodar" / kSealingKeyFileName));
}

TEST_F(SealingTest, SealedTextRules) {
  // 15 bytes of plaintext make a 44-byte blob: the Base64 text ends in one "=".
  const std::string sealed = sealed_or_empty(seal_payload("sk-012345678901", key_, kSealEntropy));
  ASSERT_EQ(sealed.size() % 4, 0u);
  // third_pad_only and spare_bits below rewrite the last two or three characters and rely on
  // exactly one "=" at the end.
  ASSERT_TRUE(sealed.ends_with("=") && !sealed.ends_with("=="));

  std::string broken_lines;
  // substr clips at the end of the text: the 44-byte blob gives 60 characters, so one piece with
  // CRLF behind it.
  for (size_t i = 0; i < sealed.size(); i += 76) broken_lines += sealed.substr(i, 76) + "\r\n";
  std::string url_safe = sealed;
  url_safe[0] = '-';
  std::string underscore = sealed;
  underscore[1] = '_';
  std::string padding_in_middle = sealed;
  // Index 5 lies in the second group of four, with more groups after it, where padding is not
  // allowed.
  padding_in_middle[5] = '=';
  // Two characters go and two come, so the length stays a multiple of four and only the place of
  // the "=" is wrong.
  std::string third_pad_only = sealed.substr(0, sealed.size() - 2) + "=A";
  // The last data symbol before "=" carries two bits that hold no data: they are ignored.
  std::string spare_bits = sealed;
  const char last_symbol = spare_bits[spare_bits.size() - 2];
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The alphabet is in value order, so the XOR flips the lowest of the symbol's six bits: "I" (8)
  // becomes "J" (9), and the decoded bytes stay the same.
  spare_bits[spare_bits.size() - 2] = alphabet[alphabet.find(last_symbol) ^ 1];
  const std::string by_hand = seal_by_hand("sk-012345678901", key_);
  const std::string content_over_limit = seal_by_hand(std::string(kMaxSealPlaintextBytes + 1, 'k'), key_);
  // An empty text would be judged Blank, and a failed OpenSSL call would look like a wrong error
  // code in the cases below.
  ASSERT_FALSE(by_hand.empty());
  ASSERT_FALSE(content_over_limit.empty());

  struct Case {
    const char* name;
    std::string text;
    std::optional<SealError> error;  // none: opens
  };
  // Each size case passes the earlier limits so that just one check can refuse it. The mostly
  // blank text has 163,841 characters, one too many, which shows that length is measured before
  // whitespace is dropped. 131,076 characters fit as text but decode to 98,307 bytes, three over
  // the limit. The 65,566-byte blob fits both limits and authenticates, so only the plaintext size
  // is left to refuse.
  const std::vector<Case> cases = {
      {"plain", sealed, std::nullopt},
      {"lines of 76 with CRLF", broken_lines, std::nullopt},
      {"surrounded by spaces and tabs", "  \t" + sealed + "\n ", std::nullopt},
      {"unused low bits set", spare_bits, std::nullopt},
      {"sealed outside the sealing code", by_hand, std::nullopt},
      {"empty", "", SealError::Blank},
      {"only spaces and line breaks", "  \r\n \n\t ", SealError::Blank},
      {"ideographic space only", "\u3000", SealError::Blank},
      {"form feed inside", sealed.substr(0, 8) + "\f" + sealed.substr(8), SealError::InvalidBase64},
      {"unpadded", sealed.substr(0, sealed.size() - 1), SealError::InvalidBase64},
      {"url-safe minus", url_safe, SealError::InvalidBase64},
      {"url-safe underscore", underscore, SealError::InvalidBase64},
      {"padding in a middle group", padding_in_middle, SealError::InvalidBase64},
      {"third padded, fourth not", third_pad_only, SealError::InvalidBase64},
      {"padding in first positions", "AAAA==AA", SealError::InvalidBase64},
      {"only padding", "====", SealError::InvalidBase64},
      {"not UTF-8", "\xff\xfe\xfd\xfc", SealError::InvalidBase64},
      {"well-formed but not a blob", "c2stdGVzdC1rZXk=", SealError::UnprotectFailed},
      {"one byte", "AA==", SealError::UnprotectFailed},
      {"too long even if mostly spaces", std::string(kMaxSealedTextBytes - 8, ' ') + "AAAAAAAA" + " ",
       SealError::SealedTooLarge},
      {"decodes past the blob limit", std::string(131'076, 'A'), SealError::DecodedTooLarge},
      {"opens to 65,537 bytes", content_over_limit, SealError::PlaintextTooLarge},
  };
  for (const auto& c : cases) {
    auto opened = open(c.text);
    if (!c.error) {
      // GoogleTest evaluates the streamed message only when the assertion fails, so error() is not
      // called on a result that holds a value.
      ASSERT_TRUE(opened.has_value()) << c.name << " " << seal_error_name(opened.error());
      // The texts that open share this plaintext, so a new case with no error has to be sealed
      // from it too.
      EXPECT_EQ(opened->view(), "sk-012345678901") << c.name;
    } else {
      ASSERT_FALSE(opened.has_value()) << c.name;
      EXPECT_EQ(opened.error(), *c.error) << c.name;
    }
  }
  // At the limits exactly: 163,840 bytes of text and 98,304 decoded bytes are not refused for size.
  EXPECT_EQ(open(std::string(kMaxSealedTextBytes - 4, ' ') + "AAAA").error(), SealError::UnprotectFailed);
  // 131,072 / 4 * 3 is exactly 98,304. UnprotectFailed in place of DecodedTooLarge shows that the
  // text got past the size checks.
  EXPECT_EQ(open(std::string(131'072, 'A')).error(), SealError::UnprotectFailed);
}

TEST_F(SealingTest, KeyFileIsPrivateAndOutsideTheDataFolder) {
  const fs::path key_path = key_folder_ / kSealingKeyFileName;
  struct stat info {};
  // lstat reports on the name itself; stat would follow a symbolic link and describe its target.
  ASSERT_EQ(::lstat(key_path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  ASSERT_EQ(::lstat(key_folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The default folder follows XDG_STATE_HOME and is not the data folder of the program.
  const std::string saved_state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  // Both values are copied into strings because the setenv calls below may invalidate what getenv
  // returned.
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_STATE_HOME", (folder_.path() / "state").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder_.path() / "data").c_str(), 1);
  auto folder = default_sealing_key_folder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, key_folder_);
  // dpapi_protect is given no key or folder. That key_ opens its result proves it used the key
  // file in the default folder.
  auto sealed = dpapi_protect("sk-user-key");
  ASSERT_TRUE(sealed.has_value());
  auto opened = unseal_payload(*sealed, key_, kSealEntropy);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->view(), "sk-user-key");
  EXPECT_FALSE(fs::exists(folder_.path() / "data"));
  ASSERT_EQ(::chmod((*folder / kSealingKeyFileName).c_str(), 0640), 0);
  // Called without a folder, the description looks at the default one, where the key has just
  // become readable by the group.
  EXPECT_NE(describe_seal_failure(SealError::UnprotectFailed).find(" can be read by other users"), std::string::npos);
  ASSERT_EQ(::chmod((*folder / kSealingKeyFileName).c_str(), 0600), 0);
  ::setenv("XDG_STATE_HOME", "relative/state", 1);
  ::setenv("HOME", folder_.path().c_str(), 1);
  // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules ask, and the folder
  // falls back to .local/state under HOME.
  EXPECT_EQ(default_sealing_key_folder().value(), folder_.path() / ".local" / "state" / "rararodar");
  ::setenv("HOME", saved_home.c_str(), 1);
  if (saved_state.empty()) {
    ::unsetenv("XDG_STATE_HOME");
  } else {
    ::setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
  }
}

// Each step puts one flaw in the key's place, checks the refusal and clears the flaw before the
// next, so the order of the steps matters.
TEST_F(SealingTest, RefusesAKeyFileThatOthersCouldReadOrThatIsALink) {
  const fs::path key_path = key_folder_ / kSealingKeyFileName;
  auto sealed = seal_payload("sk-test", key_, kSealEntropy);
  ASSERT_TRUE(sealed.has_value());

  ASSERT_EQ(::chmod(key_path.c_str(), 0644), 0);
  // load_sealing_key names the exact reason, while the calls that take a folder fold it into
  // UnprotectFailed or ProtectFailed.
  EXPECT_EQ(load_sealing_key(key_folder_).error(), SealingKeyError::ReadableByOthers);
  EXPECT_EQ(unprotect_with_key_folder(key_folder_, *sealed).error(), SealError::UnprotectFailed);
  EXPECT_EQ(protect_with_key_folder(key_folder_, "sk-test").error(), SealError::ProtectFailed);
  // The user learns why and what to do, not the bare code.
  EXPECT_EQ(describe_seal_failure(SealError::UnprotectFailed, key_folder_),
            "UnprotectFailed: the sealing key " + key_path.string() +
                " can be read by other users: make it private with chmod 600; or remove it, and enter the stored "
                "keys and consents again");
  ASSERT_EQ(::chmod(key_path.c_str(), 0600), 0);
  // The description inspects the key file at the time of the call: with the mode repaired, the
  // same error code gets no explanation.
  EXPECT_EQ(describe_seal_failure(SealError::UnprotectFailed, key_folder_), "UnprotectFailed");

  // A second name for the key could sit where others reach it.
  const fs::path other_name = key_folder_ / "other-name";
  ASSERT_EQ(::link(key_path.c_str(), other_name.c_str()), 0);
  EXPECT_EQ(load_sealing_key(key_folder_).error(), SealingKeyError::HardLinked);
  EXPECT_EQ(protect_with_key_folder(key_folder_, "sk-test").error(), SealError::ProtectFailed);
  fs::remove(other_name);
  // With the second name gone the link count is back to one and the key loads, so the refusal left
  // the file intact.
  ASSERT_TRUE(load_sealing_key(key_folder_));

  const fs::path moved = folder_.path() / "moved.key";
  fs::rename(key_path, moved);
  // The link leads to a complete key with mode 0600, so being a link is its only flaw.
  fs::create_symlink(moved, key_path);
  EXPECT_EQ(load_sealing_key(key_folder_).error(), SealingKeyError::Unsafe);
  // A refused key must not be replaced by a new one either, as texts sealed with the old key would
  // no longer open.
  EXPECT_EQ(protect_with_key_folder(key_folder_, "sk-test").error(), SealError::ProtectFailed);
  fs::remove(key_path);

  // Five bytes in place of 32. The mode is set to 0600 below, as ReadableByOthers could otherwise
  // be reported for a file made under a common umask.
  write_file(key_path, "short");
  ::chmod(key_path.c_str(), 0600);
  EXPECT_EQ(load_sealing_key(key_folder_).error(), SealingKeyError::Unsafe);
  fs::remove(key_path);

  // A FIFO in the key's place must not hold the caller until a writer comes.
  ASSERT_EQ(::mkfifo(key_path.c_str(), 0600), 0);
  EXPECT_EQ(load_sealing_key(key_folder_).error(), SealingKeyError::Unsafe);
  EXPECT_EQ(protect_with_key_folder(key_folder_, "sk-test").error(), SealError::ProtectFailed);
}

TEST_F(SealingTest, AnotherProcessOfTheSameUserOpensWhatThisOneSealed) {
  // Written before a command, the assignment holds for that command alone and leaves the
  // environment of the test process unchanged.
  const std::string env = "XDG_STATE_HOME='" + (folder_.path() / "state").string() + "' ";
  const std::string probe = std::string(SEALING_PROBE);
  const std::string secret = "sk-probe-9f8e7d6c5b4a";

  // Sealed here, opened there.
  const fs::path sealed_file = folder_.path() / "sealed.txt";
  write_file(sealed_file, sealed_or_empty(seal_payload(secret, key_, kSealEntropy)));
  auto opened = run_shell(env + probe + " unseal < '" + sealed_file.string() + "'");
  EXPECT_EQ(opened.exit_code, 0);
  // The probe prints only a digest, so equality with the digest of the secret shows that it opened
  // the right bytes.
  EXPECT_EQ(opened.output, sha256_hex(secret));
  EXPECT_EQ(opened.output.find(secret), std::string::npos);

  // Sealed there, opened here.
  const fs::path plain_file = folder_.path() / "plain.txt";
  write_file(plain_file, secret);
  auto sealed = run_shell(env + probe + " seal '" + plain_file.string() + "'");
  ASSERT_EQ(sealed.exit_code, 0);
  EXPECT_EQ(sealed.output.find(secret), std::string::npos);
  auto back = open(sealed.output);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->view(), secret);
}

TEST(SealingKeyRace, ProcessesMakingTheFirstKeyTogetherAgreeOnOne) {
  rararodar::test::TempFolder folder;
  const fs::path plain_file = folder.path() / "plain.txt";
  write_file(plain_file, "sk-race");
  const std::string env = "XDG_STATE_HOME='" + (folder.path() / "state").string() + "' ";
  // Eight probes run in the background at once and write sealed.1 to sealed.8 into the test
  // folder. A bare wait returns 0 however they ended, so a failed seal shows up only when its file
  // is opened below.
  std::string command = "cd '" + folder.path().string() + "' && for i in 1 2 3 4 5 6 7 8; do " + env +
                        std::string(SEALING_PROBE) + " seal plain.txt > sealed.$i & done; wait";
  ASSERT_EQ(run_shell(command).exit_code, 0);
  // load_sealing_key never stands in with a new key here: the probes must have left one behind.
  auto key = load_sealing_key(folder.path() / "state" / "rararodar");
  ASSERT_TRUE(key.has_value());
  for (int i = 1; i <= 8; ++i) {
    std::ifstream in(folder.path() / ("sealed." + std::to_string(i)));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One key has to open all eight texts. A probe that sealed with a key that lost the race would
    // fail here. The newline printed after each text is ignored as whitespace.
    auto opened = unseal_payload(text, *key, kSealEntropy);
    ASSERT_TRUE(opened.has_value()) << i;
    EXPECT_EQ(opened->view(), "sk-race");
  }
  // No temporary key file is left behind.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(folder.path() / "state" / "rararodar")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace rararodar
