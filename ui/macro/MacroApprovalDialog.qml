import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// The first-run approval of one macro definition: the definition's id, its capabilities and the hash of
// the exact definition that asked. "この定義を承認" hands the id to the logic, which grants the definition
// only while its hash is still the one shown; "キャンセル" and Esc close without approving.
ModalFrame {
    id: dialog
    property MacroApprovalDialogProperties page: null
    readonly property bool window_alive: main_window !== null && page !== null

    card_name: "macro-definition-approval-dialog"
    keys_known_to_window: true
    card_label: "マクロの初回承認"
    card_width: Math.min(width - 32, 680)
    card_height: Math.min(height - 32, 340)
    // The keys are the dialog's from the start; a stray Return cancels rather than approves.
    first_focus: cancel_button
    onCancelled: cancel()

    // The id goes first: closing lets a waiting question in, which must not lose its id to this one's clearing.
    function cancel(): void {
        if (!window_alive)
            return
        page.macro_approval_definition_id = ""
        page.macro_approval_dialog_visible = false
    }
    function approve(): void {
        if (window_alive)
            page.raise_approve_macro_definition_requested(page.macro_approval_definition_id)
    }

    component Line: Text {
        textFormat: Text.PlainText
        color: dialog.foreground
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ColumnLayout {
        x: 22
        y: 22
        width: dialog.card_width - 44
        height: dialog.card_height - 44
        spacing: 14

        Line {
            text: "マクロの初回承認"
            font.pixelSize: 20
            font.weight: 600
        }
        Line {
            objectName: "macro_approval_explanation"
            text: "このマクロは外部プロセスまたはネットワークを利用します。現在の定義を承認すると、定義の変更・承認取消・上級者モード無効化まで再確認せず実行します。実行時の権限検査は毎回行います。"
            wrapMode: Text.Wrap
        }
        Line {
            objectName: "macro-definition-approval-id"
            text: "定義 ID: " + (dialog.window_alive ? dialog.page.macro_approval_definition_id : "")
            elide: Text.ElideRight
        }
        Line {
            objectName: "macro-definition-approval-capabilities"
            text: "capability: " + (dialog.window_alive ? dialog.page.macro_approval_capabilities : "")
            elide: Text.ElideRight
        }
        Line {
            objectName: "macro-definition-approval-hash"
            text: "定義ハッシュ: " + (dialog.window_alive ? dialog.page.macro_approval_definition_hash : "")
            elide: Text.ElideMiddle
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                id: cancel_button
                objectName: "macro-definition-approval-cancel"
                text: "キャンセル"
                Layout.minimumWidth: 120
                Layout.maximumWidth: 120
                onClicked: dialog.cancel()
            }
            AppButton {
                id: approve_button
                objectName: "macro-definition-approval-confirm"
                text: "この定義を承認"
                primary: true
                Layout.minimumWidth: 180
                Layout.maximumWidth: 180
                onClicked: dialog.approve()
            }
        }
    }
}
