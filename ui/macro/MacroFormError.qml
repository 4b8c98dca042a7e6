import QtQuick
import Rararodar.Ui

// The macro editor's form-level error or progress line, in fixed red in both schemes; a long one wraps.
Text {
    property MacroEditorPageProperties page: null
    objectName: "macro-form-error"
    text: page ? page.macro_form_error : ""
    textFormat: Text.PlainText
    color: WindowPalette.of(Window.window).palette_error
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
