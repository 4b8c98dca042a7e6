import QtQuick
import ".."

// For test automation only: runs the macro saved last through the accessible press action.
Item {
    width: 1
    height: 1
    opacity: 0
    Item {
        objectName: "macro-execute-button"
        width: 1
        height: 1
        Accessible.role: Accessible.Button
        Accessible.name: "保存したマクロをテスト実行"
        Accessible.onPressAction: {
            const page = Window.window ? (Window.window as MainWindow).macro_editor_page : null
            if (!page)
                return
            page.raise_run_macro_requested("Safe", false, page.macro_test_run_id)
        }
    }
}
