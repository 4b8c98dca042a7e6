import QtQuick
import QtQuick.Controls
import ".."

// For test automation only: shows the definition id of the macro saved last, read-only. Drawn clear rather
// than at opacity 0, which would leave it out of the accessibility tree.
Item {
    width: 1
    height: 1
    clip: true
    TextField {
        objectName: "macro-definition-id"
        width: 1
        height: 1
        color: "transparent"
        background: null
        readOnly: true
        text: Window.window ? (Window.window as MainWindow).macro_editor_page.macro_test_run_id : ""
        Accessible.role: Accessible.EditableText
        Accessible.name: "保存したマクロの定義 ID"
        Accessible.readOnly: true
    }
}
