import QtQuick
import ".."

// The history tooltip's text: wrapped at words and cut with an ellipsis where the box ends.
Text {
    required property MainWindow main_window
    objectName: "history_tooltip_content_text"
    x: 12
    y: 10
    width: Math.min(main_window.width - 32, 500) - 24
    height: Math.min(main_window.height - 48, 300) - 20
    text: main_window.history_tooltip_format_text
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    elide: Text.ElideRight
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    color: main_window.ui_palette.palette_text
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
