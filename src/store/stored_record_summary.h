#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace rararodar {

// Texts and flags that the history list derives from a stored clipboard data record as it stands in the
// document. A key holding another JSON type than the one tested for counts as absent.

// True when some "UnknownFormats" element names an image format (format 2, 8 or 17, or an image name).
bool has_image_unknown_format(const nlohmann::json& record);

// True when the record holds something that can go back to the clipboard.
bool has_restorable_content(const nlohmann::json& record);

// An empty "FilePathsData" array means no files: the writer stores an absent list as [].
bool has_stored_file_paths(const nlohmann::json& record);

// "テキスト", "HTML", "画像" and "ファイル" for the parts present, joined by " + "; "不明" for none.
std::string clipboard_kind_label(const nlohmann::json& record);

// One "--- Text ---", "--- HTML ---", "--- Image ---" and "--- Files ---" section per part present, or the
// unknown formats when there is none of those; sections separated by an empty line.
std::string render_clipboard_detail_text(const nlohmann::json& record);

}  // namespace rararodar
