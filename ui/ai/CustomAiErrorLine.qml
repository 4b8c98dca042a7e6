import QtQuick
import QtQuick.Layouts
import Rararodar.Ui

// One error line of the custom AI editor: present only while its text is not empty, one line, clipped
// at its right edge, in the same red in both schemes.
Loader {
    id: line
    property string text: ""
    property string line_id: ""

    active: text !== ""
    visible: active
    Layout.fillWidth: true
    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
    sourceComponent: Text {
        objectName: line.line_id
        width: line.width
        text: line.text
        textFormat: Text.PlainText
        color: WindowPalette.of(Window.window).palette_error
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
