import QtQuick
import Rararodar.Ui

// The box of the program's text fields and areas, in the window's field colours: its frame marks the focus.
Rectangle {
    required property Item control
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    implicitWidth: 120
    implicitHeight: 24
    radius: 2
    color: palette_record.palette_editor_field
    border.color: control.activeFocus ? palette_record.palette_editor_focus : palette_record.palette_editor_border
}
