import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"
import "../settings"

// Edits one allowed network destination. The fields are the main window's values, written by whoever
// opened the dialog; Save checks only that the name and the pattern are filled in, the save handler checks
// the pattern and the methods and keeps the dialog open with its message when they do not pass.
ModalFrame {
    id: dialog
    objectName: "network_policy_editor_root"
    required property MacroPageProperties page

    readonly property string title: page.network_policy_editor_index < 0 ? "許可済み通信先" : "許可済み通信先の編集"

    card_name: "network-policy-editor"
    card_label: title
    card_width: Math.max(Math.min(width - 32, 700), 0)
    card_height: Math.max(Math.min(height - 32, 500), 0)
    first_focus: name_field
    onCancelled: cancel_clicked()

    function save_clicked(): void {
        const w = main_window
        if (w.network_policy_editor_name === "" || w.network_policy_editor_url_pattern === "") {
            page.network_policy_error = "表示名とURL パターンを入力してください。"
            return
        }
        page.raise_save_network_policy_requested(page.network_policy_editor_index, w.network_policy_editor_name,
                                                 w.network_policy_editor_url_pattern, w.network_policy_editor_methods,
                                                 w.network_policy_editor_skip_confirmation)
    }

    function cancel_clicked(): void {
        page.network_policy_editor_visible = false
    }

    ColumnLayout {
        x: 24
        y: 24
        width: dialog.card_width - 48
        height: dialog.card_height - 48
        spacing: 12

        Text {
            objectName: "network_policy_editor_title"
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText
            font.pixelSize: 24
            font.weight: 600
            color: dialog.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        FieldLabel { text: "表示名" }
        AppTextField {
            id: name_field
            objectName: "network-policy-name"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            placeholderText: "例: Gemini API"
            Accessible.name: "表示名"
        }
        SettingsLink {
            control: name_field; control_property: "text"
            holder: dialog.main_window; holder_property: "network_policy_editor_name"
        }
        FieldLabel { text: "URL パターン" }
        AppTextField {
            id: url_field
            objectName: "network-policy-url"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            placeholderText: "例: https://api.example.com/v1/*"
            Accessible.name: "URL パターン"
        }
        SettingsLink {
            control: url_field; control_property: "text"
            holder: dialog.main_window; holder_property: "network_policy_editor_url_pattern"
        }
        FieldLabel { text: "許可メソッド" }
        AppTextField {
            id: methods_field
            objectName: "network-policy-methods"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            placeholderText: "例: GET,POST"
            Accessible.name: "許可メソッド"
        }
        SettingsLink {
            control: methods_field; control_property: "text"
            holder: dialog.main_window; holder_property: "network_policy_editor_methods"
        }
        Text {
            objectName: "network_policy_editor_help"
            Layout.fillWidth: true
            text: "*、?、完全一致を使用できます。http:// はループバックアドレスのみです。旧Hostパターンも読み込みます。"
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: dialog.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CheckBox {
            id: skip_option
            objectName: "network-policy-skip-confirmation"
            Layout.minimumHeight: 20
            text: "一致時は確認を省略"
            palette.windowText: dialog.foreground
            Accessible.role: Accessible.CheckBox
            Accessible.name: text
        }
        SettingsLink {
            control: skip_option; control_property: "checked"
            holder: dialog.main_window; holder_property: "network_policy_editor_skip_confirmation"
        }
        Text {
            objectName: "network-policy-error"
            visible: dialog.page.network_policy_error !== ""
            Layout.fillWidth: true
            text: dialog.page.network_policy_error
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: dialog.colors.error_text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.fillHeight: true; Layout.fillWidth: true }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "network-policy-save"
                text: "保存"
                primary: true
                onClicked: dialog.save_clicked()
            }
            AppButton {
                objectName: "network-policy-cancel"
                text: "キャンセル"
                onClicked: dialog.cancel_clicked()
            }
        }
    }

    component FieldLabel: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: dialog.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
