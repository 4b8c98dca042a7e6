import QtQuick
import Rararodar.Ui

// A notice that stays until what it tells of is over: wrapped, in the error red of both schemes, present
// only while its text is not empty.
Text {
    visible: text !== ""
    height: visible ? implicitHeight : 0
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: WindowPalette.of(Window.window).palette_error
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
