import QtQuick
import QtQuick.Controls

// The program's multi-line text area: the toolkit's, with the text context menu. An area for prose sets
// `tab_moves_focus`: Tab and Shift+Tab then move along the focus chain instead of typing a tab character.
TextArea {
    id: area
    property bool tab_moves_focus: false
    TextEditMenu { field: area }
    Keys.onPressed: (event) => {
        if (!tab_moves_focus || (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab))
            return
        const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
        nextItemInFocusChain(forward).forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }
}
