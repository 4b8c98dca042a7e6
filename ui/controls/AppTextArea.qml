import QtQuick
import QtQuick.Controls

// The program's multi-line text area: the toolkit's, with the text context menu.
TextArea {
    id: area
    TextEditMenu { field: area }
}
