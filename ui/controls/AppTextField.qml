import QtQuick
import QtQuick.Controls

// The program's single-line text field: the toolkit's, with the text context menu.
TextField {
    id: field
    TextEditMenu { field: field }
}
