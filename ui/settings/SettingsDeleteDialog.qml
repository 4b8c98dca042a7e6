import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// Asks before a custom AI command or a macro is deleted. The custom AI id wins when both are set.
// "いいえ" takes the focus as soon as the dialog shows, so a quick Enter keeps the item.
ModalFrame {
    id: dialog
    objectName: "settings_delete_dialog_root"

    readonly property bool for_command: main_window.custom_ai_page.custom_ai_delete_target_id !== ""

    card_name: "settings-delete-dialog"
    card_label: "削除の確認"
    card_width: Math.min(width - 32, 440)
    card_height: content.implicitHeight + 40
    first_focus: cancel_button
    onCancelled: main_window.cancel_settings_delete()

    function confirm(): void {
        if (for_command) {
            main_window.custom_ai_page.raise_delete_custom_ai_command_requested(
                main_window.custom_ai_page.custom_ai_delete_target_id)
            main_window.settings_focus_target = "custom-ai-add"
        } else {
            main_window.delete_macro_requested(main_window.macro_delete_target_id)
            main_window.settings_focus_target = "macro-add"
        }
        main_window.custom_ai_page.custom_ai_delete_target_id = ""
        main_window.macro_delete_target_id = ""
    }

    ColumnLayout {
        id: content
        x: 20
        y: 20
        width: dialog.card_width - 40
        spacing: 20

        Text {
            objectName: "settings_delete_title"
            Layout.fillWidth: true
            text: "削除の確認"
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: 600
            color: dialog.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "settings_delete_message"
            Layout.fillWidth: true
            text: (dialog.for_command ? "コマンド" : "マクロ") + "「" + dialog.main_window.settings_delete_name
                  + "」を削除してもよろしいですか？"
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: dialog.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                id: confirm_button
                objectName: "settings-delete-confirm"
                text: "はい"
                primary: true
                onClicked: dialog.confirm()
            }
            AppButton {
                id: cancel_button
                objectName: "settings-delete-cancel"
                text: "いいえ"
                onClicked: dialog.main_window.cancel_settings_delete()
            }
        }
    }
}
