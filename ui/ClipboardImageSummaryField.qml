import QtQuick
import QtQuick.Controls

// The one-line summary of a clipboard image ("Image W × H") above the image preview.
TextField {
    id: field
    property var page: null
    readonly property var main_window: page ? page.main_window : null

    objectName: "clipboard-preview"
    text: main_window ? main_window.preview_text : ""
    readOnly: true
    placeholderText: ""
    Accessible.role: Accessible.EditableText
    Accessible.name: text
    Accessible.readOnly: true
}
