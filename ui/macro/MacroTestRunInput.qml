import QtQuick
import QtQuick.Controls
import ".."

// For test automation only: shows the definition id of the macro saved last, read-only.
Item {
    width: 1
    height: 1
    opacity: 0
    TextField {
        objectName: "macro-definition-id"
        width: 1
        height: 1
        readOnly: true
        text: Window.window ? (Window.window as MainWindow).macro_editor_page.macro_test_run_id : ""
        Accessible.role: Accessible.EditableText
        Accessible.name: "保存したマクロの定義 ID"
        Accessible.readOnly: true
    }
}
