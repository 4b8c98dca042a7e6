import QtQuick

// A ListRowButton that shows its `text` as a label in place of an icon.
ListRowButton {
    id: row_button

    // The label, placed as a compact AppButton places it (centred between its paddings).
    Text {
        objectName: "app_button_label"
        visible: row_button.text !== ""
        readonly property real content_available: row_button.width - 2 * row_button.padding
        x: row_button.padding + Math.max(0, (content_available - width) / 2)
        y: 3
        width: Math.min(implicitWidth, content_available)
        height: row_button.height - 6
        text: row_button.text
        textFormat: Text.PlainText
        color: row_button.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
