import QtQuick

// The macro editor's form-level error or progress line: one line of fixed red in both schemes.
Text {
    property var main_window: null
    objectName: "macro-form-error"
    text: main_window ? main_window.macro_form_error : ""
    textFormat: Text.PlainText
    color: "#C42B1C"
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
