import QtQuick
import QtQuick.Controls
import "../controls"
import Rararodar.Ui
import ".."

// The one-line summary of a clipboard image ("Image W × H") above the image preview.
AppTextField {
    id: field
    property HomePageBase page: null
    readonly property MainWindow main_window: page ? page.main_window : null

    objectName: "clipboard-preview"
    text: page && page.page ? page.page.preview_text : ""
    readonly property bool dark: main_window && main_window.ui_palette ? main_window.ui_palette.palette_dark : false
    color: WindowPalette.of(Window.window).palette_text
    background: TextFieldBox { control: field; shows_value_only: true }
    readOnly: true
    placeholderText: ""
    Accessible.role: Accessible.EditableText
    Accessible.name: text
    Accessible.readOnly: true
}
