#include "transform/builtin_preparation.h"

#include <algorithm>

#include "common/utf.h"
#include "transform/ai_prompt_templates.h"
#include "transform/html_extraction.h"
#include "transform/html_preview_document.h"
#include "transform/html_to_markdown.h"
#include "transform/markdown_to_html.h"
#include "transform/path_transformations.h"
#include "transform/png_codec.h"
#include "transform/qr_codes.h"
#include "transform/unix_timestamp.h"
#include "transform/url_checks.h"

namespace rararodar {
namespace {

using Tag = TransformationKindTag;

FailedPlan failed(TransformationError error) { return FailedPlan{std::move(error)}; }
FailedPlan rejected(const char* code) { return failed(TransformationError::rejected(code)); }

TransformationPlan from_text_result(TextResult result) {
  if (!result) return failed(TransformationError::rejected(std::move(result.error())));
  return FinishedText{std::move(*result)};
}

TransformationPlan from_text(std::expected<std::string, TransformationError> result) {
  if (!result) return failed(std::move(result.error()));
  return FinishedText{std::move(*result)};
}

bool image_kind(Tag tag) {
  return tag == Tag::CustomAi || tag == Tag::Macro || tag == Tag::QrDecode || tag == Tag::SaveImage ||
         tag == Tag::ImageToTextAi;
}

TransformationPlan prepare_text(const TransformationDescriptor& descriptor, std::string text) {
  const TransformationKind& kind = descriptor.kind;
  switch (kind.tag) {
    case Tag::TextFunction: return from_text_result(kind.text_function(text));
    case Tag::UnixTimestamp: return from_text_result(convert_unix_timestamp(text, kind.local_offset_seconds));
    case Tag::MarkdownToHtml: {
      std::string html = markdown_to_html(text);
      return FinishedHtml{std::move(html), std::move(text)};
    }
    case Tag::OpenUrl: {
      auto url = validate_open_url(text);
      if (!url) return failed(std::move(url.error()));
      return PendingOpenUrl{std::move(*url)};
    }
    case Tag::AiPrompt: {
      AiPromptRequest request = build_ai_prompt(kind.prompt_selector, text);
      return PendingAiPrompt{std::move(request.prompt), std::move(request.purpose)};
    }
    case Tag::AiImageGenerate: return PendingAiImage{std::move(text), std::string(kImageGeneratePurpose)};
    case Tag::QrGenerate: {
      auto rendered = render_qr_code(text, kMaxTransformationImageBytes);
      if (!rendered) return failed(to_transformation_error(rendered.error()));
      return FinishedImage{std::move(rendered->image), std::move(rendered->png), "qrcode.png"};
    }
    default: return rejected("unsupported_input_format");
  }
}

TransformationPlan prepare_markup(const TransformationDescriptor& descriptor, const std::string& markup) {
  switch (descriptor.kind.tag) {
    case Tag::ExtractLinks: return from_text_result(extract_html_links(markup));
    case Tag::HtmlToText: return FinishedText{extract_html_text(markup)};
    case Tag::HtmlToMarkdown: return FinishedText{html_to_markdown(markup)};
    case Tag::HtmlPreview: {
      auto document = build_html_preview_document(markup);
      if (!document) return failed(std::move(document.error()));
      return PendingHtmlPreview{std::move(*document)};
    }
    default: return rejected("unsupported_input_format");
  }
}

TransformationPlan prepare_paths(const TransformationDescriptor& descriptor, const std::vector<std::string>& paths) {
  switch (descriptor.kind.tag) {
    case Tag::PathName: return from_text(file_name_of_path(paths.front()));
    case Tag::PathQuote: return from_text(quote_path(paths.front()));
    case Tag::PathExtension: return from_text(first_path_extension(paths));
    default: return rejected("unsupported_input_format");
  }
}

TransformationPlan prepare_image(const TransformationDescriptor& descriptor, Bgra8Image image) {
  switch (descriptor.kind.tag) {
    case Tag::QrDecode: {
      auto text = read_qr_code(image);
      if (!text) return failed(to_transformation_error(text.error()));
      return FinishedText{std::move(*text)};
    }
    case Tag::SaveImage: {
      auto png = encode_png(image);
      if (!png) return failed(std::move(png.error()));
      return PendingSaveImage{std::move(*png), "image.png"};
    }
    case Tag::ImageToTextAi: return PendingImageText{std::move(image)};
    default: return rejected("unsupported_input_format");
  }
}

}  // namespace

uint8_t input_bit(const TransformationInput& input) {
  switch (input.index()) {
    case 0: return kAcceptsText;
    case 1: return kAcceptsHtml;
    case 2: return kAcceptsFilePaths;
    default: return kAcceptsImage;
  }
}

bool descriptor_accepts(const TransformationDescriptor& descriptor, const TransformationInput& input) {
  if ((descriptor.accepted_inputs & input_bit(input)) == 0) return false;
  if (const auto* text = std::get_if<TextInput>(&input)) return !text->text.empty();
  if (const auto* html = std::get_if<HtmlInput>(&input)) return !html->html.empty();
  if (const auto* files = std::get_if<FilePathsInput>(&input)) return descriptor_accepts_paths(descriptor, files->paths);
  return descriptor_accepts_image(descriptor);
}

bool descriptor_accepts_paths(const TransformationDescriptor& descriptor, std::span<const std::string> paths) {
  if (descriptor.kind.tag != Tag::PathExtension) return !paths.empty();
  return std::ranges::any_of(paths, [](const std::string& path) { return extension_of_path(path).has_value(); });
}

bool descriptor_accepts_image(const TransformationDescriptor& descriptor) { return image_kind(descriptor.kind.tag); }

std::expected<void, TransformationError> check_input_size(const TransformationInput& input) {
  uint64_t size = 0;
  uint64_t limit = kMaxTransformationInputBytes;
  if (const auto* text = std::get_if<TextInput>(&input)) {
    size = text->text.size();
  } else if (const auto* html = std::get_if<HtmlInput>(&input)) {
    size = html->html.size();
  } else if (const auto* files = std::get_if<FilePathsInput>(&input)) {
    for (const std::string& path : files->paths) {
      if (!is_valid_utf8(path)) return std::unexpected(TransformationError::rejected("invalid_path_encoding"));
      if (__builtin_add_overflow(size, path.size(), &size)) {
        return std::unexpected(TransformationError::input_too_large());
      }
    }
  } else {
    size = std::get<ImageInput>(input).image.pixels().size();
    limit = kMaxTransformationImageBytes;
  }
  if (size > limit) return std::unexpected(TransformationError::input_too_large());
  return {};
}

TransformationPlan prepare_builtin_transformation(const TransformationDescriptor& descriptor,
                                                  TransformationInput input) {
  if ((descriptor.accepted_inputs & input_bit(input)) == 0) return rejected("unsupported_input_format");
  const auto* files = std::get_if<FilePathsInput>(&input);
  if (files == nullptr || !files->paths.empty()) {
    if (auto size = check_input_size(input); !size) return failed(std::move(size.error()));
  }
  if (!descriptor_accepts(descriptor, input)) return rejected("invalid_input");
  if (descriptor.kind.tag == Tag::CustomAi || descriptor.kind.tag == Tag::Macro) {
    return rejected("runtime_definition_required");
  }
  switch (descriptor.kind.tag) {
    case Tag::ExtractLinks:
    case Tag::HtmlToText:
    case Tag::HtmlToMarkdown:
    case Tag::HtmlPreview:
      if (const auto* text = std::get_if<TextInput>(&input)) return prepare_markup(descriptor, text->text);
      if (const auto* html = std::get_if<HtmlInput>(&input)) return prepare_markup(descriptor, html->html);
      return rejected("unsupported_input_format");
    case Tag::PathName:
    case Tag::PathExtension:
    case Tag::PathQuote:
      if (files != nullptr) return prepare_paths(descriptor, files->paths);
      return rejected("unsupported_input_format");
    case Tag::QrDecode:
    case Tag::SaveImage:
    case Tag::ImageToTextAi:
      if (auto* image = std::get_if<ImageInput>(&input)) return prepare_image(descriptor, std::move(image->image));
      return rejected("unsupported_input_format");
    default:
      if (auto* text = std::get_if<TextInput>(&input)) return prepare_text(descriptor, std::move(text->text));
      return rejected("unsupported_input_format");
  }
}

}  // namespace rararodar
