import QtQuick
import QtQuick.Controls
import Rararodar.Ui

// The program's multi-line text area: the toolkit's, with the text context menu, drawn in the window's
// field colours like AppTextField. An area for prose sets `tab_moves_focus`: Tab and Shift+Tab then move along
// the focus chain instead of typing a tab character.
TextArea {
    id: area
    property bool tab_moves_focus: false
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    color: enabled ? palette_record.palette_editor_text : palette_record.palette_disabled_text
    placeholderTextColor: palette_record.palette_editor_placeholder
    selectionColor: palette_record.palette_accent
    selectedTextColor: palette_record.palette_accent_foreground
    background: TextFieldBox { control: area }
    TextEditMenu { field: area }
    // The role alone reports every text as editable to assistive technology, a read-only one included.
    Accessible.editable: !readOnly
    Keys.onPressed: (event) => {
        if (!tab_moves_focus || (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab))
            return
        const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
        nextItemInFocusChain(forward).forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }
}
