import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// Asks before an allowed command or network destination is deleted. Everything it shows and changes lives
// in the main window: the kind ("network", anything else is a command), the row index and the name.
// "いいえ" takes the focus as soon as the dialog shows, so a quick Enter keeps the entry.
ModalFrame {
    id: dialog
    objectName: "policy_delete_dialog_root"
    required property MacroPageProperties page

    readonly property bool for_network: main_window.policy_delete_kind === "network"

    card_name: "policy-delete-dialog"
    card_label: "削除の確認"
    card_width: Math.min(width - 32, 460)
    card_height: 190
    first_focus: cancel_button
    onCancelled: close()

    function close(): void {
        main_window.policy_delete_kind = ""
        page.policy_delete_index = -1
    }

    function confirm(): void {
        if (for_network)
            page.raise_delete_network_policy_requested(page.policy_delete_index)
        else
            page.raise_delete_command_policy_requested(page.policy_delete_index)
        close()
    }

    ColumnLayout {
        x: 20
        y: 20
        width: dialog.card_width - 40
        height: dialog.card_height - 40
        spacing: 20

        Text {
            objectName: "policy_delete_title"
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
            objectName: "policy_delete_message"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: "許可済み" + (dialog.for_network ? "通信先" : "コマンド") + "「"
                  + dialog.main_window.policy_delete_name + "」を削除してもよろしいですか？"
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideRight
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
                objectName: "policy-delete-confirm"
                text: "はい"
                primary: true
                onClicked: dialog.confirm()
            }
            AppButton {
                id: cancel_button
                objectName: "policy-delete-cancel"
                text: "いいえ"
                onClicked: dialog.close()
            }
        }
    }
}
