import QtQuick
import Rararodar.Ui

// The box of the program's text fields and areas, in the window's field colours: its frame marks the focus.
// A field that only shows a value (the home page's detail line) sits in the page's own colours and shows no
// cursor: its frame, 2 px with the keys, is the one sign of the focus.
Rectangle {
    required property Item control
    property bool shows_value_only: false
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    implicitWidth: 120
    implicitHeight: 24
    radius: 2
    color: shows_value_only ? palette_record.palette_surface : palette_record.palette_editor_field
    border.width: shows_value_only && control.activeFocus ? 2 : 1
    border.color: control.activeFocus ? palette_record.palette_editor_focus
                  : shows_value_only ? palette_record.palette_border : palette_record.palette_editor_border
}
