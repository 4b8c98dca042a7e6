import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// Asks for the value of a snippet's input placeholder; OK repeats the waiting copy with it.
ModalFrame {
    id: backdrop
    objectName: "snippet_input_backdrop"
    required property SnippetsPageProperties page
    readonly property bool window_alive: main_window !== null

    card_name: "snippet-input-dialog"
    keys_known_to_window: true
    card_label: "スニペット入力"
    card_x: (width - card_width) * 0.5
    card_y: (height - 210) * 0.5
    card_width: Math.min(width - 32, 420)
    card_height: 210
    first_focus: value_field
    onCancelled: cancel()

    function cancel(): void {
        if (!window_alive)
            return
        page.snippet_input_dialog_visible = false
        page.snippet_input_snippet_id = ""
        page.snippet_input_value = ""
    }
    function accept(): void {
        if (!window_alive)
            return
        page.snippet_input_dialog_visible = false
        page.snippet_input_submitted = true
        page.raise_copy_snippet_requested(page.snippet_input_snippet_id, page.snippet_input_paste)
    }

    ColumnLayout {
        x: 22
        y: 22
        width: backdrop.card_width - 44
        height: 210 - 44
        spacing: 12
        Text {
            text: "スニペット入力"
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: 600
            color: backdrop.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "snippet-input-label"
            text: backdrop.window_alive ? backdrop.page.snippet_input_prompt : ""
            textFormat: Text.PlainText
            color: backdrop.foreground
            Layout.fillWidth: true
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppTextField {
            id: value_field
            objectName: "snippet-input-value"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            text: backdrop.window_alive ? backdrop.page.snippet_input_value : ""
            onTextEdited: if (backdrop.window_alive) backdrop.page.snippet_input_value = text
            // Return in the field confirms as OK does.
            onAccepted: backdrop.accept()
            Accessible.name: backdrop.window_alive ? backdrop.page.snippet_input_prompt : ""
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "snippet-input-accept"
                text: "OK"
                primary: true
                Layout.preferredWidth: 100
                Layout.maximumWidth: 100
                onClicked: backdrop.accept()
            }
            AppButton {
                objectName: "snippet-input-cancel"
                text: "キャンセル"
                Layout.preferredWidth: 100
                Layout.maximumWidth: 100
                Layout.rightMargin: 8
                onClicked: backdrop.cancel()
            }
        }
    }
}
