import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// Five buttons that append a placeholder to the end of the edited content.
Item {
    id: toolbar
    required property SnippetsPageProperties page
    implicitHeight: buttons.implicitHeight + 16

    function append(token: string): void {
        if (page)
            page.snippet_editor_content = page.snippet_editor_content + token
    }

    RowLayout {
        id: buttons
        x: 8
        y: 8
        width: toolbar.width - 16
        spacing: 4
        Repeater {
            model: [
                {text: "日付", id: "snippet-insert-date", label: "日付プレースホルダーを挿入", token: "{{DATE}}"},
                {text: "時刻", id: "snippet-insert-time", label: "時刻プレースホルダーを挿入", token: "{{TIME}}"},
                {text: "クリップボード", id: "snippet-insert-clipboard", label: "クリップボードプレースホルダーを挿入", token: "{{CLIPBOARD}}"},
                {text: "入力", id: "snippet-insert-input", label: "入力プレースホルダーを挿入", token: "{{INPUT:入力}}"},
                {text: "カーソル", id: "snippet-insert-cursor", label: "カーソルプレースホルダーを挿入", token: "{{CURSOR}}"}
            ]
            delegate: AppButton {
                required property var modelData
                objectName: modelData.id
                text: modelData.text
                accessible_label: modelData.label
                compact: true
                onClicked: toolbar.append(modelData.token)
            }
        }
        Item { Layout.fillWidth: true }
    }
}
