#include "transform/transformation_table.h"

#include "common/try.h"

#include <array>
#include <vector>

#include "transform/case_conversion.h"
#include "transform/color_code.h"
#include "transform/json_text_format.h"
#include "transform/text_encodings.h"

namespace rararodar {
namespace {

struct LegacyAliases {
  std::string_view id;
  std::string_view full_class_name;
  std::string_view short_class_name;
};

constexpr std::array<LegacyAliases, 36> kLegacyAliases = {{
    {"text.base64.encode", "Rararodar.Transformations.Base64EncodeTransformation", "Base64EncodeTransformation"},
    {"text.base64.decode", "Rararodar.Transformations.Base64DecodeTransformation", "Base64DecodeTransformation"},
    {"text.json.format", "Rararodar.Transformations.JsonFormatTransformation", "JsonFormatTransformation"},
    {"text.url.encode", "Rararodar.Transformations.DevUtils.UrlEncodeTransformation", "UrlEncodeTransformation"},
    {"text.url.decode", "Rararodar.Transformations.DevUtils.UrlDecodeTransformation", "UrlDecodeTransformation"},
    {"text.html.encode", "Rararodar.Transformations.DevUtils.HtmlEncodeTransformation", "HtmlEncodeTransformation"},
    {"text.html.decode", "Rararodar.Transformations.DevUtils.HtmlDecodeTransformation", "HtmlDecodeTransformation"},
    {"text.jwt.decode", "Rararodar.Transformations.DevUtils.JwtDecodeTransformation", "JwtDecodeTransformation"},
    {"text.case.upper", "Rararodar.Transformations.DevUtils.ToUpperCaseTransformation", "ToUpperCaseTransformation"},
    {"text.case.camel", "Rararodar.Transformations.DevUtils.ToCamelCaseTransformation", "ToCamelCaseTransformation"},
    {"text.case.pascal", "Rararodar.Transformations.DevUtils.ToPascalCaseTransformation", "ToPascalCaseTransformation"},
    {"text.case.snake", "Rararodar.Transformations.DevUtils.ToSnakeCaseTransformation", "ToSnakeCaseTransformation"},
    {"text.case.kebab", "Rararodar.Transformations.DevUtils.ToKebabCaseTransformation", "ToKebabCaseTransformation"},
    {"text.color.convert", "Rararodar.Transformations.DevUtils.ColorCodeTransformation", "ColorCodeTransformation"},
    {"path.extension.extract", "Rararodar.Transformations.FileExtensionOnlyTransformation", "FileExtensionOnlyTransformation"},
    {"path.name.extract", "Rararodar.Transformations.FileNameOnlyTransformation", "FileNameOnlyTransformation"},
    {"path.quote", "Rararodar.Transformations.QuotePathTransformation", "QuotePathTransformation"},
    {"html.links.extract", "Rararodar.Transformations.Html.ExtractLinksTransformation", "ExtractLinksTransformation"},
    {"html.text.extract", "Rararodar.Transformations.Html.HtmlToTextTransformation", "HtmlToTextTransformation"},
    {"html.markdown.convert", "Rararodar.Transformations.Html.HtmlToMarkdownTransformation", "HtmlToMarkdownTransformation"},
    {"text.markdown.html", "Rararodar.Transformations.Html.MarkdownToHtmlTransformation", "MarkdownToHtmlTransformation"},
    {"text.url.open", "Rararodar.Transformations.Html.OpenUrlTransformation", "OpenUrlTransformation"},
    {"html.browser.preview", "Rararodar.Transformations.Html.OpenInBrowserTransformation", "OpenInBrowserTransformation"},
    {"text.translate.english.ai", "Rararodar.Transformations.TranslateToEnglishTransformation", "TranslateToEnglishTransformation"},
    {"text.image.generate.ai", "Rararodar.Transformations.AI.TextToImageTransformation", "TextToImageTransformation"},
    {"ai.custom", "Rararodar.Transformations.AI.CustomAIMagicTransformation", "CustomAIMagicTransformation"},
    {"macro.clipboard", "Rararodar.Transformations.Macros.ClipboardMacroTransformation", "ClipboardMacroTransformation"},
    {"text.translate.japanese.ai", "Rararodar.Transformations.TranslateToJapaneseTransformation", "TranslateToJapaneseTransformation"},
    {"text.summarize.ai", "Rararodar.Transformations.AI.SummarizeTransformation", "SummarizeTransformation"},
    {"text.proofread.ai", "Rararodar.Transformations.AI.ProofreadTransformation", "ProofreadTransformation"},
    {"text.code.explain.ai", "Rararodar.Transformations.AI.ExplainCodeTransformation", "ExplainCodeTransformation"},
    {"text.qr.generate", "Rararodar.Transformations.QrCodeTransformation", "QrCodeTransformation"},
    {"image.qr.decode", "Rararodar.Transformations.QrCodeDecodeTransformation", "QrCodeDecodeTransformation"},
    {"image.save", "Rararodar.Transformations.SaveAsImageTransformation", "SaveAsImageTransformation"},
    {"image.text.ai", "Rararodar.Transformations.ImageToTextTransformation", "ImageToTextTransformation"},
    {"text.unix.convert", "Rararodar.Transformations.DevUtils.UnixTimestampTransformation", "UnixTimestampTransformation"},
}};

struct JapaneseTitle {
  std::string_view id;
  std::string_view title;
};

constexpr std::array<JapaneseTitle, 9> kJapaneseTitles = {{
    {"text.url.encode", "URLエンコード"},
    {"text.url.decode", "URLデコード"},
    {"text.jwt.decode", "JWTデコード"},
    {"text.json.format", "JSON整形"},
    {"text.html.encode", "HTML実体参照に変換"},
    {"text.html.decode", "HTML実体参照を復元"},
    {"text.base64.encode", "Base64エンコード"},
    {"text.base64.decode", "Base64デコード"},
    {"text.color.convert", "カラーコード変換"},
}};

[[nodiscard]] TextResult base64_encode_function(std::string_view text) { return encode_base64_text(text); }
[[nodiscard]] TextResult upper_case_function(std::string_view text) { return to_upper_snake_case(text); }
[[nodiscard]] TextResult camel_case_function(std::string_view text) { return to_camel_case(text); }
[[nodiscard]] TextResult pascal_case_function(std::string_view text) { return to_pascal_case(text); }
[[nodiscard]] TextResult snake_case_function(std::string_view text) { return to_snake_case(text); }
[[nodiscard]] TextResult kebab_case_function(std::string_view text) { return to_kebab_case(text); }

TransformationKind text_function(TextFunction function) {
  return {TransformationKindTag::TextFunction, function, 0, 0};
}
TransformationKind ai_prompt(uint8_t selector) { return {TransformationKindTag::AiPrompt, nullptr, 0, selector}; }
TransformationKind plain(TransformationKindTag tag) { return {tag, nullptr, 0, 0}; }

std::vector<TransformationDescriptor> static_descriptors() {
  return {
      {"text.base64.encode", "Base64 encode", text_function(base64_encode_function), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.base64.decode", "Base64 decode", text_function(decode_base64_text), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.json.format", "Format JSON", text_function(format_json_text), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.url.encode", "URL encode", text_function(url_encode_text), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.url.decode", "URL decode", text_function(url_decode_text), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.html.encode", "HTML entity encode", text_function(html_entity_encode), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.html.decode", "HTML entity decode", text_function(html_entity_decode), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.jwt.decode", "Decode JWT", text_function(decode_jwt), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.case.upper", "UPPER_CASE", text_function(upper_case_function), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.case.camel", "camelCase", text_function(camel_case_function), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.case.pascal", "PascalCase", text_function(pascal_case_function), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.case.snake", "snake_case", text_function(snake_case_function), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.case.kebab", "kebab-case", text_function(kebab_case_function), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.color.convert", "Color code conversion", text_function(convert_color), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"path.extension.extract", "拡張子のみコピー", plain(TransformationKindTag::PathExtension), kAcceptsFilePaths, ClipboardDataKind::FilePaths, ClipboardDataKind::Text},
      {"path.name.extract", "ファイル名のみコピー", plain(TransformationKindTag::PathName), kAcceptsFilePaths, ClipboardDataKind::FilePaths, ClipboardDataKind::Text},
      {"path.quote", "パスを引用符で囲む", plain(TransformationKindTag::PathQuote), kAcceptsFilePaths, ClipboardDataKind::FilePaths, ClipboardDataKind::Text},
      {"html.links.extract", "リンク抽出", plain(TransformationKindTag::ExtractLinks), kAcceptsText | kAcceptsHtml, ClipboardDataKind::Html, ClipboardDataKind::Text},
      {"html.text.extract", "プレーンテキスト (整形済み)", plain(TransformationKindTag::HtmlToText), kAcceptsText | kAcceptsHtml, ClipboardDataKind::Html, ClipboardDataKind::Text},
      {"html.markdown.convert", "Markdownに変換", plain(TransformationKindTag::HtmlToMarkdown), kAcceptsText | kAcceptsHtml, ClipboardDataKind::Html, ClipboardDataKind::Text},
      {"text.markdown.html", "HTMLに変換", plain(TransformationKindTag::MarkdownToHtml), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Html},
      {"text.url.open", "ブラウザで開く", plain(TransformationKindTag::OpenUrl), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"html.browser.preview", "プレビューを表示 (HTML)", plain(TransformationKindTag::HtmlPreview), kAcceptsText | kAcceptsHtml, ClipboardDataKind::Html, ClipboardDataKind::Html},
      {"text.translate.english.ai", "英語に翻訳 (AI)", ai_prompt(0), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.image.generate.ai", "画像を生成 (AI)", plain(TransformationKindTag::AiImageGenerate), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Image},
      {"ai.custom", "カスタム AI", plain(TransformationKindTag::CustomAi), kAcceptsAll, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"macro.clipboard", "クリップボード マクロ", plain(TransformationKindTag::Macro), kAcceptsAll, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.translate.japanese.ai", "日本語に翻訳 (AI)", ai_prompt(1), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.summarize.ai", "要約 (AI)", ai_prompt(2), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.proofread.ai", "校正 (AI)", ai_prompt(3), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.code.explain.ai", "コード解説 (AI)", ai_prompt(4), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Text},
      {"text.qr.generate", "QRコード生成", plain(TransformationKindTag::QrGenerate), kAcceptsText, ClipboardDataKind::Text, ClipboardDataKind::Image},
      {"image.qr.decode", "QRコード読み取り", plain(TransformationKindTag::QrDecode), kAcceptsImage, ClipboardDataKind::Image, ClipboardDataKind::Text},
      {"image.save", "画像ファイルとして保存", plain(TransformationKindTag::SaveImage), kAcceptsImage, ClipboardDataKind::Image, ClipboardDataKind::FilePaths},
      {"image.text.ai", "画像からテキストを抽出", plain(TransformationKindTag::ImageToTextAi), kAcceptsImage, ClipboardDataKind::Image, ClipboardDataKind::Text},
  };
}

}  // namespace

std::optional<std::pair<std::string_view, std::string_view>> legacy_aliases_for(std::string_view id) {
  for (const LegacyAliases& entry : kLegacyAliases) {
    if (entry.id == id) return std::pair{entry.full_class_name, entry.short_class_name};
  }
  return std::nullopt;
}

std::expected<void, TransformationError> insert_transformation_descriptor(BuiltinTransformationMaps& maps,
                                                                         TransformationDescriptor descriptor) {
  if (maps.descriptors.contains(descriptor.id)) {
    return std::unexpected(TransformationError{TransformationErrorKind::DuplicateId, descriptor.id});
  }
  std::vector<std::string> alias_texts = {descriptor.id};
  if (auto legacy = legacy_aliases_for(descriptor.id)) {
    alias_texts.emplace_back(legacy->first);
    alias_texts.emplace_back(legacy->second);
  }
  for (const std::string& text : alias_texts) {
    if (maps.aliases.contains(text)) {
      return std::unexpected(TransformationError{TransformationErrorKind::DuplicateAlias, text});
    }
  }
  const std::string id = descriptor.id;
  maps.descriptors.emplace(id, std::move(descriptor));
  for (std::string& text : alias_texts) maps.aliases.emplace(std::move(text), id);
  return {};
}

std::expected<BuiltinTransformationMaps, TransformationError> register_builtin_transformations(
    int32_t local_offset_seconds) {
  if (local_offset_seconds < -kMaxLocalOffsetSeconds || local_offset_seconds > kMaxLocalOffsetSeconds) {
    return std::unexpected(TransformationError::rejected("invalid_local_offset"));
  }
  BuiltinTransformationMaps maps;
  for (TransformationDescriptor& descriptor : static_descriptors()) {
    RARARODAR_TRY(insert_transformation_descriptor(maps, std::move(descriptor)));
  }
  TransformationDescriptor unix_time{"text.unix.convert",
                                     "Unix timestamp conversion",
                                     {TransformationKindTag::UnixTimestamp, nullptr, local_offset_seconds, 0},
                                     kAcceptsText,
                                     ClipboardDataKind::Text,
                                     ClipboardDataKind::Text};
  RARARODAR_TRY(insert_transformation_descriptor(maps, std::move(unix_time)));
  return maps;
}

std::string transformation_display_name(std::string_view id, std::string_view fallback) {
  for (const JapaneseTitle& entry : kJapaneseTitles) {
    if (entry.id == id) return std::string(entry.title);
  }
  return std::string(fallback);
}

}  // namespace rararodar
