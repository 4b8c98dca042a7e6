import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"
import "../settings"
import ".."

// The approved advanced-macro definitions: the empty line, or a list (three rows tall at most, then it
// scrolls) whose rows revoke all approvals of their definition in two clicks.
Column {
    id: list
    objectName: "macro_approval_list"
    required property SettingsPageBase page
    required property MacroPageProperties macro_page
    readonly property MainWindow main_window: page.main_window
    readonly property int row_count: macro_page.approval_rows ? macro_page.approval_rows.count : 0

    spacing: 10

    // First click arms the row's definition, a second click on an armed row revokes it.
    function revoke_clicked(macro_id: string): void {
        const w = main_window
        if (w.approval_revoke_scope === "one" && w.approval_revoke_definition_id === macro_id) {
            macro_page.raise_revoke_definition_approvals_requested(macro_id)
            w.approval_revoke_scope = ""
            w.approval_revoke_definition_id = ""
        } else {
            w.approval_revoke_scope = "one"
            w.approval_revoke_definition_id = macro_id
        }
    }

    Text {
        objectName: "macro-approvals-empty"
        visible: list.row_count === 0
        width: list.width
        text: "承認済みの上級者マクロはありません。"
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: list.page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ListView {
        objectName: "settings_approval_list_area"
        width: list.width
        height: SettingsGeometry.approval_list_height(list.row_count)
        visible: list.row_count > 0
        clip: true
        spacing: 4
        boundsBehavior: Flickable.StopAtBounds
        model: list.macro_page.approval_rows
        ScrollBar.vertical: OverflowScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: "Macro approvals"

        delegate: Rectangle {
            id: approval_row
            required property string approval_key
            required property string capability
            required property string definition_hash
            required property string expires
            required property string launch_kind
            required property string macro_id
            readonly property bool armed: list.main_window.approval_revoke_scope === "one"
                                          && list.main_window.approval_revoke_definition_id === macro_id
            width: ListView.view.width
            height: 74
            color: "transparent"
            radius: 4
            border.width: 1
            border.color: list.main_window.ui_palette.palette_subtle_border

            Column {
                x: 16
                y: 16
                width: parent.width - 174 - 16
                spacing: 8
                Text {
                    objectName: "macro-approval-" + approval_row.approval_key
                    width: parent.width
                    text: approval_row.macro_id + " — " + approval_row.capability + " / " + approval_row.launch_kind
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: list.page.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    text: "定義ハッシュ " + approval_row.definition_hash + " | Expires " + approval_row.expires
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: list.page.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            AppButton {
                objectName: "macro-approval-revoke-" + approval_row.approval_key
                x: parent.width - 8 - 150
                y: 8
                width: 150
                height: 58
                text: approval_row.armed ? "この定義の全承認取消を確定" : "この定義の承認を取り消す"
                enabled: list.page.controls_enabled
                onClicked: list.revoke_clicked(approval_row.macro_id)
            }
        }
    }
}
