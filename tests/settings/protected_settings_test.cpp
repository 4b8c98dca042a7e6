#include "common/digest.h"
#include "settings/protected_settings.h"
#include "settings/settings_reader.h"
#include "secret_test_support.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rararodar {
namespace {

using test::document_of;
using test::TempFolder;
using test::TestSealer;

class ProtectedFieldsTest : public ::testing::Test {
 protected:
  std::string seal(std::string_view plain) { return sealer_.protect(plain).value(); }

  TempFolder folder_;
  TestSealer sealer_{folder_.path() / "state" / "rararodar"};
};

TEST_F(ProtectedFieldsTest, PrepareKeepsClearsAndSeals) {
  const std::string stored = seal("sk-stored-key");
  const SettingsDocument document = document_of(R"({"OpenAIApiKey": ")" + stored + R"(", "GeminiApiKey": null})");
  sealer_.unprotect_calls = 0;

  // Keep gives the stored text as it is and never opens it.
  EXPECT_EQ(prepare_protected_field(document, "OpenAIApiKey", SecretSettingUpdate::keep(), sealer_).value(), stored);
  EXPECT_EQ(prepare_protected_field(document, "GeminiApiKey", SecretSettingUpdate::keep(), sealer_).value(), std::nullopt);
  EXPECT_EQ(prepare_protected_field(document, "AnthropicApiKey", SecretSettingUpdate::keep(), sealer_).value(), std::nullopt);
  EXPECT_EQ(sealer_.unprotect_calls, 0);
  EXPECT_EQ(prepare_protected_field(document, "OpenAIApiKey", SecretSettingUpdate::clear(), sealer_).value(), std::nullopt);

  auto sealed = prepare_protected_field(document, "GeminiApiKey", SecretSettingUpdate::set(SecretBuffer("sk-new-key")), sealer_);
  ASSERT_TRUE(sealed.has_value() && sealed->has_value());
  EXPECT_EQ((*sealed)->find("sk-new-key"), std::string::npos);
  EXPECT_EQ(sealer_.unprotect(**sealed).value().view(), "sk-new-key");

  const SettingsDocument wrong_type = document_of(R"({"OpenAIApiKey": 5})");
  EXPECT_EQ(prepare_protected_field(wrong_type, "OpenAIApiKey", SecretSettingUpdate::keep(), sealer_).error(),
            ProtectedFieldError::ReadFailed);
  sealer_.fail_protect = true;
  EXPECT_EQ(prepare_protected_field(document, "GeminiApiKey", SecretSettingUpdate::set(SecretBuffer("k")), sealer_).error(),
            ProtectedFieldError::SealFailed);
}

TEST_F(ProtectedFieldsTest, SetProtectedFieldsWritesAllGivenKeys) {
  const SettingsDocument document = document_of(R"({"OpenAIApiKey": "old", "Other": 1})");
  const std::vector<ProtectedFieldText> fields = {{"GeminiApiKey", "sealed-g"}, {"OpenAIApiKey", std::nullopt}};
  auto updated = set_protected_fields(document, fields);
  ASSERT_TRUE(updated.has_value());
  EXPECT_EQ(updated->root["GeminiApiKey"], "sealed-g");
  EXPECT_EQ(updated->root["OpenAIApiKey"], "");
  EXPECT_EQ(updated->root["Other"], 1);
  EXPECT_EQ(updated->general, document.general);

  const std::vector<ProtectedFieldText> not_protected = {{"GeminiApiKey", "x"}, {"ThemeMode", "Dark"}};
  EXPECT_EQ(set_protected_fields(document, not_protected).error(), SettingsError::invalid_value("SecretField"));
  SettingsDocument array_root{{}, nlohmann::json::array()};
  EXPECT_EQ(set_protected_fields(array_root, fields).error(), SettingsError::not_object());
}

TEST_F(ProtectedFieldsTest, VerificationTable) {
  const std::string sealed_a = seal("sk-a");
  const SettingsDocument previous = document_of(R"({"OpenAIApiKey": ")" + sealed_a + R"("})");
  const SettingsDocument same = previous;
  const SettingsDocument resealed = document_of(R"({"OpenAIApiKey": ")" + seal("sk-a") + R"("})");
  const SettingsDocument cleared = document_of(R"({"OpenAIApiKey": ""})");
  const SettingsDocument other_key = document_of(R"({"OpenAIApiKey": ")" + seal("sk-b") + R"("})");
  const SettingsDocument garbage = document_of(R"({"OpenAIApiKey": "bm90IHNlYWxlZA=="})");
  const SettingsDocument wrong_type = document_of(R"({"OpenAIApiKey": 1})");

  struct Case {
    const char* name;
    const SettingsDocument& saved;
    SecretSettingUpdate update;
    bool verified;
  };
  const std::vector<Case> cases = {
      {"keep, same text", same, SecretSettingUpdate::keep(), true},
      {"keep, same secret sealed anew", resealed, SecretSettingUpdate::keep(), false},
      {"keep, cleared", cleared, SecretSettingUpdate::keep(), false},
      {"keep, unreadable", wrong_type, SecretSettingUpdate::keep(), false},
      {"clear, empty", cleared, SecretSettingUpdate::clear(), true},
      {"clear, still set", same, SecretSettingUpdate::clear(), false},
      {"set, that secret", resealed, SecretSettingUpdate::set(SecretBuffer("sk-a")), true},
      {"set, another secret", other_key, SecretSettingUpdate::set(SecretBuffer("sk-a")), false},
      {"set, prefix of the stored secret", same, SecretSettingUpdate::set(SecretBuffer("sk-")), false},
      {"set, empty", cleared, SecretSettingUpdate::set(SecretBuffer("sk-a")), false},
      {"set, not a sealed text", garbage, SecretSettingUpdate::set(SecretBuffer("not sealed")), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verify_protected_field(c.saved, previous, "OpenAIApiKey", c.update, sealer_), c.verified) << c.name;
  }
  // Keep compares against the previous document: both without a value verify.
  EXPECT_TRUE(verify_protected_field(cleared, document_of("{}"), "GeminiApiKey", SecretSettingUpdate::keep(), sealer_));
}

TEST_F(ProtectedFieldsTest, GlobalConsentValues) {
  auto first = new_global_macro_consent();
  auto second = new_global_macro_consent();
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->size(), 79u);
  EXPECT_TRUE(first->view().starts_with(kGlobalConsentTag));
  const std::string_view guid = first->view().substr(43);
  EXPECT_EQ(guid[8], '-');
  EXPECT_EQ(guid.find_first_of("abcdef"), std::string_view::npos);
  EXPECT_NE(first->view(), second->view());
  auto identity = check_global_consent_value(first->view());
  ASSERT_TRUE(identity.has_value());
  EXPECT_NE(identity, check_global_consent_value(second->view()));
  const Sha256Digest digest = sha256(first->view());
  EXPECT_EQ(std::memcmp(identity->data(), digest.data(), 16), 0);

  EXPECT_EQ(check_global_consent_value(kGlobalConsentTag), std::nullopt);
  EXPECT_EQ(check_global_consent_value("other.tag.that.is.not.the.consent.tag.v1:0000"), std::nullopt);

  // Stored and read back.
  const SettingsDocument stored = document_of(R"({"AdvancedMacroProcessGlobalConsent": ")" + seal(first->view()) + R"("})");
  EXPECT_TRUE(has_global_macro_consent(stored, sealer_));
  EXPECT_EQ(read_global_macro_consent(stored, sealer_), identity);

  TempFolder other_user;
  const SettingsDocument foreign = document_of(R"({"AdvancedMacroProcessGlobalConsent": ")" +
                                               KeyFolderSecretProtector(other_user.path() / "k").protect(first->view()).value() + R"("})");
  const std::vector<std::pair<const char*, SettingsDocument>> not_consent = {
      {"tag alone", document_of(R"({"AdvancedMacroProcessGlobalConsent": ")" + seal(kGlobalConsentTag) + R"("})")},
      {"other content", document_of(R"({"AdvancedMacroProcessGlobalConsent": ")" + seal("sk-something-else-entirely-long-enough-to-pass-the-length-check") + R"("})")},
      {"sealed for another user", foreign},
      {"absent", document_of("{}")},
      {"null", document_of(R"({"AdvancedMacroProcessGlobalConsent": null})")},
      {"empty", document_of(R"({"AdvancedMacroProcessGlobalConsent": ""})")},
      {"number", document_of(R"({"AdvancedMacroProcessGlobalConsent": 7})")},
      {"not sealed", document_of(R"({"AdvancedMacroProcessGlobalConsent": "plain"})")},
  };
  for (const auto& [name, document] : not_consent) {
    EXPECT_FALSE(has_global_macro_consent(document, sealer_)) << name;
    EXPECT_EQ(read_global_macro_consent(document, sealer_), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace rararodar
