/*
 * Returns the licence notices as one string literal, so the view stays valid for the whole run.
 */
#include "app/window/license_notices.h"

namespace rararodar {

std::string_view license_notices_text() {
  // Line breaks in a raw literal are part of the text: a blank line between table rows would end
  // the Markdown table.
  return R"(# ライセンス情報

Rararodar は次のライブラリとデータを利用しています。各著作権者に感謝します。

| ライブラリ | ライセンス |
|---|---|
| Qt 6 (Core, Gui, Qml, Quick, Quick Controls, Widgets) | GNU LGPL v3 |
| nlohmann/json | MIT License |
| OpenSSL | Apache License 2.0 |
| libspng | BSD 2-Clause License |
| zlib | zlib License |
| zxing-cpp | Apache License 2.0 |
| pugixml | MIT License |
| ICU | Unicode License v3 |
| Tesseract OCR と学習データ (eng, jpn) | Apache License 2.0 |
| Leptonica | BSD 2-Clause License |
| libxcb, xcb-util-keysyms | MIT License |
| Fontconfig | MIT License |
| Noto Sans CJK | SIL Open Font License 1.1 |
| bubblewrap | GNU LGPL v2 or later |

各ライセンスの全文は、システムの /usr/share/doc/<パッケージ名>/copyright にあります。
)";
}

}  // namespace rararodar
