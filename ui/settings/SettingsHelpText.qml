import QtQuick
import Rararodar.Ui

// A help text of the settings page: wrapped to the width it is given, so the rows below move down by
// however many lines it takes.
Text {
    property bool dark: false
    font.pixelSize: 12
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    readonly property var colors: SettingsGeometry.colors(dark)
    color: colors.help_text
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
