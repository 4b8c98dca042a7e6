import QtQuick
import QtQuick.Controls
import Rararodar.Ui

// The program's single-line text field: the toolkit's, with the text context menu, drawn in the window's
// field colours (the toolkit's own box stays light in the dark scheme). A field that draws its own box
// replaces the background.
TextField {
    id: field
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    color: enabled ? palette_record.palette_editor_text : palette_record.palette_disabled_text
    placeholderTextColor: palette_record.palette_editor_placeholder
    selectionColor: palette_record.palette_accent
    selectedTextColor: palette_record.palette_accent_foreground
    background: TextFieldBox { control: field }
    TextEditMenu { field: field }
    // The role alone reports every text as editable to assistive technology, a read-only one included.
    Accessible.editable: !readOnly
}
