import QtQuick
import Rararodar.Ui

// The message the last save left for one hotkey field: one line, shown exactly as held.
Text {
    property bool dark: false
    wrapMode: Text.NoWrap
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    readonly property var colors: SettingsGeometry.colors(dark)
    color: colors.error_text
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
