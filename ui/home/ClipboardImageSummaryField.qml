import QtQuick
import QtQuick.Controls
import "../controls"
import ".."

// The one-line summary of a clipboard image ("Image W × H") above the image preview.
AppTextField {
    id: field
    property var page: null
    readonly property MainWindow main_window: page ? page.main_window : null

    objectName: "clipboard-preview"
    text: page && page.page ? page.page.preview_text : ""
    readonly property bool dark: main_window && main_window.ui_palette ? main_window.ui_palette.palette_dark : false
    color: dark ? "#FFFFFF" : "#000000"
    background: Rectangle {
        color: field.dark ? "#2B2B2B" : "#FFFFFF"
        border.color: field.dark ? "#505050" : "#C8C8C8"
        radius: 2
    }
    readOnly: true
    placeholderText: ""
    Accessible.role: Accessible.EditableText
    Accessible.name: text
    Accessible.readOnly: true
}
