import QtQuick
import Rararodar.Ui

// The bordered box a policy list shows while it has no entry.
Rectangle {
    id: box
    property string text: ""
    property bool dark: false
    property color foreground: WindowPalette.fallback.palette_text
    height: 44
    color: "transparent"
    radius: 4
    border.width: 1
    border.color: WindowPalette.of(Window.window).palette_border

    Text {
        anchors.centerIn: parent
        text: box.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: box.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
