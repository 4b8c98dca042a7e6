import QtQuick
import ".."

// The history tooltip's line for an image that is loading or cannot be shown.
Text {
    required property MainWindow main_window
    objectName: "history-image-tooltip-state"
    x: 0
    y: 0
    width: Math.min(main_window.width - 32, 500)
    height: Math.min(main_window.height - 48, 300)
    text: main_window.history_tooltip_image_state === "pending" ? "画像を読み込んでいます" : "画像を表示できません"
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    maximumLineCount: 1
    color: main_window.ui_palette.palette_text
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
