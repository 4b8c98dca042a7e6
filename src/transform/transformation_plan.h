#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "transform/transformation_error.h"

namespace rararodar {

// The part of a clipboard item that a transformation consumes.
struct TextInput {
  std::string text;
  friend bool operator==(const TextInput&, const TextInput&) = default;
};
struct HtmlInput {
  std::string html;  // the HTML part of the clipboard document (StartHTML to EndHTML)
  friend bool operator==(const HtmlInput&, const HtmlInput&) = default;
};
struct FilePathsInput {
  std::vector<std::string> paths;
  friend bool operator==(const FilePathsInput&, const FilePathsInput&) = default;
};
struct ImageInput {
  Bgra8Image image;
  friend bool operator==(const ImageInput&, const ImageInput&) = default;
};
using TransformationInput = std::variant<TextInput, HtmlInput, FilePathsInput, ImageInput>;

// Finished plans carry the result; pending ones what the transformation worker still has to do.
struct FinishedText {
  std::string text;
  friend bool operator==(const FinishedText&, const FinishedText&) = default;
};
struct FinishedHtml {
  std::string html;
  std::string plain_text;  // the Markdown source
  friend bool operator==(const FinishedHtml&, const FinishedHtml&) = default;
};
struct FinishedImage {
  Bgra8Image image;
  std::vector<std::byte> png;
  std::string file_name;  // "qrcode.png"
  friend bool operator==(const FinishedImage&, const FinishedImage&) = default;
};
struct PendingOpenUrl {
  std::string url;
  friend bool operator==(const PendingOpenUrl&, const PendingOpenUrl&) = default;
};
struct PendingHtmlPreview {
  std::string document;
  friend bool operator==(const PendingHtmlPreview&, const PendingHtmlPreview&) = default;
};
struct PendingAiPrompt {
  std::string prompt;
  std::string purpose;
  friend bool operator==(const PendingAiPrompt&, const PendingAiPrompt&) = default;
};
struct PendingAiImage {
  std::string prompt;
  std::string purpose;  // "transformation-image-generate"
  friend bool operator==(const PendingAiImage&, const PendingAiImage&) = default;
};
struct PendingCustomAi {
  std::string definition_id;
  TransformationInput input;
  std::string purpose;  // "transformation-custom"
  friend bool operator==(const PendingCustomAi&, const PendingCustomAi&) = default;
};
struct PendingMacro {
  std::string macro_definition_id;  // without "Macro::"
  TransformationInput input;
  friend bool operator==(const PendingMacro&, const PendingMacro&) = default;
};
struct PendingSaveImage {
  std::vector<std::byte> png;
  std::string file_name;  // "image.png"
  friend bool operator==(const PendingSaveImage&, const PendingSaveImage&) = default;
};
struct PendingImageText {
  Bgra8Image image;
  friend bool operator==(const PendingImageText&, const PendingImageText&) = default;
};
struct FailedPlan {
  TransformationError error;
  friend bool operator==(const FailedPlan&, const FailedPlan&) = default;
};

using TransformationPlan =
    std::variant<FinishedText, FinishedHtml, FinishedImage, PendingOpenUrl, PendingHtmlPreview, PendingAiPrompt,
                 PendingAiImage, PendingCustomAi, PendingMacro, PendingSaveImage, PendingImageText, FailedPlan>;

inline bool is_failed_plan(const TransformationPlan& plan) { return std::holds_alternative<FailedPlan>(plan); }

}  // namespace rararodar
