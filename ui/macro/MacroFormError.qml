import QtQuick

// The macro editor's form-level error or progress line, in fixed red in both schemes; a long one wraps.
Text {
    property var main_window: null
    objectName: "macro-form-error"
    text: main_window ? main_window.macro_form_error : ""
    textFormat: Text.PlainText
    color: "#C42B1C"
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
